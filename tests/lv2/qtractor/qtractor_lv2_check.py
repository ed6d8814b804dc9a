#!/usr/bin/python3
"""Sorvel's LV2 in Debian's Qtractor (0.9.31 on Debian 12), driven as a user drives it, with the
transport stopped. A check made by hand, not part of the test command: it installs Qtractor when
missing, takes a few minutes, and Qtractor's layout is its own to change (docs/testing.md, "Hosts
checked by hand", records what it showed).

Qtractor runs no plug-in while its transport stands (unless the track monitors its input), so the
editor's edits, Qtractor's undo and the values set in its own dialog reach a plug-in that runs no
block. On an audio track playing a tone file (100 Hz and 10 kHz left, 1 kHz right), with Sorvel in
its strip:
  1. the editor (its own X11 window, which Qtractor embeds) and Qtractor's Properties form are
     opened from the strip's context menu; the cutoff knob is dragged; Qtractor's value (the form's
     spin box) and the editor's (where the graph draws its node) must agree;
  2. Edit/Undo (Ctrl+Z): Qtractor shows 1000 again, and so must the editor, at once; the transport
     is played and the track's output, recorded through JACK, must be the filter at Qtractor's value,
     not at the dragged one;
  3. the session is saved (Ctrl+S), Qtractor quits (File/Exit) and opens it again: the session file,
     the form, the editor and what plays must hold one value;
  4. a cutoff typed into the form while the transport stands must show in the editor at once;
  5. Qtractor's editor window is resized (as a window manager resizes it), and the editor's own
     resize corner dragged: the whole panel must show, as large as fits, centred, and the editor's
     window must fill Qtractor's. Sizes below the minimum Qtractor asks of the window manager
     (reachable only without one) are reported, not checked.
Values are read as a user reads them: Qtractor's from its form's spin box (through Qt's
accessibility bridge), the editor's from a screenshot (where the graph draws its node), the sound
from JACK. The screenshots of every step are kept.

  tests/lv2/qtractor/qtractor_lv2_check.py BUNDLE_FOLDER [SCREENSHOTS]
    BUNDLE_FOLDER: the folder holding Sorvel.lv2 (build/test/Sorvel_artefacts/RelWithDebInfo/LV2)
    SCREENSHOTS: a folder for the screenshots of every step (default: a new folder under /tmp)
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from jalv_on_dummy_jack import DEFAULTS, PERIOD, RATE, expected_db, level_db, record_from  # noqa: E402
from jalv_window import BACKGROUND_POINTS, DESIGN_H, DESIGN_W, WHITE_POINTS, panel_within  # noqa: E402
from qtractor_desktop import PACKAGES, REPO, Accessible, Desktop, stop, wait_for  # noqa: E402
import jack  # noqa: E402

URI = "https://quillane.audio/plugins/sorvel/2"
EDITOR_TITLE = "Sorvel - Tone \u2014 Qtractor"
TONES = ((0, 100.0), (1, 1000.0), (0, 10000.0))  # (channel, hertz), each at 0.25
# The panel in its design pixels: the graph's plot (the graph less its frame), the cutoff knob.
PLOT_X, PLOT_Y, PLOT_W, PLOT_H = 29.0, 95.0, 382.0, 164.0
CUTOFF_KNOB = (124.0, 334.0)


def write_tone(path, seconds=120):
    t = np.arange(RATE * seconds) / RATE
    left = 0.25 * np.sin(2 * np.pi * 100 * t) + 0.25 * np.sin(2 * np.pi * 10000 * t)
    right = 0.25 * np.sin(2 * np.pi * 1000 * t)
    pcm = np.round(np.stack([left, right], 1) * (2 ** 23 - 1)).astype("<i4")
    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(3)
        f.setframerate(RATE)
        f.writeframes(np.frombuffer(pcm.tobytes(), dtype=np.uint8).reshape(-1, 4)[:, :3].tobytes())
    return RATE * seconds


def session_xml(frames):
    """One audio track playing tone.wav into the Master bus, not monitoring its input, Sorvel in its
    strip at its defaults: what a user makes with Track/Add Track, Clip/Import and Add Plugin."""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="sorvel-lv2">
 <properties><sample-rate>{RATE}</sample-rate><tempo>120</tempo><ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <tracks>
  <track name="Tone" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain><panning>0</panning></state>
   <clips><clip name="tone"><properties><name>tone</name><start>0</start><offset>0</offset><length>{frames}</length>
     <gain>1</gain><panning>0</panning><fade-in type="Linear">0</fade-in><fade-out type="Linear">0</fade-out></properties>
    <audio-clip><filename>tone.wav</filename></audio-clip></clip></clips>
   <plugins><plugin type="LV2"><filename>{URI}</filename><index>0</index><activated>true</activated><configs/><params/></plugin></plugins>
  </track>
 </tracks>
</session>
"""


