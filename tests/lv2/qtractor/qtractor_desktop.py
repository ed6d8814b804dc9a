"""A headless desktop for driving Debian's Qtractor as a user would: an X server of its own (Xvfb),
a private JACK server on the dummy driver, a D-Bus session with the accessibility bus (Qt's AT-SPI
bridge tells where its widgets are and what its spin boxes hold), XTEST input through xdotool, and
screenshots. Qtractor wants an ALSA sequencer these machines lack (no /dev/snd/seq): a stand-in
(tests/support/AlsaSequencerStandIn.c, built here) is preloaded into it.
"""
import os
import subprocess
import sys
import time

import gi
import numpy as np
from Xlib import display as xdisplay
import Xlib.error

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from jalv_on_dummy_jack import stop  # noqa: E402
from jalv_window import wait_for  # noqa: E402
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
PACKAGES = ["qtractor", "xvfb", "xdotool", "x11-utils", "imagemagick", "python3-xlib", "python3-gi",
            "gir1.2-atspi-2.0", "at-spi2-core", "dbus", "jackd2", "python3-jack-client", "python3-numpy"]


class Desktop:
    """Xvfb, a D-Bus session and JACK's dummy driver, each started here and stopped by close()."""

    def __init__(self, work, rate, period):
        self.work = work
        self.processes = []
        xvfb = self._start(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                           stdout=subprocess.PIPE, text=True)
        display = xvfb.stdout.readline().strip()
        dbus = self._start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
        bus = dbus.stdout.readline().strip()
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)
        server = f"sorvel-qtractor-{os.getpid()}"
        self.env = dict(os.environ, DISPLAY=f":{display}", DBUS_SESSION_BUS_ADDRESS=bus, HOME=self.home,
                        XDG_RUNTIME_DIR=os.path.join(work, "runtime"), JACK_DEFAULT_SERVER=server,
                        JACK_NO_START_SERVER="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # This process reads the accessibility bus and talks to JACK with the same settings.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER"):
            os.environ[key] = self.env[key]
        self._start(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(rate), "-p", str(period)])
        wait_for(lambda: subprocess.run(["jack_lsp"], env=self.env, capture_output=True).returncode == 0, 20, "jackd")
        self.stand_in = os.path.join(work, "alsa-seq-stand-in.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", self.stand_in, os.path.join(HERE, "..", "..", "support", "AlsaSequencerStandIn.c")],
                       check=True)
        self.x = xdisplay.Display(self.env["DISPLAY"])

    def _start(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(command, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            stop(process)

    # --- input, as XTEST gives it (no window manager: the keyboard's window is given the focus) ---

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True, timeout=30)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", int(x), int(y), "click", button)

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", 60, *keys)

    def drag(self, x, y, dx, dy, steps=15):
        """Button 1 pressed at x, y, moved by dx, dy in steps, and let go."""
        self.xdotool("mousemove", "--sync", int(x), int(y), "mousedown", 1)
        for i in range(1, steps + 1):
            time.sleep(0.03)
            self.xdotool("mousemove", int(x + dx * i / steps), int(y + dy * i / steps))
        time.sleep(0.2)
        self.xdotool("mouseup", 1)

    # --- X windows and pictures ---

    def title(self, window):
        """A window's title as Qt sets it (_NET_WM_NAME, in UTF-8)."""
        name = window.get_full_property(self.x.intern_atom("_NET_WM_NAME"), self.x.intern_atom("UTF8_STRING"))
        return name.value.decode("utf-8", "replace") if name else None

    def toplevels(self):
        """{title: [windows]} of the top-level windows that show on the screen."""
        found = {}
        for window in self.x.screen().root.query_tree().children:
            try:
                name = self.title(window)
                if name and window.get_attributes().map_state == 2:
                    found.setdefault(name, []).append(window)
            except Xlib.error.XError:
                continue
        return found

    def geometry(self, window):
        """x, y, width, height on the screen."""
        g = window.get_geometry()
        origin = window.translate_coords(self.x.screen().root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def deepest_child(self, window):
        """The largest window at the bottom of a window's tree: a plug-in's own, embedded there."""
        while True:
            children = [c for c in window.query_tree().children if c.get_attributes().map_state == 2]
            if not children:
                return window
            window = max(children, key=lambda c: c.get_geometry().width * c.get_geometry().height)

    def screenshot(self, file=None):
        """The whole screen as an array (rows, columns, RGB); kept as a PNG too when given a file."""
        width, height = self.x.screen().width_in_pixels, self.x.screen().height_in_pixels
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env, capture_output=True,
                             check=True).stdout
        image = np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3)
        if file:
            subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", file], input=raw, check=True)
        return image


class Accessible:
    """Qt's widgets as its AT-SPI bridge shows them."""

    def __init__(self, application="Qtractor"):
        self.application = application

    def _app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == self.application:
                return app
        return None

    def find_all(self, predicate, root=None):
        root = root or self._app()
        found = []
        if root is None:
            return found

        def walk(node):
            try:
                if predicate(node):
                    found.append(node)
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child is not None:
                        walk(child)
            except gi.repository.GLib.Error:  # a widget that went away meanwhile
                pass

        walk(root)
        return found

    def find(self, role, name=None, root=None):
        hits = self.find_all(lambda n: n.get_role_name() == role and (name is None or n.get_name() == name), root)
        return hits[0] if hits else None

    @staticmethod
    def centre(node):
        r = node.get_extents(Atspi.CoordType.SCREEN)
        return r.x + r.width / 2, r.y + r.height / 2

    @staticmethod
    def extents(node):
        r = node.get_extents(Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    @staticmethod
    def value(node):
        return node.get_current_value()

    @staticmethod
    def text(node):
        return node.get_text(0, -1)
