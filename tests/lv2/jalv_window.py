#!/usr/bin/python3
"""The LV2 editor in jalv's own window (GTK 3, embedded by suil) on an X server of this test's own,
resized as a user resizes it, and on a desktop that asks for twice the size (Xft.dpi 192).

For every size the host gives, the whole panel must show: it lies inside the editor's window and on
the screen, and the screenshot shows it where its proportions put it (as large as fits, centred):
the title's rule, the mix fader's thumb at 100 % and the output fader's thumb at -6 dB are drawn in
the editor's white, the margin beside the panel in its background. Nothing here shares code with
the plug-in.

  jalv_window.py BUNDLE URI [FOLDER]     (FOLDER: where to keep a screenshot of jalv's window at each size)
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import Xlib.error
from Xlib import display as xdisplay

DESIGN_W, DESIGN_H, MIN_W, MAX_W = 440, 560, 330, 880
# Points of the panel, in its design pixels, and what is drawn there at the defaults.
WHITE_POINTS = {"title rule": (40, 72), "mix thumb": (316, 476), "output thumb": (208, 512)}
BACKGROUND_POINTS = {"left margin": (12, 300), "right margin": (428, 300)}


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise TimeoutError(f"timed out waiting for {what}")


def panel_within(width, height, scale):
    """Where the panel lies in an editor window of this size (its pixels), drawn at this scale."""
    w, h = width / scale, height / scale
    fitted = w / DESIGN_W if h >= round(w * DESIGN_H / DESIGN_W) else h / DESIGN_H
    s = min(max(fitted, MIN_W / DESIGN_W), MAX_W / DESIGN_W) * scale
    pw, ph = DESIGN_W * s, DESIGN_H * s
    return max(0.0, round((width - pw) / 2)), max(0.0, round((height - ph) / 2)), s


class Jalv:
    """jalv.gtk3 showing the plug-in's editor; the X window tree read with python-xlib."""

    def __init__(self, env, uri):
        self.env = env
        self.process = subprocess.Popen(["jalv.gtk3", "-n", "sorvel-window", uri], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.x = xdisplay.Display(env["DISPLAY"])
        self.toplevel = wait_for(lambda: self._find(lambda w: w.get_wm_name() == "Sorvel"), 30, "jalv's window")
        self.editor = wait_for(self._editor, 30, "the editor's window")

    def _find(self, predicate, window=None):
        window = window or self.x.screen().root
        try:
            children = window.query_tree().children
        except Xlib.error.XError:  # a window that went away meanwhile
            return None
        for child in children:
            try:
                if predicate(child):
                    return child
            except Xlib.error.XError:
                continue
            found = self._find(predicate, child)
            if found:
                return found
        return None

    def _editor(self):
        # The deepest window under jalv's: the one our plug-in made, embedded by suil.
        window = self.toplevel
        while True:
            children = window.query_tree().children
            if not children:
                return window if window != self.toplevel else None
            window = max(children, key=lambda c: c.get_geometry().width * c.get_geometry().height)

    def geometry(self):
        g = self.editor.get_geometry()
        origin = self.editor.translate_coords(self.x.screen().root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def settled_geometry(self):
        """The editor window's geometry once it has stopped changing."""
        last, stable = None, 0
        end = time.monotonic() + 10
        while time.monotonic() < end and stable < 5:
            now = self.geometry()
            stable = stable + 1 if now == last else 0
            last = now
            time.sleep(0.1)
        return last

    def resize(self, width, height):
        subprocess.run(["xdotool", "windowsize", str(self.toplevel.id), str(width), str(height)], env=self.env, check=True)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def screenshot(env):
    size = subprocess.run(["xdpyinfo"], env=env, capture_output=True, text=True, check=True).stdout
    width, height = next(map(int, l.split()[1].split("x")) for l in size.splitlines() if "dimensions:" in l)
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env, capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3)


def check_panel(name, jalv, env, scale, checks, shots=None):
    time.sleep(0.5)  # the editor repaints at its next frame
    x, y, w, h = jalv.settled_geometry()
    if shots:
        file = os.path.join(shots, "".join(c if c.isalnum() else "-" for c in name) + ".png")
        subprocess.run(["import", "-window", str(jalv.toplevel.id), file], env=env, check=True)
    px, py, s = panel_within(w, h, scale)
    image = screenshot(env)
    screen_h, screen_w = image.shape[:2]
    inside = px + DESIGN_W * s <= w + 0.5 and py + DESIGN_H * s <= h + 0.5
    on_screen = x >= 0 and y >= 0 and x + w <= screen_w and y + h <= screen_h
    checks.append((f"{name}: editor window {w}x{h}, panel {DESIGN_W * s:.0f}x{DESIGN_H * s:.0f} at {px:.0f},{py:.0f} lies inside it, "
                   f"on the screen", inside and on_screen))

    def pixel(point):
        return image[int(y + py + point[1] * s), int(x + px + point[0] * s)]

    for what, point in WHITE_POINTS.items():
        value = pixel(point)
        checks.append((f"{name}: {what} is drawn where the panel puts it {tuple(value)}", bool(np.all(value >= 0xd0))))
    for what, point in BACKGROUND_POINTS.items():
        value = pixel(point)
        checks.append((f"{name}: {what} shows the background {tuple(value)}", bool(np.all(value <= 0x20))))
    return w, h


def main(bundle, uri, shots=None):
    with tempfile.TemporaryDirectory(prefix="sorvel-jalv-window") as home:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        number = xvfb.stdout.readline().strip()
        server = f"sorvel-window-{os.getpid()}"
        env = dict(os.environ, DISPLAY=f":{number}", JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1",
                   LV2_PATH=os.path.dirname(os.path.abspath(bundle)), HOME=home)
        jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512"],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        checks, jalv = [], None
        try:
            wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20, "jackd")

            jalv = Jalv(env, uri)
            w, h = check_panel("opened", jalv, env, 1.0, checks, shots)
            checks.append((f"opens at the editor's size {w}x{h}", (w, h) == (DESIGN_W, DESIGN_H)))
            for width, height in ((1500, 700), (300, 900), (1, 1)):
                jalv.resize(width, height)
                check_panel(f"jalv resized to {width}x{height}", jalv, env, 1.0, checks, shots)
            jalv.close()

            # A desktop that asks for twice the size, and jalv, which says no scale of its own.
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192"],
                           env=env, check=True)
            jalv = Jalv(env, uri)
            w, h = check_panel("Xft.dpi 192", jalv, env, 2.0, checks, shots)
            checks.append((f"Xft.dpi 192 opens at twice the editor's size {w}x{h}", (w, h) == (2 * DESIGN_W, 2 * DESIGN_H)))
            jalv.resize(1500, 700)
            check_panel("Xft.dpi 192, resized to 1500x700", jalv, env, 2.0, checks, shots)
        except TimeoutError as error:
            checks.append((str(error), False))
        finally:
            if jalv is not None:
                jalv.close()
            jackd.terminate()
            xvfb.terminate()
            jackd.wait(10)
            xvfb.wait(10)

    for name, ok in checks:
        print(("PASS " if ok else "FAIL ") + name)
    failed = sum(not ok for _, ok in checks)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed or not checks else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
