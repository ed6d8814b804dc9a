#!/usr/bin/python3
"""Editors side by side: Sorvel's LV2 UI and other filter plug-ins' own editors, each hosted the same
way, as a user meets them: jalv built with GTK 2 (which hosts GTK 2 editors as they are and X11 ones
through suil), on a private Xvfb and a private JACK server with the dummy driver. For each editor: at
rest, with one knob dragged and with the graph's node dragged by a real pointer (XTEST) at 60 events
per second, the CPU time of the host process plus the X server per second of wall time, and the frames
the window received (X damage reports). Rounds are interleaved (every editor once per round) and the
medians printed, with each figure's ratio to Sorvel's at 440 px.

  editor_load.py --jalv JALV_GTK [--seconds 20] [--rounds 3] [--only NAME ...] [--shots DIR]
                 [--compare-with LABEL=FOLDER] [--profile DIR]

LV2_PATH must name Sorvel's built bundle folder and the system's. --compare-with adds another build
of Sorvel (a folder holding its Sorvel.lv2, such as an earlier commit's) to the same interleaved
rounds, at both sizes, labelled LABEL: a before and after in one run. --shots saves each editor as the
pointer found it and after each drag (a check that the positions below still hit a knob and a node);
--profile records each drag of the first round with perf (host and X server, call graphs; the
figures of that round then include perf's own work).
Not part of the test suite: the figures depend on the machine and on what else it is doing. Linux
only (/proc, Xvfb, JACK), as scripts/peer-benchmark.sh, which runs it.
"""
import argparse
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# Linux only, as the rest of the peer benchmark: it reads each process's CPU time from /proc
# (os.sysconf's clock ticks), and drives an X server (Xvfb, XTEST, DAMAGE), JACK and Debian's
# plug-ins. Nothing builds or runs it on Windows or macOS. Elsewhere the module still imports (its
# perf-report reading, where_time_goes, is portable), and main says plainly that it cannot run.
LINUX = sys.platform.startswith("linux")
if LINUX:
    from Xlib import X, display
    from Xlib.ext import damage, xtest

EVENTS_PER_SECOND = 60
# Window positions of the peers' knobs and nodes, in the host's window (menu bar included), as jalv.gtk
# (1.6.8, GTK 2) lays them out on Debian 12 with the settings below. The node's path is an ellipse
# over the middle of the graph; graph = (x, y, width, height).
PEERS = [
    {"name": "Calf Filter", "title": "Calf Filter", "uri": "http://calf.sourceforge.net/plugins/Filter",
     "controls": {"mode": 0, "freq": 1000, "res": 1.4}, "toolkit": "GTK 2 (cairo)",
     "knob": (217, 246), "node": (580, 250), "graph": (376, 146, 358, 180)},
    {"name": "EQ10Q EQ1Q", "title": "EQ1Q Stereo", "uri": "http://eq10q.sourceforge.net/eq/eq1qs",
     "controls": {"filter1_type": 2, "filter1_freq": 1000, "filter1_q": 1.4, "filter1_enable": 1},
     "toolkit": "GTK 2 (gtkmm, cairo)", "knob": (656, 522), "node": (295, 214), "graph": (34, 40, 464, 350)},
    {"name": "LSP Parametric EQ x16", "title": "LSP Parametric Equalizer x16 Stereo",
     "uri": "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo",
     "controls": {"ft_0": 4, "f_0": 1000, "q_0": 1.4, "fft": 0}, "toolkit": "own (X11, cairo)",
     "knob": (95, 630), "node": (423, 266), "graph": (2, 98, 712, 336)},
    {"name": "x42 fil4", "title": "x42-eq - Parametric Equalizer Stereo", "uri": "http://gareus.org/oss/lv2/fil4#stereo",
     "controls": {"LowPass": 1, "LPfreq": 1000, "LPQ": 1.4, "HighPass": 0, "LSsec": 0, "sec1": 0, "sec2": 0,
                  "sec3": 0, "sec4": 0, "HSsec": 0},
     "toolkit": "robtk on OpenGL (in software under Xvfb)", "knob": (681, 415), "node": (455, 128),
     "graph": (30, 40, 752, 180)},
]


