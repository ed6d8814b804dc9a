#!/usr/bin/python3
"""The built LV2 bundle run by Debian's jalv on a private JACK server with the dummy driver.

Tones at 100 Hz and 10 kHz (left) and 1 kHz (right) go in through JACK; what comes out must show the
default settings: the low-pass at 1 kHz with Q 1 and the output at -6 dB. Nothing here shares code with the plug-in or
with JUCE's hosting.
"""
import os
import subprocess
import sys
import tempfile
import time

import jack
import numpy as np

RATE, PERIOD = 48000, 512


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise TimeoutError(f"timed out waiting for {what}")


def level_db(signal, frequency):
    """Amplitude of one tone, in dB re 1, over a whole number of its cycles."""
    t = np.arange(len(signal)) / RATE
    c = 2.0 * np.mean(signal * np.cos(2 * np.pi * frequency * t))
    s = 2.0 * np.mean(signal * np.sin(2 * np.pi * frequency * t))
    return 20.0 * np.log10(max(np.hypot(c, s), 1e-12))


def main(bundle, uri):
    # A home of its own, so that no plug-in of the user's is found; removed afterwards.
    with tempfile.TemporaryDirectory(prefix="sorvel-jalv-home") as home:
        return run(bundle, uri, home)


def run(bundle, uri, home):
    server = f"sorvel-test-{os.getpid()}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, LV2_PATH=os.path.dirname(os.path.abspath(bundle)), HOME=home)
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy",
                              "-r", str(RATE), "-p", str(PERIOD)],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    jalv = None
    try:
        os.environ["JACK_DEFAULT_SERVER"] = server
        os.environ["JACK_NO_START_SERVER"] = "1"
        wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20, "jackd")

        # jalv reads commands from stdin; an open pipe keeps it running.
        jalv = subprocess.Popen(["jalv", "-n", "sorvel", "-x", uri], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

        # One client plays and records in the same cycle, and the tones are a function of JACK's frame
        # clock: a period lost to an xrun (a loaded machine) then leaves a gap in the record, not a
        # shifted signal, and only stretches without a gap or an xrun are measured.
        probe = jack.Client("sorvel-probe", no_start_server=True)
        outs = [probe.outports.register(f"out_{i + 1}") for i in range(2)]
        ins = [probe.inports.register(f"in_{i + 1}") for i in range(2)]
        cycles = []  # (first frame, xruns so far, left, right)
        xruns = [0]

        def tones(first, frames):
            t = (first + np.arange(frames)) / RATE
            return [0.25 * np.sin(2 * np.pi * 100 * t) + 0.25 * np.sin(2 * np.pi * 10000 * t),
                    0.25 * np.sin(2 * np.pi * 1000 * t)]

        @probe.set_process_callback
        def cycle(frames):
            first = probe.last_frame_time
            for port, x in zip(outs, tones(first, frames)):
                port.get_array()[:] = x
            cycles.append((first, xruns[0], ins[0].get_array().copy(), ins[1].get_array().copy()))

        @probe.set_xrun_callback
        def xrun(delay):
            xruns[0] += 1

        wait_for(lambda: len(probe.get_ports("sorvel:audio_out")) == 2, 20, "jalv's ports")
        window = RATE  # one second: whole cycles of every tone
        settle = RATE // 10  # the filter's and the connections' transients, after any gap

        def clean_stretch():
            """The last `window` samples of the first stretch long enough, or None."""
            run = []
            for i, (first, count, left, right) in enumerate(list(cycles)):
                previous = cycles[i - 1] if i > 0 else None
                if previous is None or first != previous[0] + len(previous[2]) or count != previous[1]:
                    run = []
                run.append((left, right))
                if len(run) * PERIOD >= settle + window:
                    joined = [np.concatenate([c[k] for c in run]) for k in range(2)]
                    return [y[-window:] for y in joined]
            return None

        with probe:
            for i in range(2):
                probe.connect(f"sorvel-probe:out_{i + 1}", f"sorvel:audio_in_{i + 1}")
                probe.connect(f"sorvel:audio_out_{i + 1}", f"sorvel-probe:in_{i + 1}")
            cycles.clear()
            wait_for(lambda: clean_stretch() is not None, 60, "a stretch of audio without an xrun")
        recorded = clean_stretch()
        print(f"measured {window} samples without a gap; {xruns[0]} xrun(s) seen")

        tail = recorded
        def gain_db(channel, frequency):  # every tone goes in at amplitude 0.25
            return level_db(tail[channel], frequency) - 20.0 * np.log10(0.25)

        output_db = 20.0 * np.log10(0.5)  # the default output setting
        checks = [
            ("output is finite", bool(all(np.isfinite(y).all() for y in recorded))),
            ("output is not silent", bool(max(np.abs(y).max() for y in tail) > 0.05)),
            ("100 Hz passes, at the output gain", abs(gain_db(0, 100) - (output_db + 0.04)) < 0.2),
            ("1 kHz at the cutoff with Q 1 passes at the output gain", abs(gain_db(1, 1000) - output_db) < 0.2),
            ("10 kHz is cut by more than 36 dB", gain_db(0, 10000) < output_db - 36.0),
        ]
        for name, ok in checks:
            print(("PASS " if ok else "FAIL ") + name)
        print("gain in dB: 100 Hz %.2f, 1 kHz %.2f, 10 kHz %.2f" % (gain_db(0, 100), gain_db(1, 1000), gain_db(0, 10000)))
        failed = sum(not ok for _, ok in checks)
        print(f"{len(checks) - failed} passed, {failed} failed")
        return 1 if failed else 0
    except TimeoutError as error:
        print(error)
        for name, process in (("jalv", jalv), ("jackd", jackd)):
            if process is not None:
                if process.poll() is None:
                    process.terminate()
                print(f"--- {name} said:\n" + process.communicate(timeout=10)[-1 if name == "jackd" else 0].decode(errors="replace"))
        return 1
    finally:
        for process in (jalv, jackd):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
