#!/usr/bin/python3
"""The built LV2 bundle run by Debian's jalv on a private JACK server with the dummy driver.

Tones at 100 Hz and 10 kHz (left) and 1 kHz (right) go in through JACK, and what comes out is measured
against the filter's own response (the cookbook low-pass with alpha = damping * sin w0, mixed with the
dry signal and scaled by the output gain):
  - the plug-in at its defaults, as jalv lists its controls;
  - each control port set from jalv's console in turn, the output following it;
  - 1.1's plug-in opening a state saved with 1.1.0 (tests/lv2/state-saved-with-1.1.0.ttl), sounding
    with that state's settings.
Nothing here shares code with the plug-in or with JUCE's hosting.

  jalv_on_dummy_jack.py BUNDLE URI LEGACY_URI STATE_1_1
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

import jack
import numpy as np

RATE, PERIOD = 48000, 512
# The parameters' own values (Hz, damping, share, linear gain), as the filter's definition takes them.
DEFAULTS = {"cutoff": 1000.0, "resonance": 0.5, "wetDry": 1.0, "output": 0.5}
# The control ports carry them as the editor shows them: Hz, Q = 0.5 / damping, percent, dB.
TO_PORT = {"cutoff": lambda hz: hz, "resonance": lambda d: 0.5 / d, "wetDry": lambda share: 100 * share,
           "output": lambda gain: 20 * np.log10(gain)}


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


def expected_db(frequency, settings):
    """The plug-in's gain at one frequency for the given settings, from the filter's definition."""
    w0 = 2 * np.pi * settings["cutoff"] / RATE
    alpha = settings["resonance"] * np.sin(w0)
    b = np.array([(1 - np.cos(w0)) / 2, 1 - np.cos(w0), (1 - np.cos(w0)) / 2])
    a = np.array([1 + alpha, -2 * np.cos(w0), 1 - alpha])
    z = np.exp(-1j * 2 * np.pi * frequency / RATE * np.arange(3))
    wet = np.dot(b, z) / np.dot(a, z)
    mix = settings["wetDry"]
    return 20 * np.log10(max(abs(settings["output"] * (mix * wet + (1 - mix))), 1e-12))


class Session:
    """jalv running one plug-in, with a JACK client that plays the tones into it and records it."""

    def __init__(self, env, uri, extra_args=()):
        self.env = env
        self.lines = []
        # jalv prints through C stdio, which a pipe would hold back until it exits.
        self.jalv = subprocess.Popen(["stdbuf", "-oL", "jalv", "-n", "sorvel", "-x", *extra_args, uri], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

        # One client plays and records in the same cycle, and the tones are a function of JACK's frame
        # clock: a period lost to an xrun (a loaded machine) then leaves a gap in the record, not a
        # shifted signal, and only stretches without a gap or an xrun are measured.
        self.probe = jack.Client("sorvel-probe", no_start_server=True)
        outs = [self.probe.outports.register(f"out_{i + 1}") for i in range(2)]
        ins = [self.probe.inports.register(f"in_{i + 1}") for i in range(2)]
        self.cycles = []  # (first frame, xruns so far, left, right)
        self.xruns = 0

        def tones(first, frames):
            t = (first + np.arange(frames)) / RATE
            return [0.25 * np.sin(2 * np.pi * 100 * t) + 0.25 * np.sin(2 * np.pi * 10000 * t),
                    0.25 * np.sin(2 * np.pi * 1000 * t)]

        @self.probe.set_process_callback
        def cycle(frames):
            first = self.probe.last_frame_time
            for port, x in zip(outs, tones(first, frames)):
                port.get_array()[:] = x
            self.cycles.append((first, self.xruns, ins[0].get_array().copy(), ins[1].get_array().copy()))

        @self.probe.set_xrun_callback
        def xrun(delay):
            self.xruns += 1

        wait_for(lambda: len(self.probe.get_ports("sorvel:audio_out")) == 2, 20, "jalv's ports")
        self.probe.activate()
        for i in range(2):
            self.probe.connect(f"sorvel-probe:out_{i + 1}", f"sorvel:audio_in_{i + 1}")
            self.probe.connect(f"sorvel:audio_out_{i + 1}", f"sorvel-probe:in_{i + 1}")

    def _read(self):
        for line in self.jalv.stdout:
            line = line.rstrip("\n")
            while line.startswith("> "):  # jalv's prompt, before whatever it prints next
                line = line[2:]
            self.lines.append(line)

    def command(self, text):
        self.jalv.stdin.write(text + "\n")
        self.jalv.stdin.flush()

    def controls(self):
        """jalv's list of the plug-in's control values: {symbol: value}."""
        start = len(self.lines)
        self.command("controls")
        wait_for(lambda: all(any(line.startswith(f"{s} = ") for line in self.lines[start:]) for s in DEFAULTS), 10,
                 "jalv's list of controls")
        return {s: float(line.split(" = ")[1]) for line in self.lines[start:] for s in DEFAULTS
                if line.startswith(f"{s} = ")}

    def record(self):
        """One second of output without a gap, recorded from now on (after a tenth of a second for the
        filter's, the smoothing's and the connections' transients)."""
        return record_from(self.cycles, RATE // 10)

    def close(self):
        self.probe.deactivate()
        self.probe.close()
        stop(self.jalv)


def record_from(cycles, settle, window=RATE):
    """A window of a probe's recording without a gap, once `settle` frames have passed: `cycles`, which
    the probe's process callback appends (first frame, xruns so far, left, right) to, is cleared and
    waited on."""
    cycles.clear()

    def clean_stretch():
        run = []
        for i, (first, count, left, right) in enumerate(list(cycles)):
            previous = cycles[i - 1] if i > 0 else None
            if previous is None or first != previous[0] + len(previous[2]) or count != previous[1]:
                run = []
            run.append((left, right))
            if len(run) * PERIOD >= settle + window:
                return [np.concatenate([c[k] for c in run])[-window:] for k in range(2)]
        return None

    wait_for(lambda: clean_stretch() is not None, 60, "a stretch of audio without an xrun")
    return clean_stretch()


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def measure(name, recorded, settings, checks):
    """Compares the three tones' gains with the filter's response at the settings."""
    gains = {(0, 100): None, (1, 1000): None, (0, 10000): None}
    for channel, frequency in gains:
        gains[(channel, frequency)] = level_db(recorded[channel], frequency) - 20.0 * np.log10(0.25)
    checks.append((f"{name}: output is finite", bool(all(np.isfinite(y).all() for y in recorded))))
    for (channel, frequency), gain in gains.items():
        want = expected_db(frequency, settings)
        # Below -60 dB the tone is near the other tones' leakage: there the cut must merely be deep.
        ok = gain < -60.0 if want < -60.0 else abs(gain - want) < 0.3
        checks.append((f"{name}: {frequency} Hz at {gain:.2f} dB (filter: {want:.2f} dB)", ok))


def main(bundle, uri, legacy_uri, state_1_1):
    # A home of its own, so that no plug-in of the user's is found; removed afterwards.
    with tempfile.TemporaryDirectory(prefix="sorvel-jalv-home") as home:
        return run(bundle, uri, legacy_uri, state_1_1, home)


def run(bundle, uri, legacy_uri, state_1_1, home):
    server = f"sorvel-test-{os.getpid()}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, LV2_PATH=os.path.dirname(os.path.abspath(bundle)), HOME=home)
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy",
                              "-r", str(RATE), "-p", str(PERIOD)],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    session = None
    checks = []
    try:
        os.environ["JACK_DEFAULT_SERVER"] = server
        os.environ["JACK_NO_START_SERVER"] = "1"
        wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20, "jackd")

        session = Session(env, uri)
        shown = session.controls()
        checks.append((f"jalv lists the defaults {shown}",
                       all(abs(shown[s] - TO_PORT[s](v)) < 1e-4 for s, v in DEFAULTS.items())))
        measure("defaults", session.record(), DEFAULTS, checks)

        # Each port from jalv's console, in the port's units, then back to its default.
        for symbol, value in (("cutoff", 200.0), ("resonance", 0.1), ("wetDry", 0.0), ("output", 1.0)):
            session.command(f"set {symbol} {TO_PORT[symbol](value)}")
            measure(f"{symbol} {value}", session.record(), dict(DEFAULTS, **{symbol: value}), checks)
            session.command(f"set {symbol} {TO_PORT[symbol](DEFAULTS[symbol])}")
        session.close()
        session = None

        # 1.1's plug-in with a state saved by 1.1.0, as the state.ttl of a saved state's folder, which
        # jalv loads: lilv writes such a file about itself (<>) and with its prefixes, which JUCE's
        # hosting leaves out of the text it keeps.
        with tempfile.TemporaryDirectory(prefix="sorvel-state-1.1") as saved:
            with open(state_1_1) as source, open(os.path.join(saved, "state.ttl"), "w") as state:
                state.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                            + source.read().replace(f"<{legacy_uri}/savedState>", "<>"))
            session = Session(env, legacy_uri, ["-l", saved])
            measure("1.1.0's state", session.record(),
                    {"cutoff": 2500.0, "resonance": 0.2, "wetDry": 0.7, "output": 0.25}, checks)

        for name, ok in checks:
            print(("PASS " if ok else "FAIL ") + name)
        failed = sum(not ok for _, ok in checks)
        print(f"{len(checks) - failed} passed, {failed} failed")
        return 1 if failed else 0
    except TimeoutError as error:
        print(error)
        if session is not None:
            print("--- jalv said:\n" + "\n".join(session.lines))
        return 1
    finally:
        if session is not None:
            session.close()
        stop(jackd)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