def sorvel(width, label=None, lv2_folder=None):
    """Sorvel's editor at a window width: positions from its design layout (440 x 560, scaled). With
    lv2_folder, the build of Sorvel found there instead of the one LV2_PATH names."""
    s = width / 440.0
    plot_x, plot_y, plot_w, plot_h = 29.0, 95.0, 382.0, 164.0  # the graph's plot area
    node_x = plot_x + plot_w * math.log(1000 / 20.0) / math.log(1000.0)
    node_y = plot_y + plot_h * (18.0 - 20.0 * math.log10(1.4)) / 48.0
    return {"name": f"Sorvel at {width} px" + (f" ({label})" if label else ""), "title": "Sorvel", "lv2_folder": lv2_folder, "uri": "https://quillane.audio/plugins/sorvel/2",
            "controls": {"cutoff": 1000, "resonance": 1.4}, "toolkit": "JUCE (software renderer)", "width": width,
            "scale": s, "knob": (124 * s, 334 * s), "node": (node_x * s, node_y * s),
            "graph": (28 * s, 94 * s, 384 * s, 166 * s)}


EDITORS = [sorvel(440), sorvel(880)] + PEERS


def cpu_seconds(pid):
    """User plus system time of a process, all its threads (from Linux's /proc)."""
    if not LINUX:
        raise OSError("a process's CPU time is read from /proc, which only Linux has")
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class FrameCounter:
    """Counts the frames a window receives: each time its contents go from unchanged to changed (a
    damage report), the damage is taken away again. On a connection of its own, in a thread."""

    def __init__(self, window_id):
        self.d = display.Display()
        self.count = 0
        self.d.damage_query_version()  # the protocol's handshake, before any other request
        self.event_type = self.d.query_extension(damage.extname).first_event + damage.DamageNotifyCode
        self.damage = self.d.create_resource_object("window", window_id).damage_create(damage.DamageReportNonEmpty)
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            while self.d.pending_events():
                if self.d.next_event().type == self.event_type:
                    self.count += 1
                    self.d.damage_subtract(self.damage, X.NONE, X.NONE)
            self.d.flush()
            time.sleep(0.002)

    def close(self):
        self.running = False
        self.thread.join()
        self.d.close()


class Pointer:
    """The real pointer, through XTEST."""

    def __init__(self, d):
        self.d = d

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(round(x)), y=int(round(y)))
        self.d.sync()

    def button(self, down):
        xtest.fake_input(self.d, X.ButtonPress if down else X.ButtonRelease, 1)
        self.d.sync()


