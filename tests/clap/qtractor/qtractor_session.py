#!/usr/bin/python3
"""Debian's Qtractor, a real CLAP host, running Sorvel.clap in a session, headless: Xvfb, a private
JACK server with the dummy driver, and an ALSA sequencer stand-in preloaded (these machines have no
/dev/snd/seq, without which Qtractor starts no engine; tests/support/AlsaSequencerStandIn.c, built here).

1. A session file is written: one audio track monitoring its input through Sorvel, whose CLAP state
   (in the session, as Qtractor keeps it: zlib-compressed, base 64) holds settings away from the
   defaults.
2. Qtractor opens it; tones go in through JACK and what comes out is measured against the filter's
   response at those settings (the cookbook low-pass, the mix, the output gain).
3. Sorvel's editor, opened from the track list (qtractor_editor.py): drawn whole in Qtractor's window,
   given the keyboard's focus by a click; that window resized from outside (Qtractor asks the plug-in what size fits); the editor's corner
   dragged (Qtractor's window follows); the mix fader dragged.
4. Qtractor saves the session (Ctrl+S to its window); the state it saved holds the same settings but
   the mix, which is the dragged one, as are Qtractor's own parameter values; the output follows it.
5. Qtractor opens the saved session again, and the output has those settings still.

  qtractor_session.py SORVEL.CLAP [FOLDER]    (FOLDER: where to keep screenshots of the editor)
"""
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lv2"))
from jalv_on_dummy_jack import RATE, PERIOD, wait_for, stop, measure, record_from  # noqa: E402
from qtractor_editor import DESIGN_W, DESIGN_H, QtractorEditor  # noqa: E402

import jack  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Away from every default; the parameters' own values (Hz, damping, share, linear gain).
SETTINGS = {"cutoff": 2500.0, "resonance": 0.2, "wetDry": 0.7, "output": 0.25}


def state_blob(settings, width=0):
    """The plug-in's state, as every format saves it: "VC2!", a length, the XML text, a zero byte."""
    params = "".join(f'<PARAM id="{k}" value="{settings[k]!r}"/>' for k in ("cutoff", "output", "resonance", "wetDry"))
    text = f'<?xml version="1.0" encoding="UTF-8"?> <Parameters editorWidth="{width}">{params}</Parameters>'.encode()
    return struct.pack("<II", 0x21324356, len(text)) + text + b"\0"


def settings_of(blob):
    """The four values in a saved state, read back."""
    text = blob[8:].decode("utf-8", "replace")
    return {k: float(v) for k, v in re.findall(r'<PARAM id="(\w+)" value="([^"]+)"', text)}


def as_qtractor_keeps_it(blob):
    """Qt's qCompress (the length, big-endian, then zlib), in base 64."""
    return base64.b64encode(struct.pack(">I", len(blob)) + zlib.compress(blob)).decode()


def from_qtractor(text):
    raw = base64.b64decode(text)
    return zlib.decompress(raw[4:])


def session_xml(plugin, blob):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="sorvel-clap">
 <properties><description>Sorvel.clap on an audio track</description><sample-rate>{RATE}</sample-rate>
  <tempo>120</tempo><ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <tracks>
  <track name="Tone" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>true</monitor><gain>1</gain><panning>0</panning></state>
   <clips/>
   <plugins>
    <plugin type="CLAP"><filename>{plugin}</filename><index>0</index><activated>true</activated>
     <configs><config key="state">{as_qtractor_keeps_it(blob)}</config></configs><params/></plugin>
   </plugins>
  </track>
 </tracks>
