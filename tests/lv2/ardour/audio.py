"""The audio side of the Ardour checks: the tone the sessions play and what Ardour exported.

  audio.py tone WAV...              fills 32-bit float WAVs (of any length) with the tone
  audio.py peaks SECONDS...         the tone's peak nearest each time, in samples
  audio.py steps TONE OUT AT...     the largest sample-to-sample step of OUT, near each switch AT (samples)
                                    and in all, against the largest step of TONE
  audio.py levels REF WAV...        each WAV's level against REF's, in dB
  audio.py compare A B              the largest difference between two exports
  audio.py complete WAV             exits 0 where the WAV's header was finished
"""
import sys

import numpy as np

RATE, FREQUENCY, AMPLITUDE = 48000, 220.0, 0.5
SETTLED = RATE // 2  # the first half second holds the filter's start, left out of every figure
ENDING = RATE // 10  # nor the last tenth of a second, where Ardour fades the region out
NEAR = 4096  # samples either side of a switch: a host's block or two, and the 15 ms fade


def chunks(data):
    pos = 12
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        yield data[pos:pos + 4], pos + 8, size
        pos += 8 + size + (size & 1)


def read(path):
    data, channels = open(path, "rb").read(), None
    for name, start, size in chunks(data):
        body = data[start:start + size]
        if name == b"fmt ":
            tag, channels, bits = (int.from_bytes(body[i:i + 2], "little") for i in (0, 2, 14))
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the format is the sub-format's
                tag = int.from_bytes(body[24:26], "little")
            if (tag, bits) != (3, 32):
                sys.exit(f"{path}: not 32-bit float")
        elif name == b"data":
            return np.frombuffer(body, "<f4").reshape(-1, channels).astype(np.float64)
    sys.exit(f"{path}: no audio")


def tone(paths):
    for path in paths:
        read(path)  # the session's native format must be the float one the tone is written in
        data = bytearray(open(path, "rb").read())
        for name, start, size in chunks(bytes(data)):
            if name == b"data":  # the sources Ardour writes are mono
                n = np.arange(size // 4)
                data[start:start + size] = (AMPLITUDE * np.sin(2 * np.pi * FREQUENCY * n / RATE)).astype("<f4").tobytes()
        open(path, "wb").write(data)


def peaks(seconds):
    period = RATE / FREQUENCY
    print(" ".join(str(round((round(float(s) * RATE / period - 0.25) + 0.25) * period)) for s in seconds))


def largest_step(x, begin=SETTLED, end=-ENDING):
    d = np.abs(np.diff(x[begin:end], axis=0)).max(axis=1)
    return d.max(), begin + 1 + int(np.argmax(d))


def steps(tone_path, out_path, switches):
    own, _ = largest_step(read(tone_path))
    out = read(out_path)
    print(f"the tone's own largest step {own:.5f}")
    for at in map(int, switches):
        step, where = largest_step(out, at - NEAR, at + NEAR)
        print(f"switch at {at}: largest step {step:.5f} at {where} ({where - at:+d}), {step / own:.3f} times the tone's")
    step, where = largest_step(out)
    print(f"in all: largest step {step:.5f} at {where}, {step / own:.3f} times the tone's")


def levels(ref_path, paths):
    ref = np.sqrt(np.mean(read(ref_path)[SETTLED:-ENDING] ** 2))
    print(f"{ref_path.rsplit('/', 1)[-1]}: {20 * np.log10(ref):.2f} dB (RMS against full scale)")
    for path in paths:
        x = read(path)[SETTLED:-ENDING]
        rms = np.sqrt(np.mean(x ** 2))
        relative = f"{20 * np.log10(rms / ref):+.2f} dB against the first" if rms > 0 else "silence (every sample 0)"
        print(f"{path.rsplit('/', 1)[-1]}: {relative}, largest sample {np.abs(x).max():.6f}")


def complete(path):
    """Whether the WAV's header was finished (its data chunk's size set, and all of it there)."""
    data = open(path, "rb").read()
    whole = any(name == b"data" and 0 < size and start + size <= len(data) for name, start, size in chunks(data))
    sys.exit(0 if whole else 1)


def compare(a_path, b_path):
    a, b = read(a_path), read(b_path)
    print(f"{len(a)} and {len(b)} frames, largest difference {np.abs(a - b).max():.3g}"
          f" (largest sample {np.abs(a).max():.4f})")


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"tone": lambda: tone(args), "peaks": lambda: peaks(args), "steps": lambda: steps(args[0], args[1], args[2:]),
     "levels": lambda: levels(args[0], args[1:]), "compare": lambda: compare(*args),
     "complete": lambda: complete(args[0])}[command]()