def saved_cutoff(session):
    with open(session) as f:
        text = f.read()
    params = {re.search(r'name="(\w+)"', a).group(1): float(v) for a, v in re.findall(r"<param ([^>]*)>([^<]+)</param>", text)}
    return params.get("Cutoff")


class Qtractor:
    """Qtractor with one session open, and a JACK client recording its Master bus."""

    def __init__(self, desktop, session, bundles, log):
        self.desktop, self.session = desktop, session
        self.ui = Accessible()
        env = dict(desktop.env, LD_PRELOAD=desktop.stand_in, LV2_PATH=bundles)
        self.process = subprocess.Popen(["qtractor", session], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.main = wait_for(lambda: self._toplevel(lambda t: t.startswith(session) and t.endswith("Qtractor")), 60,
                             "Qtractor's main window")
        self.probe = jack.Client("sorvel-probe", no_start_server=True)
        wait_for(lambda: len(self.probe.get_ports("Qtractor:Master/out")) == 2, 60, "Qtractor's Master bus on JACK")
        ins = [self.probe.inports.register(f"in_{i + 1}") for i in range(2)]
        self.cycles, self.xruns = [], 0

        @self.probe.set_process_callback
        def cycle(frames):
            self.cycles.append((self.probe.last_frame_time, self.xruns, ins[0].get_array().copy(), ins[1].get_array().copy()))

        @self.probe.set_xrun_callback
        def xrun(delay):
            self.xruns += 1

        self.probe.activate()
        for i, port in enumerate(sorted(self.probe.get_ports("Qtractor:Master/out"), key=lambda p: p.name)):
            self.probe.connect(port.name, f"sorvel-probe:in_{i + 1}")
        wait_for(lambda: self.ui.find("list item", "Sorvel"), 30, "Sorvel in the track's strip")
        self.editor = self.form = None

    def _toplevel(self, predicate):
        hits = [w for title, ws in self.desktop.toplevels().items() if predicate(title) for w in ws]
        return hits[0] if hits else None

    def _strip_menu(self, key):
        """Right click on Sorvel in the track's strip, and the context menu's item by its mnemonic."""
        before = {w.id for ws in self.desktop.toplevels().values() for w in ws}
        self.desktop.click(*self.ui.centre(self.ui.find("list item", "Sorvel")), button=3)
        time.sleep(0.5)
        self.desktop.xdotool("key", key)
        return wait_for(lambda: next((w for w in self.desktop.toplevels().get(EDITOR_TITLE, []) if w.id not in before), None),
                        30, f"the window the strip's menu opens with {key!r}")

    def open_editor(self):
        """The plug-in's own window, as Qtractor embeds it: (Qtractor's window, the plug-in's)."""
        window = self._strip_menu("e")
        self.editor = (window, wait_for(lambda: (c := self.desktop.deepest_child(window)) != window and c, 30,
                                        "the editor's window"))
        time.sleep(1.0)
        return self.editor

    def open_form(self):
        """Qtractor's Properties form, and its Cutoff spin box."""
        self.form = self._strip_menu("p")
        wait_for(lambda: self._cutoff_box(), 30, "the form's Cutoff box")
        return self.form

    def _cutoff_box(self):
        label = self.ui.find("label", "Cutoff:")
        if label is None:
            return None
        boxes = [n for n in self.ui.find_all(lambda n: n.get_role_name() == "spin button", label.get_parent())]
        return boxes[0] if boxes else None

    def form_cutoff(self):
        return self.ui.value(self._cutoff_box())

    def type_cutoff(self, hertz):
        """A value typed into the form's Cutoff box, as a user types it, and Enter."""
        self.desktop.xdotool("windowfocus", "--sync", self.form.id)
        self.desktop.click(*self.ui.centre(self._cutoff_box()))
        self.desktop.xdotool("key", "ctrl+a")
        self.desktop.xdotool("type", "--delay", 60, str(hertz))
        self.desktop.xdotool("key", "Return")

    def editor_panel(self):
        """Where the panel lies in the editor's window: window x, y, width, height, panel x, y, scale."""
        x, y, w, h = self.desktop.geometry(self.editor[1])
        px, py, s = panel_within(w, h, 1.0)
        return x, y, w, h, px, py, s

    def drag_cutoff_knob(self, pixels):
        x, y, _, _, px, py, s = self.editor_panel()
        self.desktop.drag(x + px + CUTOFF_KNOB[0] * s, y + py + CUTOFF_KNOB[1] * s, 0, -pixels)

    def editor_cutoff(self, shot):
        """The cutoff the editor shows: the frequency where the graph draws its node (a ring, which
        the curve's one-pixel line is not), read from a screenshot of the editor's window."""
        x, y, w, h, px, py, s = self.editor_panel()
        image = self.desktop.screenshot()
        subprocess.run(["import", "-window", str(self.editor[0].id), shot], env=self.desktop.env, check=True)
        left, top = int(round(x + px + PLOT_X * s)), int(round(y + py + PLOT_Y * s))
        plot = image[top:top + int(PLOT_H * s), left:left + int(PLOT_W * s)]
        counts = (plot >= 0xd0).all(axis=2).sum(axis=0)
        columns = np.nonzero(counts >= 5 * s)[0]
        if len(columns) == 0:
            return None
        centre = (np.average(columns, weights=counts[columns]) + 0.5) / s
        return 20.0 * 1000.0 ** (centre / PLOT_W)

    def undo(self):
        self.desktop.keys(self.main.id, "ctrl+z")

    def play_and_record(self):
        """Transport/Play (Space), one second of the output recorded without a gap after half a
        second, Transport/Stop (Space)."""
        self.desktop.keys(self.main.id, "space")
        wait_for(lambda: self.probe.transport_state == jack.ROLLING, 20, "the transport to roll")
        recorded = record_from(self.cycles, RATE // 2)
        self.desktop.keys(self.main.id, "space")
        wait_for(lambda: self.probe.transport_state == jack.STOPPED, 20, "the transport to stop")
        return recorded

    def save(self):
        before = os.path.getmtime(self.session)
        self.desktop.keys(self.main.id, "ctrl+s")
        wait_for(lambda: os.path.getmtime(self.session) != before, 30, "Qtractor to save the session")
        time.sleep(0.5)

    def close_probe(self):
        if self.probe is not None:
            self.probe.deactivate()
            self.probe.close()
            self.probe = None

    def quit(self):
        self.close_probe()
        # File/Exit (it has no shortcut): Alt+F, then its mnemonic.
        self.desktop.keys(self.main.id, "alt+f")
        time.sleep(0.5)
        self.desktop.xdotool("key", "x")
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise TimeoutError("Qtractor did not quit on File/Exit")

    def kill(self):
        self.close_probe()
        stop(self.process)


def measure(name, recorded, settings, checks, figures, instead=None):
    """The tones' gains against the filter's response at the settings (and, for the record, at the
    settings it must not be playing)."""
    for channel, hertz in TONES:
        gain = level_db(recorded[channel], hertz) - 20.0 * np.log10(0.25)
        want = expected_db(hertz, settings)
        line = f"{name}: {hertz:.0f} Hz at {gain:.2f} dB (filter at {settings['cutoff']:.0f} Hz: {want:.2f} dB"
        ok = gain < -60.0 if want < -60.0 else abs(gain - want) < 0.3
        if instead is not None:
            other = expected_db(hertz, instead)
            line += f"; at {instead['cutoff']:.0f} Hz it would be {other:.2f} dB"
            # The tone whose level tells the two apart must be far from the other's.
            if abs(other - want) > 3.0:
                ok = ok and abs(gain - other) > 3.0
        checks.append((line + ")", ok))
        figures.append(line + ")")


def agrees(a, b, tolerance):
    return a is not None and b is not None and abs(a / b - 1.0) <= tolerance


# The node is read to within a pixel of the plot: 1.8 % of frequency at the editor's own size.
NODE_TOLERANCE = 0.03


def check_panel(name, qtractor, checks, shot):
    """The whole panel inside the editor's window, where its proportions put it (as jalv_window.py)."""
    desktop = qtractor.desktop
    time.sleep(0.7)
    x, y, w, h, px, py, s = qtractor.editor_panel()
    host = desktop.geometry(qtractor.editor[0])
    image = desktop.screenshot()
    subprocess.run(["import", "-window", str(qtractor.editor[0].id), shot], env=desktop.env, check=True)
    checks.append((f"{name}: Qtractor's window {host[2]}x{host[3]}, the editor's {w}x{h}, panel {DESIGN_W * s:.0f}x"
                   f"{DESIGN_H * s:.0f} at {px:.0f},{py:.0f} in it", px + DESIGN_W * s <= w + 0.5 and py + DESIGN_H * s <= h + 0.5))
    checks.append((f"{name}: the editor's window fills Qtractor's ({w}x{h} in {host[2]}x{host[3]})",
                   (w, h) == (host[2], host[3])))
    for what, point in list(WHITE_POINTS.items()) + list(BACKGROUND_POINTS.items()):
        value = image[int(y + py + point[1] * s), int(x + px + point[0] * s)]
        white = what in WHITE_POINTS
        ok = bool(np.all(value >= 0xd0)) if white else bool(np.all(value <= 0x20))
        checks.append((f"{name}: {what} shows {'white' if white else 'the background'} where the panel puts it {tuple(value)}", ok))


def run(bundles, work, shots):
    subprocess.run([os.path.join(REPO, "scripts", "install-packages.sh"), *PACKAGES], check=True, stdout=subprocess.DEVNULL)
    desktop = Desktop(work, RATE, PERIOD)
    frames = write_tone(os.path.join(work, "tone.wav"))
    session = os.path.join(work, "sorvel-lv2.qtr")
    with open(session, "w") as f:
        f.write(session_xml(frames))
    checks, figures = [], []
    log = open(os.path.join(work, "qtractor.log"), "w")
    qtractor = None

    def shot(name):
        return os.path.join(shots, name + ".png")

    def opened():
        """Qtractor on the session, the editor and the form opened from the strip, side by side (no
        window manager places them), the editor raised for its pictures."""
        q = Qtractor(desktop, session, bundles, log)
        q.open_editor()
        q.open_form()
        desktop.xdotool("windowmove", q.editor[0].id, 1080, 40)
        desktop.xdotool("windowmove", q.form.id, 1060, 700)
        desktop.xdotool("windowraise", q.editor[0].id)
        time.sleep(0.5)
        return q

    def compare(name, host, want, what=""):
        """Qtractor's value (read by the caller), the editor's (read now) and the one both must show."""
        shown = qtractor.editor_cutoff(shot(name))
        desktop.screenshot(shot(name + "-screen"))
        figures.append(f"{name}: Qtractor's Cutoff {host:.0f}, the editor's node at {shown:.0f} Hz")
        checks.append((f"{name}: Qtractor shows {host:.0f}, the editor {shown:.0f} Hz{what}",
                       agrees(host, want, 1e-6) and agrees(shown, want, NODE_TOLERANCE)))

    try:
        qtractor = opened()
        compare("1-opened", qtractor.form_cutoff(), 1000)

        # 1. The knob dragged up in the editor, the transport stopped.
        qtractor.drag_cutoff_knob(45)
        dragged = wait_for(lambda: (v := qtractor.form_cutoff()) != 1000 and v, 10, "Qtractor to take the dragged value")
        time.sleep(0.5)
        compare("2-dragged", dragged, dragged)

        # 2. Undo in Qtractor, then play: what plays is Qtractor's value.
        qtractor.undo()
        undone = wait_for(lambda: (v := qtractor.form_cutoff()) != dragged and v, 10, "Qtractor to undo")
        time.sleep(0.25)
        compare("3-undone", undone, 1000, ", a quarter second after Qtractor's")
        measure("played after the undo", qtractor.play_and_record(), dict(DEFAULTS, cutoff=undone), checks, figures,
                instead=dict(DEFAULTS, cutoff=dragged))

        # 3. Saved, closed, reopened: one value everywhere.
        qtractor.save()
        saved = saved_cutoff(session)
        figures.append(f"saved: the session's Cutoff {saved}")
        checks.append((f"saved: the session holds Cutoff {saved}", saved == undone))
        qtractor.quit()
        qtractor = opened()
        compare("4-reopened", qtractor.form_cutoff(), saved, f" (the file {saved})")
        measure("played after reopening", qtractor.play_and_record(), dict(DEFAULTS, cutoff=saved), checks, figures,
                instead=dict(DEFAULTS, cutoff=dragged))

        # 4. A value typed into Qtractor's form while the transport stands.
        qtractor.type_cutoff(2500)
        typed = wait_for(lambda: (v := qtractor.form_cutoff()) != saved and v, 10, "the form to take the value")
        desktop.xdotool("windowraise", qtractor.editor[0].id)
        time.sleep(0.25)
        compare("5-typed", typed, 2500, ", a quarter second after Qtractor's")
        measure("played after typing", qtractor.play_and_record(), dict(DEFAULTS, cutoff=typed), checks, figures)

        # 5. Qtractor's editor window resized (xdotool, as a window manager would resize it).
        hints = qtractor.editor[0].get_wm_normal_hints()
        least = (hints.min_width, hints.min_height)
        figures.append(f"Qtractor's editor window asks the window manager for at least {least[0]}x{least[1]}")
        check_panel("editor as opened", qtractor, checks, shot("6-size-opened"))
        desktop.xdotool("windowmove", qtractor.editor[0].id, 0, 0)
        for width, height in ((1000, 700), (460, 1100), (1500, 580), (440, 560)):
            desktop.xdotool("windowsize", qtractor.editor[0].id, width, height)
            desktop.xdotool("windowraise", qtractor.editor[0].id)
            check_panel(f"resized to {width}x{height}", qtractor, checks, shot(f"6-size-{width}x{height}"))
        # The editor's own resize corner, dragged as a user drags it: the editor asks Qtractor for the size.
        for dx, dy in ((200, 260), (-300, -400)):
            x, y, w, h = desktop.geometry(qtractor.editor[0])
            desktop.drag(x + w - 5, y + h - 5, dx, dy)
            time.sleep(1.0)
            host = desktop.geometry(qtractor.editor[0])
            check_panel(f"the editor's corner dragged by {dx},{dy} from {w}x{h}", qtractor, checks,
                        shot(f"6-corner-{w + dx}x{h + dy}"))
            figures.append(f"the editor's corner dragged by {dx},{dy} from {w}x{h}: Qtractor's window {host[2]}x{host[3]}")
        # Smaller than Qtractor's own minimum: only a display without a window manager gives it.
        for width, height in ((300, 900), (200, 200)):
            desktop.xdotool("windowsize", qtractor.editor[0].id, width, height)
            desktop.xdotool("windowraise", qtractor.editor[0].id)
            time.sleep(1.0)
            x, y, w, h, px, py, s = qtractor.editor_panel()
            host = desktop.geometry(qtractor.editor[0])
            subprocess.run(["import", "-window", str(qtractor.editor[0].id), shot(f"7-below-minimum-{width}x{height}")],
                           env=desktop.env, check=True)
            figures.append(f"resized below Qtractor's minimum to {width}x{height}: Qtractor's window {host[2]}x{host[3]}, "
                           f"the editor's {w}x{h}, its panel {DESIGN_W * s:.0f}x{DESIGN_H * s:.0f} at {px:.0f},{py:.0f}")
    except TimeoutError as error:
        checks.append((str(error), False))
        desktop.screenshot(shot("timed-out"))
    finally:
        if qtractor is not None:
            qtractor.kill()
        desktop.close()
        log.close()
    failed = sum(not ok for _, ok in checks)
    if failed:
        with open(os.path.join(work, "qtractor.log")) as f:
            print("--- Qtractor said:\n" + f.read()[-3000:])
    print("--- what Qtractor and the editor showed, and what played:\n" + "\n".join(figures))
    for name, ok in checks:
        print(("PASS " if ok else "FAIL ") + name)
    print(f"screenshots in {shots}")
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed or not checks else 0


def main(bundles, shots=None):
    shots = os.path.abspath(shots or tempfile.mkdtemp(prefix="sorvel-qtractor-shots-"))
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sorvel-qtractor-lv2") as work:
        return run(os.path.abspath(bundles), work, shots)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