class Session:
    """One editor open in jalv.gtk."""

    def __init__(self, args, editor, d, env):
        self.editor, self.d = editor, d
        if editor.get("lv2_folder"):
            env = {**env, "LV2_PATH": editor["lv2_folder"] + ":/usr/lib/lv2"}
        command = [args.jalv, "-n", "bench", *[a for k, v in editor["controls"].items() for a in ("-c", f"{k}={v}")], editor["uri"]]
        self.log = tempfile.TemporaryFile()
        self.jalv = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = self._find_window(editor["title"])
        if "width" in editor:
            # The host resizes the window; the editor follows with its proportions (440 x 560, and
            # the host's menu bar above it).
            bar = self._menu_bar_height()
            self.window.configure(width=editor["width"], height=round(editor["width"] * 560 / 440) + bar)
            d.sync()
        time.sleep(args.settle)
        self.origin = self._origin()
        if "width" in editor:
            bar = self._menu_bar_height()
            self.origin = (self.origin[0], self.origin[1] + bar)
        geometry = self.window.get_geometry()
        self.size = (geometry.width, geometry.height)

    def _find_window(self, title, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.jalv.poll() is not None:
                self.log.seek(0)
                sys.exit(f"jalv ended before showing {title}:\n{self.log.read().decode(errors='replace')}")
            for w in self.d.screen().root.query_tree().children:
                try:
                    if w.get_wm_name() == title and w.get_attributes().map_state == X.IsViewable:
                        return w
                except Exception:  # a window going away while we look
                    continue
            time.sleep(0.2)
        sys.exit(f"no window named {title} appeared")

    def _menu_bar_height(self):
        """Where the embedded editor starts below the host's menu bar: the y of its window."""
        def deepest_y(w, y):
            children = w.query_tree().children
            if not children:
                return y
            c = max(children, key=lambda c: c.get_geometry().width * c.get_geometry().height)
            return deepest_y(c, y + c.get_geometry().y)
        return deepest_y(self.window, 0)

    def _origin(self):
        t = self.window.translate_coords(self.d.screen().root, 0, 0)
        return -t.x, -t.y

    def at(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def picture(self):
        w, h = self.size
        t = self._origin()
        return self.d.screen().root.get_image(t[0], t[1], w, h, X.ZPixmap, 0xFFFFFFFF).data

    def save(self, path):
        t = self._origin()
        subprocess.run(["import", "-window", "root", "-crop", f"{self.size[0]}x{self.size[1]}+{t[0]}+{t[1]}", path],
                       check=False, env=os.environ)

    def close(self):
        self.jalv.terminate()
        try:
            self.jalv.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.jalv.kill()
            self.jalv.wait()
        self.log.close()


def measure(session, activity, seconds, xvfb_pid, pointer, profile=None):
    """One activity for `seconds`: CPU of host plus X server as a share of one core, and frames per second.
    With `profile` (a file name), perf samples the host and the X server meanwhile, with call graphs."""
    e = session.editor
    gx, gy, gw, gh = e["graph"]
    centre = (gx + gw * 0.5, gy + gh * 0.45)
    if activity == "idle":
        pointer.move(1910, 1190)  # away from every window
    elif activity == "knob":
        pointer.move(*session.at(e["knob"]))
        time.sleep(0.3)
        pointer.button(True)
    else:
        pointer.move(*session.at(e["node"]))
        time.sleep(0.3)
        pointer.button(True)
    time.sleep(0.2)

    frames = FrameCounter(session.window.id)
    perf = None
    if profile:
        perf = subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", "2000", "--call-graph", "dwarf,16384",
                                 "-p", f"{session.jalv.pid},{xvfb_pid}", "-o", profile],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    start_wall = time.monotonic()
    start_cpu = cpu_seconds(session.jalv.pid) + cpu_seconds(xvfb_pid)
    steps = int(seconds * EVENTS_PER_SECOND)
    for i in range(steps):
        angle = i / 66.0 * 2.0 * math.pi  # one turn in 1.1 s: the value changes at every event
        if activity == "knob":
            x, y = e["knob"]
            pointer.move(*session.at((x, y - 40.0 * math.sin(angle))))
        elif activity == "node":
            pointer.move(*session.at((centre[0] + 0.35 * gw * math.cos(angle), centre[1] + 0.25 * gh * math.sin(angle))))
        next_time = start_wall + (i + 1) / EVENTS_PER_SECOND
        time.sleep(max(0.0, next_time - time.monotonic()))
    wall = time.monotonic() - start_wall
    cpu = cpu_seconds(session.jalv.pid) + cpu_seconds(xvfb_pid) - start_cpu
    counted = frames.count
    frames.close()
    if perf:
        perf.send_signal(signal.SIGINT)
        perf.wait()
    if activity != "idle":
        pointer.button(False)
        time.sleep(0.3)
    return 100.0 * cpu / wall, counted / wall


# Where a drag's time goes, by the first of these a sample's stack holds (leaf to root), for --profile.
PLACES = [
    ("graph: drawing", ("ResponseDisplay::paint", "ResponsePicture::paint")),
    ("knobs: drawing", ("Knob::paint",)),
    ("readouts, faders, panel: drawing", ("Label::paint", "Fader::paint", "Content::paint", "LowPassFilterGUI::paint")),
    ("window: clearing and handing over the picture", ("performAnyPendingRepaintsNow",)),
    ("graph: what a change repaints", ("ResponseDisplay::showChanges",)),
    ("mouse and parameters (events, sliders, host gestures)", ("handleMouseEvent", "Slider::Pimpl", "AudioProcessorValueTreeState")),
    ("frame clock (the glide, handing the frame's repaints over)", ("vBlankManager", "onVerticalBlank")),
    ("host (jalv: UI idle, port writes, its toolkit)", ("jalv_", "gtk_main", "g_main", "__libc_start_call_main")),
    ("plug-in's message loop: X events, timers, waiting", ("MessageThread",)),
]


def where_time_goes(profile, cpu, fps):
    """Milliseconds per frame for each place in PLACES, from a perf recording: each place's share of
    the samples times the CPU time per frame measured without perf."""
    out = subprocess.run(["perf", "script", "-i", profile, "-F", "comm,ip,sym"], capture_output=True, text=True).stdout
    counts, total, stack, comm = {}, 0, [], None

    def take():
        nonlocal total
        if comm is None:
            return
        total += 1
        if comm.startswith("Xvfb"):
            place = "X server"
        else:
            place = next((name for name, marks in PLACES if any(m in f for f in stack for m in marks)), "the rest (kernel, libraries, threads)")
        counts[place] = counts.get(place, 0) + 1

    for line in out.splitlines():
        if not line.strip():
            take()
            stack, comm = [], None
        elif line[0] != "\t":  # a sample's process (padded with spaces), then its stack, a frame a line
            comm = line.split()[0]
        else:
            stack.append(line.strip())
    take()
    per_frame = cpu / 100.0 * 1000.0 / max(fps, 1.0)
    return [(name, per_frame * n / total) for name, n in sorted(counts.items(), key=lambda kv: -kv[1])], per_frame


def start_servers(work):
    """A private X server and JACK server; returns (xvfb, jack, env)."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1200x24", "-noreset", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    env = {**os.environ, "DISPLAY": f":{number.decode().strip()}", "HOME": work, "JACK_DEFAULT_SERVER": f"sorvel-editors-{os.getpid()}",
           "XDG_RUNTIME_DIR": work, "NO_AT_BRIDGE": "1"}
    jack = subprocess.Popen(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", "48000", "-p", "512"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2.0)
    if jack.poll() is not None:
        sys.exit("jackd did not start")
    return xvfb, jack, env


def ratio(value, reference):
    return f"{value / reference:.2f}" if reference > 0 else "-"


def main():
    if not LINUX:
        sys.exit("editor_load.py runs on Linux only: it reads /proc and drives Xvfb and JACK")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jalv", required=True, help="jalv built with GTK 2 (jalv.gtk)")
    parser.add_argument("--seconds", type=float, default=20.0, help="length of each measurement")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=4.0, help="seconds between opening an editor and measuring")
    parser.add_argument("--only", nargs="*", help="editors to run (names as printed)")
    parser.add_argument("--shots", help="a folder for screenshots before and after each drag")
    parser.add_argument("--profile", help="a folder for perf recordings of each drag in the first round (perf report -i ...)")
    parser.add_argument("--compare-with", help="LABEL=FOLDER: another build of Sorvel (FOLDER holds its Sorvel.lv2) in the same rounds")
    args = parser.parse_args()

    everyone = list(EDITORS)
    if args.compare_with:
        label, _, folder = args.compare_with.partition("=")
        if not os.path.isdir(os.path.join(folder, "Sorvel.lv2")):
            sys.exit(f"no Sorvel.lv2 in {folder}")
        everyone[2:2] = [sorvel(440, label, os.path.abspath(folder)), sorvel(880, label, os.path.abspath(folder))]
    editors = [e for e in everyone if not args.only or e["name"] in args.only]
    # The node first: a knob turn can move the node away from where the editor opened it.
    activities = ["idle", "node", "knob"]
    results = {(e["name"], a): [] for e in editors for a in activities}
    profiles = {}
    sizes, moved = {}, {}
    work = tempfile.mkdtemp(prefix="sorvel-editors-")
    xvfb, jack, env = start_servers(work)
    os.environ.update(env)
    try:
        d = display.Display()
        pointer = Pointer(d)
        # Each editor opened once before measuring: what a first start does (LSP shows a notice of
        # its version, and remembers it was shown; font caches are filled) is not measured.
        for editor in editors:
            Session(args, editor, d, env).close()
        for round_index in range(args.rounds):
            for editor in editors:
                session = Session(args, editor, d, env)
                try:
                    sizes[editor["name"]] = session.size
                    for activity in activities:
                        before = session.picture()
                        profile = None
                        if args.profile and round_index == 0 and activity != "idle":
                            profile = os.path.join(args.profile, f"{editor['name']}-{activity}.data".replace(" ", "-"))
                        cpu, fps = measure(session, activity, args.seconds, xvfb.pid, pointer, profile)
                        if profile:
                            profiles[(editor["name"], activity)] = profile
                        if activity != "idle":
                            moved[(editor["name"], activity)] = moved.get((editor["name"], activity), False) or session.picture() != before
                            if args.shots and round_index == 0:
                                session.save(os.path.join(args.shots, f"{editor['name']} after {activity}.png".replace(" ", "-")))
                        results[(editor["name"], activity)].append((cpu, fps))
                        print(f"round {round_index + 1}: {editor['name']:<24} {activity:<5} {cpu:6.1f} % of a core, {fps:5.1f} frames/s",
                              file=sys.stderr, flush=True)
                finally:
                    session.close()
                time.sleep(1.0)
    finally:
        jack.terminate()
        xvfb.terminate()
        jack.wait()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    def median(name, activity, which=0):
        return statistics.median(r[which] for r in results[(name, activity)])

    print(f"Editors at rest and dragged by a real pointer at {EVENTS_PER_SECOND} events/s, host (jalv.gtk) plus X server (Xvfb), "
          f"% of one core; median of {args.rounds} interleaved rounds of {args.seconds:.0f} s")
    header = ("editor", "window", "drawn with", "idle", "node", "knob", "node-idle", "knob-idle", "frames/s node", "frames/s knob")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    rows = {}
    for e in editors:
        n = e["name"]
        idle, node, knob = (median(n, a) for a in activities)
        rows[n] = (idle, node, knob, node - idle, knob - idle)
        flags = "".join(f" ({a}: nothing moved!)" for a in ("node", "knob") if not moved.get((n, a), True))
        w, h = sizes[n]
        print(f"| {n}{flags} | {w}x{h} | {e['toolkit']} | {idle:.1f} | {node:.1f} | {knob:.1f} | {node - idle:.1f} | {knob - idle:.1f} | "
              f"{median(n, 'node', 1):.0f} | {median(n, 'knob', 1):.0f} |")
    for (name, activity), profile in profiles.items():
        # The time per frame is the rounds' median; the round perf records includes perf's own work.
        places, per_frame = where_time_goes(profile, median(name, activity), median(name, activity, 1))
        print()
        print(f"Where a frame's {per_frame:.2f} ms go: {name}, dragging the {activity} (perf, host and X server)")
        print("| place | ms per frame |")
        print("|---|---|")
        for place, ms in places:
            print(f"| {place} | {ms:.3f} |")
    reference = rows.get("Sorvel at 440 px")
    if reference:
        print()
        print("Each figure over Sorvel's at 440 px (above 1: the editor costs more than Sorvel's)")
        print("| editor | idle | node | knob | node-idle | knob-idle |")
        print("|---|---|---|---|---|---|")
        for n, row in rows.items():
            print(f"| {n} | " + " | ".join(ratio(v, r) for v, r in zip(row, reference)) + " |")


if __name__ == "__main__":
    main()