</session>
"""


class Qtractor:
    """Qtractor with one session open, and a JACK client that plays tones into its Master input and
    records its Master output in the same cycle."""

    def __init__(self, env, session, log):
        self.process = subprocess.Popen(["qtractor", session], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.probe = jack.Client("sorvel-probe", no_start_server=True)
        wait_for(lambda: len(self.probe.get_ports("Qtractor:Master/out")) == 2 or self.process.poll() is not None,
                 60, "Qtractor's Master bus on JACK")
        if self.process.poll() is not None:
            raise TimeoutError("Qtractor stopped")
        outs = [self.probe.outports.register(f"out_{i + 1}") for i in range(2)]
        ins = [self.probe.inports.register(f"in_{i + 1}") for i in range(2)]
        self.cycles = []
        self.xruns = 0

        @self.probe.set_process_callback
        def cycle(frames):
            first = self.probe.last_frame_time
            t = (first + np.arange(frames)) / RATE
            outs[0].get_array()[:] = 0.25 * np.sin(2 * np.pi * 100 * t) + 0.25 * np.sin(2 * np.pi * 10000 * t)
            outs[1].get_array()[:] = 0.25 * np.sin(2 * np.pi * 1000 * t)
            self.cycles.append((first, self.xruns, ins[0].get_array().copy(), ins[1].get_array().copy()))

        @self.probe.set_xrun_callback
        def xrun(delay):
            self.xruns += 1

        self.probe.activate()
        master_in = sorted(self.probe.get_ports("Qtractor:Master/in"), key=lambda p: p.name)
        master_out = sorted(self.probe.get_ports("Qtractor:Master/out"), key=lambda p: p.name)
        # Qtractor connects its Master bus to the system's ports on its own: only the probe's remain.
        for port in master_in:
            for other in self.probe.get_all_connections(port):
                self.probe.disconnect(other, port)
        for i in range(2):
            self.probe.connect(f"sorvel-probe:out_{i + 1}", master_in[i].name)
            self.probe.connect(master_out[i].name, f"sorvel-probe:in_{i + 1}")

    def record(self):
        """One second without a gap, after half a second for the connections and the smoothing."""
        return record_from(self.cycles, RATE // 2)

    @staticmethod
    def main_window(env):
        """Qtractor's main window, by its class (its title is the session's path and a dash)."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True, timeout=30).stdout
        return next(int(line.split()[0], 16) for line in tree.splitlines() if '("qtractor" "Qtractor")' in line and '.qtr' in line)

    @staticmethod
    def modified(env):
        """Whether Qtractor's main window says the session has changes it has not saved."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True, timeout=30).stdout
        return any("[modified]" in line for line in tree.splitlines() if '("qtractor" "Qtractor")' in line and '.qtr' in line)

    def save(self, env, session):
        """Ctrl+S to Qtractor's main window, as a user saves, until the session stays saved: Qtractor
        takes a parameter's value at its gesture's end, on its idle timer, and a drag let go just
        before the save changes the session again after it (whereupon closing would ask to save)."""
        # The display has no window manager: the window is given the focus directly, and the keys go
        # through XTEST, as a keyboard's would.
        for _ in range(3):
            before = os.path.getmtime(session)
            window = hex(self.main_window(env))
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True, timeout=10)
            subprocess.run(["xdotool", "key", "ctrl+s"], env=env, capture_output=True, timeout=10)
            wait_for(lambda: os.path.getmtime(session) != before, 30, "Qtractor to save the session")
            time.sleep(0.5)
            if not self.modified(env):
                return

    def close(self, patience=10):
        """Qtractor told to quit (SIGTERM, which it answers by closing the session); True when it did
        within `patience` seconds, rather than being killed. A session with changes it has not saved
        (Qtractor counts one it has just opened as changed) waits on a question instead."""
        self.probe.deactivate()
        self.probe.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=patience)
            return True
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return False


def main(plugin, shots=None):
    with tempfile.TemporaryDirectory(prefix="sorvel-qtractor") as work:
        return run(os.path.abspath(plugin), work, shots)


def work_the_editor(env, shots, checks):
    """Opens Sorvel's editor and works it as a user does (the module qtractor_editor)."""
    editor = QtractorEditor(env, Qtractor.main_window(env), shots)
    outer, inner, _ = editor.open()
    checks.append((f"Qtractor opens Sorvel's editor at its size: {outer}, the plug-in's window {inner}",
                   outer == inner == (DESIGN_W, DESIGN_H)))
    editor.check_drawn("opened", checks)
    checks.append(("a click in the editor gives it the keyboard's focus", editor.click_gives_focus()))
    # Qtractor asks the plug-in for the size that fits what the user gave (adjust_size), and takes it.
    editor.resize(1000, 700)
    outer, inner, _ = editor.settled((550, 700))
    checks.append((f"resized to 1000x700 from outside, Qtractor's window takes the panel's proportions: {outer}, "
                   f"the plug-in's {inner}", outer == inner == (550, 700)))
    editor.check_drawn("resized", checks)
    # The editor's own corner: the plug-in asks Qtractor for the size (request_resize, at Qtractor's
    # timer: its request_callback does nothing), and Qtractor's window follows.
    editor.drag_corner((110, 140))
    outer, inner, _ = editor.settled((660, 840))
    checks.append((f"the editor's corner dragged by 110x140: Qtractor's window follows to {outer}, the plug-in's {inner}",
                   outer == inner == (660, 840)))
    image, scale = editor.check_drawn("corner", checks)
    # The mix fader, from its thumb (at 70 %) a good way left.
    editor.drag(editor.mix_thumb(image, scale), (-120, 0))
    if shots:
        editor.screenshot("mix-dragged")


