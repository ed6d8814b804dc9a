#!/usr/bin/python3
"""Opens the Standalone in a real X window and goes through the editor with the keyboard alone (XTEST
through xdotool): the session of keyboard_session.py, Tab to every control, their keys, a readout's
text field, a held key. Then it closes the window with its close button and checks the state the
Standalone saved: every parameter where the keys put it. Needs DISPLAY (the test command runs it
inside Xvfb).

  standalone_keys.py STANDALONE
"""
import sys

import keyboard_session
from keyboard_drive import drive
from standalone_app import Standalone, xdotool


def main(app_path):
    with Standalone(app_path) as app:
        # The window takes the focus (no window manager gives it here); at its next frame the editor
        # takes it from the window.
        xdotool("key", "shift")  # the first key after XTEST's device switch is lost
        xdotool("windowfocus", app.window.id)
        drive(keyboard_session.SESSION)
        saved = app.close()
    print("saved parameters:", saved)

    return keyboard_session.verdict(saved, keyboard_session.possible_outcomes(), "every parameter is where the keys put it")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
