#!/usr/bin/python3
"""The LV2 UI in Debian's jalv.gtk3 (which embeds the editor's X11 window through suil), on a private
JACK server with the dummy driver, gone through with the keyboard alone (XTEST through xdotool): the
session of tests/gui/keyboard_session.py, typed into jalv's window, which passes keys down to the
editor. Then, while a control of the editor still has the keyboard's focus, Ctrl+S, which the editor
does not use and sends on up to jalv: jalv's own shortcut opens its Save State dialog, and the state
it saves holds jalv's values of the control ports, which must be where the keys put the parameters.

  jalv_keys.py BUNDLE URI
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import keyboard_session  # noqa: E402
from jalv_on_dummy_jack import stop, wait_for  # noqa: E402
from keyboard_drive import drive, xdotool  # noqa: E402

RATE, PERIOD = 48000, 512


def visible_window(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True, text=True).stdout.split()
    return out[0] if out else None


LINUX = sys.platform.startswith("linux")


def cpu_seconds(pid):
    """User and system time of a process, all its threads (Linux's /proc)."""
    if not LINUX:
        raise OSError("a process's CPU time is read from /proc, which only Linux has")
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def port_values(state_ttl):
    """jalv's saved control port values: {symbol: value}."""
    text = open(state_ttl).read()
    return {m.group(1): float(m.group(2)) for m in re.finditer(r'lv2:symbol "(\w+)" ;\s*pset:value ([-+0-9.eE]+)', text)}


def main(bundle, uri):
    if not LINUX:
        sys.exit("jalv_keys.py runs on Linux only: it drives jalv.gtk3 on X11 and reads /proc")
    with tempfile.TemporaryDirectory(prefix="sorvel-jalv-keys-") as home:
        return run(bundle, uri, home)


def run(bundle, uri, home):
    server = f"sorvel-keys-{os.getpid()}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1", HOME=home,
               LV2_PATH=os.path.dirname(os.path.abspath(bundle)))
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    jalv = None
    log = open(os.path.join(home, "jalv.log"), "w")
    try:
        wait_for(lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode == 0, 20, "jackd")
        # In a folder of its own: the Save State dialog opens where jalv runs.
        jalv = subprocess.Popen(["jalv.gtk3", "--jack-name", "sorvel-keys", uri], env=env, cwd=home, stdout=log, stderr=subprocess.STDOUT)
        wait_for(lambda: visible_window("Sorvel") is not None, 30, "jalv's window")
        time.sleep(2.0)  # the editor's window is embedded a moment after jalv's appears

        xdotool("key", "shift")  # the first key after XTEST's device switch is lost
        xdotool("windowfocus", visible_window("Sorvel"))
        drive(keyboard_session.SESSION)

        # The editor's node has the focus now. The space bar is not the editor's, nor jalv's: it goes
        # up to jalv, which sends it back down (suil does so with keys its host leaves), and there
        # it must stop, not go to and fro.
        busy = cpu_seconds(jalv.pid)
        xdotool("key", "space")
        time.sleep(1.0)
        busy = cpu_seconds(jalv.pid) - busy
        print(("PASS" if busy < 0.5 else "FAIL") + f" after a key neither uses, jalv's process is quiet ({busy:.2f} s of CPU in a second)")
        if busy >= 0.5:
            return 1

        # Ctrl+S is not the editor's either: it goes on to jalv, whose shortcut it is.
        xdotool("key", "ctrl+s")
        try:
            wait_for(lambda: visible_window("Save State") is not None, 10, "jalv's Save State dialog")
        except TimeoutError:
            print("FAIL Ctrl+S, typed while the editor had the focus, did not reach jalv")
            return 1
        print("PASS Ctrl+S, typed while the editor had the focus, reached jalv")
        saved = os.path.join(home, "saved")
        xdotool("windowfocus", visible_window("Save State"))
        time.sleep(0.3)
        xdotool("type", "--delay", 20, saved)
        time.sleep(0.2)
        xdotool("key", "Return")
        state = os.path.join(saved, "state.ttl")
        wait_for(lambda: os.path.exists(state) and "lv2:port" in open(state).read(), 10, "the state jalv saves")
        ports = port_values(state)
        print("jalv's control ports:", {k: ports[k] for k in ("cutoff", "resonance", "wetDry", "output")})

        candidates = [keyboard_session.in_port_units(c) for c in keyboard_session.possible_outcomes()]
        return keyboard_session.verdict(ports, candidates, "every control port is where the keys put its parameter")
    except TimeoutError as error:
        log.flush()
        print(f"FAIL {error}\n--- jalv said:\n" + open(os.path.join(home, "jalv.log")).read())
        return 1
    finally:
        stop(jalv)
        stop(jackd)
        log.close()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
