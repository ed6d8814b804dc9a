"""Sorvel's editor in Qtractor, worked as a user works it, through the X server: opened with a double
click on the plug-in in the track list, its window resized from outside (as a window manager does),
the editor's own resize corner dragged, a fader dragged; the windows read with python-xlib, the
pixels from a screenshot. Nothing here shares code with the plug-in.
"""
import os
import subprocess
import time

import numpy as np
import Xlib.error
from Xlib import display as xdisplay

from jalv_window import wait_for  # tests/lv2, on the path qtractor_session.py sets

DESIGN_W, DESIGN_H = 440, 560
# Points of the panel, in its design pixels: the rule under the title, drawn in the editor's white, and
# the row of the mix fader, whose thumb is the one white stretch on it.
TITLE_RULE = (40, 72)
MIX_ROW = 476
# A point of the panel's header with nothing to press: between the title and the maker's name.
HEADER = (220, 40)
# The first plug-in in the track list, in Qtractor 0.9.31's main window (Debian 12's fonts, a fresh
# configuration, the window at its default size).
PLUGIN_ITEM = (175, 180)


class QtractorEditor:
    def __init__(self, env, main_window, shots=None):
        self.env = env
        self.x = xdisplay.Display(env["DISPLAY"])
        self.main = self.x.create_resource_object("window", main_window)
        self.shots = shots
        self.window = None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True, timeout=30)

    def _editor_window(self):
        """Qtractor's window holding the plug-in's: a top-level named for the plug-in, with a child."""
        for child in self.x.screen().root.query_tree().children:
            try:
                name = child.get_wm_name() or ""
                if name.startswith("Sorvel - ") and child.get_attributes().map_state == 2 and child.query_tree().children:
                    return child
            except Xlib.error.XError:
                continue
        return None

    def open(self):
        """A double click on the plug-in in the track list: Qtractor opens its editor."""
        origin = self.main.translate_coords(self.x.screen().root, 0, 0)
        self.xdotool("mousemove", -origin.x + PLUGIN_ITEM[0], -origin.y + PLUGIN_ITEM[1], "click", "--repeat", 2, "--delay", 80, 1)
        self.window = wait_for(self._editor_window, 20, "Qtractor to open Sorvel's editor")
        return self.settled()

    def sizes(self):
        """Qtractor's window and the plug-in's inside it, and where they are on the screen."""
        outer = self.window.get_geometry()
        inner = self.window.query_tree().children[0].get_geometry()
        origin = self.window.translate_coords(self.x.screen().root, 0, 0)
        return (outer.width, outer.height), (inner.width, inner.height), (-origin.x, -origin.y)

    def settled(self, wanted=None):
        """The sizes once they have stopped changing (and are the ones wanted, if given)."""
        last, stable = None, 0
        end = time.monotonic() + 10
        while time.monotonic() < end and (stable < 4 or (wanted is not None and last[0] != wanted)):
            now = self.sizes()
            stable = stable + 1 if now == last else 0
            last = now
            time.sleep(0.05)
        return last

    def click_gives_focus(self):
        """A click on the panel (where it has no control): the plug-in's window then has the X input
        focus, so that the keys typed go to the editor."""
        _, _, (x, y) = self.sizes()
        self.xdotool("mousemove", x + HEADER[0], y + HEADER[1], "click", 1)
        inner = self.window.query_tree().children[0].id
        return wait_for(lambda: self.x.get_input_focus().focus.id == inner, 5, "the editor to take the focus")

    def resize(self, width, height):
        """From outside, as a window manager resizes a window at the user's hand."""
        self.xdotool("windowsize", self.window.id, width, height)

    def drag(self, at, by, steps=10):
        """Presses at a point of the screen, moves by (dx, dy) in steps, lets go."""
        self.xdotool("mousemove", at[0], at[1], "mousedown", 1)
        for _ in range(steps):
            self.xdotool("mousemove_relative", "--", by[0] // steps, by[1] // steps)
            time.sleep(0.03)
        self.xdotool("mouseup", 1)

    def drag_corner(self, by):
        (w, h), _, (x, y) = self.sizes()
        self.drag((x + w - 3, y + h - 3), by)

    def screenshot(self, name):
        time.sleep(0.3)  # the editor repaints at its next frame
        size = self.x.screen()
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env, capture_output=True,
                             check=True).stdout
        image = np.frombuffer(raw, dtype=np.uint8).reshape(size.height_in_pixels, size.width_in_pixels, 3)
        if self.shots:
            subprocess.run(["import", "-window", str(self.window.id), os.path.join(self.shots, f"qtractor-editor-{name}.png")],
                           env=self.env, check=True)
        return image

    def mix_thumb(self, image, scale):
        """The mix fader's thumb on the screen: the middle of the widest white stretch on its row."""
        _, _, (x, y) = self.sizes()
        row = image[int(y + MIX_ROW * scale), x:x + int(DESIGN_W * scale)]
        white = np.all(row >= 0xf0, axis=1)
        best, start = (0, 0), None
        for i, w in enumerate(list(white) + [False]):
            if w and start is None:
                start = i
            elif not w and start is not None:
                best = max(best, (i - start, start))
                start = None
        return x + best[1] + best[0] // 2, int(y + MIX_ROW * scale)

    def check_drawn(self, name, checks):
        """The whole panel is drawn in the window, at the window's scale: its title rule where the panel's
        proportions put it."""
        (w, h), inner, (x, y) = self.sizes()
        scale = w / DESIGN_W
        image = self.screenshot(name)
        value = image[int(y + TITLE_RULE[1] * scale), int(x + TITLE_RULE[0] * scale)]
        checks.append((f"{name}: the panel is drawn at {scale:.2f} in Qtractor's {w}x{h} window (the title rule at its "
                       f"place is white {tuple(value)})", inner == (w, h) and bool(np.all(value >= 0xd0))))
        return image, scale
