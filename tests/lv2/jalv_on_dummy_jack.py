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

URI = "https://quillane.audio/plugins/sorvel"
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


def main(bundle):
    server = f"sorvel-test-{os.getpid()}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, LV2_PATH=os.path.dirname(os.path.abspath(bundle)),
               HOME=tempfile.mkdtemp(prefix="sorvel-jalv-home"))
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy",
                              "-r", str(RATE), "-p", str(PERIOD)],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    jalv = None
    try:
        os.environ["JACK_DEFAULT_SERVER"] = server
        os.environ["JACK_NO_START_SERVER"] = "1"
        wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20, "jackd")

        # jalv reads commands from stdin; an open pipe keeps it running.
        jalv = subprocess.Popen(["jalv", "-n", "sorvel", "-x", URI], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

        seconds = 3
        t = np.arange(seconds * RATE) / RATE
        inputs = [0.25 * np.sin(2 * np.pi * 100 * t) + 0.25 * np.sin(2 * np.pi * 10000 * t),
                  0.25 * np.sin(2 * np.pi * 1000 * t)]
        inputs = [x.astype(np.float32) for x in inputs]
        recorded = [np.zeros_like(inputs[0]) for _ in inputs]
        state = {"played": 0, "recorded": 0}

        source = jack.Client("sorvel-source", no_start_server=True)
        sink = jack.Client("sorvel-sink", no_start_server=True)
        outs = [source.outports.register(f"out_{i + 1}") for i in range(2)]
        ins = [sink.inports.register(f"in_{i + 1}") for i in range(2)]

        @source.set_process_callback
        def play(frames):
            start = state["played"]
            for port, x in zip(outs, inputs):
                block = x[start:start + frames]
                buffer = port.get_array()
                buffer[:] = 0.0
                buffer[:len(block)] = block
            state["played"] = start + frames

        @sink.set_process_callback
        def record(frames):
            start = state["recorded"]
            for port, y in zip(ins, recorded):
                n = max(0, min(frames, len(y) - start))
                y[start:start + n] = port.get_array()[:n]
            state["recorded"] = start + frames

        wait_for(lambda: len(sink.get_ports("sorvel:audio_out")) == 2, 20, "jalv's ports")
        with source, sink:
            for i in range(2):
                source.connect(f"sorvel-source:out_{i + 1}", f"sorvel:audio_in_{i + 1}")
                sink.connect(f"sorvel:audio_out_{i + 1}", f"sorvel-sink:in_{i + 1}")
            state["played"] = state["recorded"] = 0
            wait_for(lambda: state["recorded"] >= len(recorded[0]), seconds + 20, "the recording")

        # The last two seconds: whole cycles of every tone, well after JACK's connections settled.
        tail = [y[-2 * RATE:] for y in recorded]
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
    sys.exit(main(sys.argv[1]))
