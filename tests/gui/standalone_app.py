"""The built Standalone as a user meets it, in a real X window without a window manager (the test
command runs the GUI tests inside Xvfb): started with a home of its own, found by its window's name,
closed with its own close button, and read back from the settings it saves on closing."""

import os
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from Xlib import display

from keyboard_drive import xdotool


def find_window(d, name, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return d.create_resource_object("window", int(out[0]))
        time.sleep(0.2)
    sys.exit(f"no window named {name} appeared")


def close_with_its_close_button(d, window):
    """The Standalone draws its own title bar (there is no window manager here); its close button is
    the red cross at the right end."""
    origin = window.translate_coords(d.screen().root, 0, 0)
    width = window.get_geometry().width
    xdotool("mousemove", -origin.x + width - 22, -origin.y + 16)
    time.sleep(0.2)
    xdotool("click", 1)


def juce_base64_decode(text):
    """juce::MemoryBlock::toBase64Encoding: '<size>.<chars>', 6 bits per char, little-endian bits."""
    size, chars = text.split(".", 1)
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = 0
    for i, c in enumerate(chars):
        bits |= alphabet.index(c) << (6 * i)
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


class Standalone:
    """The Standalone, running with a home of its own (for the settings it writes, removed
    afterwards), its window found; close() closes it with its close button and reads back what it
    saved."""

    def __init__(self, app):
        self.home = tempfile.TemporaryDirectory(prefix="sorvel-standalone-")
        self.process = subprocess.Popen([app], env={**os.environ, "HOME": self.home.name}, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.display = display.Display()
        self.window = find_window(self.display, "Sorvel")
        time.sleep(1.0)

    def __enter__(self):
        return self

    def close(self):
        """Closes it as a user does, and returns the plug-in's parameters as it saved them: {id: plain value}."""
        close_with_its_close_button(self.display, self.window)
        self.process.wait(timeout=20)
        settings = ET.parse(os.path.join(self.home.name, ".config", "Sorvel.settings")).getroot()
        state = next(v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState")
        blob = juce_base64_decode(state)
        assert blob[:4] == b"VC2!", blob[:16]
        return {p.get("id"): float(p.get("value")) for p in ET.fromstring(blob[8:-1].decode()).iter("PARAM")}

    def __exit__(self, *exception):
        if self.process.poll() is None:
            self.process.kill()
        self.home.cleanup()