def run(plugin, work, shots=None):
    # Qtractor, and the X tools that drive and read its windows, installed when missing.
    subprocess.run([os.path.join(HERE, "..", "..", "..", "scripts", "install-packages.sh"), "qtractor", "xvfb", "xdotool",
                    "x11-utils", "python3-xlib", "imagemagick"], check=True, stdout=subprocess.DEVNULL)
    stand_in = os.path.join(work, "alsa-seq-stand-in.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", stand_in, os.path.join(HERE, "..", "..", "support", "AlsaSequencerStandIn.c")], check=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    # An X server of the test's own: the pointer it drives and the screen it reads are no one else's.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    display = xvfb.stdout.readline().strip()
    server = f"sorvel-qtractor-{os.getpid()}"
    env = dict(os.environ, DISPLAY=f":{display}", JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1", HOME=home,
               LD_PRELOAD=stand_in, CLAP_PATH=os.path.dirname(plugin))
    os.environ.update(JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1")
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
                             env=dict(env, LD_PRELOAD=""), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    checks = []
    qtractor = None
    log = open(os.path.join(work, "qtractor.log"), "w")
    try:
        wait_for(lambda: subprocess.run(["jack_lsp"], env=dict(env, LD_PRELOAD=""), capture_output=True).returncode == 0,
                 20, "jackd")
        session = os.path.join(work, "sorvel-clap.qtr")
        with open(session, "w") as f:
            f.write(session_xml(plugin, state_blob(SETTINGS)))

        qtractor = Qtractor(env, session, log)
        measure("the session as written", qtractor.record(), SETTINGS, checks)
        work_the_editor(env, shots, checks)

        qtractor.save(env, session)
        with open(session) as f:
            saved = f.read()
        # Qt writes an element's attributes in no fixed order.
        params = {re.search(r'name="(\w+)"', attributes).group(1): value
                  for attributes, value in re.findall(r'<param ([^>]*)>([^<]+)</param>', saved)}
        mix = float(params.get("Mix", 70))
        checks.append((f"Qtractor's mix follows the editor's drag: {mix:g} %", mix < 60))
        dragged = dict(SETTINGS, wetDry=mix / 100)
        kept = re.search(r'<config [^>]*key="state"[^>]*>([^<]+)</config>', saved)
        checks.append(("Qtractor saved Sorvel's state in the session", kept is not None))
        if kept is not None:
            restored = settings_of(from_qtractor(kept.group(1)))
            checks.append((f"... with the settings {restored}",
                           all(abs(restored.get(k, -1) - v) < 1e-6 for k, v in dragged.items())))
        checks.append((f"... and the parameters as the host shows them {params}",
                       abs(float(params.get("Cutoff", 0)) - 2500) < 1e-3 and abs(float(params.get("Resonance", 0)) - 2.5) < 1e-3
                       and abs(float(params.get("Output", 0)) - 20 * np.log10(0.25)) < 1e-3))
        measure("the mix dragged in the editor", qtractor.record(), dragged, checks)
        checks.append(("Qtractor quits with Sorvel's editor open", qtractor.close()))
        qtractor = None

        qtractor = Qtractor(env, session, log)
        measure("the saved session reopened", qtractor.record(), dragged, checks)
    except TimeoutError as error:
        checks.append((str(error), False))
    finally:
        if qtractor is not None:
            qtractor.close(patience=0)
        stop(jackd)
        stop(xvfb)
        log.close()
        failed = sum(not ok for _, ok in checks)
        if failed:
            with open(os.path.join(work, "qtractor.log")) as f:
                print("--- Qtractor said:\n" + f.read()[-4000:])
    for name, ok in checks:
        print(("PASS " if ok else "FAIL ") + name)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
