#!/usr/bin/python3
"""Opens the Standalone in a real X window, drives it with a real pointer (XTEST through xdotool),
closes it with its close button, and checks the state it saved: the parameters must have
followed the mouse. Needs DISPLAY (the test command runs it inside Xvfb)."""

import sys
import time
from math import log

from Xlib import X

from standalone_app import Standalone, xdotool

APP = sys.argv[1]
BACKGROUND, TEXT = (0x0A, 0x0A, 0x0A), (0xF5, 0xF5, 0xF5)


def pixel(d, x, y):
    raw = d.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return raw[2], raw[1], raw[0]


def editor_origin(d, window):
    """The panel's top-left on screen, found by its title rule: a 4 px bar in the text colour from
    design (28, 70), with background above it and to its left."""
    origin = window.translate_coords(d.screen().root, 0, 0)
    wx, wy = -origin.x, -origin.y
    for dy in range(0, 120):
        for dx in range(0, 12):
            x, y = wx + dx + 28, wy + dy + 70
            if (all(pixel(d, x, y + k) == TEXT for k in range(4)) and pixel(d, x, y - 2) == BACKGROUND
                    and pixel(d, x - 1, y + 1) == BACKGROUND):
                return wx + dx, wy + dy
    sys.exit("could not find the editor inside the window")


def drag(x0, y0, x1, y1, steps=12):
    xdotool("mousemove", x0, y0)
    time.sleep(0.15)
    xdotool("mousedown", 1)
    for i in range(1, steps + 1):
        xdotool("mousemove", round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))
        time.sleep(0.03)
    xdotool("mouseup", 1)
    time.sleep(0.2)


def main():
    with Standalone(APP) as app:
        ex, ey = editor_origin(app.display, app.window)
        print("editor at", ex, ey)

        # Graph at (28, 94), plot inset 1 px: 382 x 164. The node starts at 1 kHz, 0 dB.
        gx, gy, W, H = 28 + 1, 94 + 1, 382.0, 164.0
        to_x = lambda hz: gx + W * log(hz / 20.0) / log(1000.0)
        to_y = lambda db: gy + H * (18.0 - db) / 48.0
        drag(ex + round(to_x(1000)), ey + round(to_y(0)), ex + round(to_x(4000)), ey + round(to_y(6)))

        # Resonance knob (centre 316, 334): 24 px up is a tenth of the sweep, towards more Q.
        drag(ex + 316, ey + 334, ex + 316, ey + 310)

        # Mix fader thumb at 100% (x = 92 + 8 + 216): drag it half the track to the left.
        drag(ex + 316, ey + 476, ex + 208, ey + 476)
        params = app.close()
    print("saved parameters:", params)

    failures = []
    # The node was dropped at 4 kHz, +6 dB (Q 2, damping 0.25); then the knob lowered the damping by
    # about 0.089 (a tenth of the 0.1..0.99 range).
    if not abs(log(params["cutoff"] / 4000.0)) < 0.02:
        failures.append(f"cutoff {params['cutoff']} is not near 4000 Hz")
    if not 0.14 <= params["resonance"] <= 0.18:
        failures.append(f"resonance {params['resonance']} is not near 0.25 - 0.089")
    if not abs(params["wetDry"] - 0.5) <= 0.02:
        failures.append(f"mix {params['wetDry']} is not near 0.5")
    if params["output"] != 0.5:
        failures.append(f"output {params['output']} changed")

    for f in failures:
        print("FAILED:", f)
    print(f"{4 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
