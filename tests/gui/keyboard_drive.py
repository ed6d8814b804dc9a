"""Types a keyboard session (keyboard_session.py) into whichever window has the display's keyboard
focus, through XTEST (xdotool), as a user's fingers would: a key, its release, a breath between keys
(the editor moves the focus within a frame of the key that asked for it), text typed character by
character, and a held key kept down long enough for the system's auto-repeat."""
import subprocess
import time

HELD_SECONDS = 1.0  # past the X server's auto-repeat delay (660 ms), for several repeats


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def drive(session, settle=0.3):
    time.sleep(settle)
    for key in session:
        if key.startswith("type:"):
            xdotool("type", "--delay", 40, key[5:])
        elif key.startswith("hold:"):
            xdotool("keydown", key[5:])
            time.sleep(HELD_SECONDS)
            xdotool("keyup", key[5:])
        else:
            xdotool("key", key)
        # Tab and a text field's Enter and Escape settle over a frame or two: a longer breath there.
        time.sleep(0.12 if key in ("Tab", "shift+Tab", "Return", "Escape") else 0.03)
    time.sleep(settle)
