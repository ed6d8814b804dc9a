"""A keyboard-only session through Sorvel's editor, and the settings it must leave.

SESSION lists the keys as xdotool names them, from an editor at its defaults holding the focus
itself: Tab to each control in turn, arrows with and without Shift, Page Up and Page Down, Home,
End, Delete, a readout's text field (Enter, typing, Enter; and Escape), Shift-Tab back, a key held
for its auto-repeat, and Tab round from the last control to the first. Every control's keys leave a
trace in the end: where a key sets a value outright (Home, End, Delete), keys that step from it follow.

What each key does is worked out here from the editor's key table (docs/keyboard.md) and the
parameters' grids, independently of the plug-in's code: a step is taken in the units the figure is
shown in (semitones, Q, percent, decibels), snapped to the parameter's grid as the parameter keeps
its values (start + k * interval, in double precision, then to single), and where it snaps back onto
the value it left, the value moves one interval towards the key; nothing goes past an end.
"""
import math
import struct


def f32(x):
    """x in single precision, as the parameters hold their values."""
    return struct.unpack("f", struct.pack("f", x))[0]


class Parameter:
    def __init__(self, id, start, end, interval, default, figure, value_of, arrow, fine, page):
        self.id, self.start, self.end, self.interval = id, f32(start), f32(end), f32(interval)
        self.default = f32(default)
        self.figure, self.value_of = figure, value_of
        self.steps = {"arrow": arrow, "fine": fine, "page": page}
        self.value = self.default

    def snap(self, v):
        v = f32(v)
        k = math.floor((v - self.start) / self.interval + 0.5)
        snapped = f32(self.start + self.interval * k)
        if not snapped > self.start:
            return self.start
        return self.end if snapped >= self.end else snapped

    def set(self, v):
        self.value = self.snap(v)

    def rises(self):
        return self.figure(self.end) >= self.figure(self.start)

    def lowest(self):
        return self.start if self.rises() else self.end

    def highest(self):
        return self.end if self.rises() else self.start

    def step(self, size, up):
        before = self.value
        self.set(self.value_of(self.figure(before) + (self.steps[size] if up else -self.steps[size])))
        if self.value == before:  # snapped back: one interval towards the key
            self.set(before + (self.interval if up == self.rises() else -self.interval))


def db(gain):
    return 20.0 * math.log10(gain) if gain > 0.0 else -math.inf


def parameters():
    return {
        "cutoff": Parameter("cutoff", 20.0, 20000.0, 1.0, 1000.0, lambda hz: 12.0 * math.log2(hz),
                            lambda st: 2.0 ** (st / 12.0), 1.0, 0.1, 12.0),
        "resonance": Parameter("resonance", 0.1, 0.99, 0.01, 0.5, lambda d: 0.5 / d,
                               lambda q: 0.5 / max(q, 1e-6), 0.1, 0.0, 1.0),
        "wetDry": Parameter("wetDry", 0.0, 1.0, 0.01, 1.0, lambda v: 100.0 * v, lambda p: p / 100.0, 1.0, 1.0, 10.0),
        "output": Parameter("output", 0.0, 1.0, 0.01, 0.5, db, lambda d: 10.0 ** (d / 20.0), 0.5, 0.1, 6.0),
    }


# The focus order: the graph's node, then each control and its readout.
STOPS = ["node", "cutoff", "cutoff readout", "resonance", "resonance readout", "wetDry", "wetDry readout",
         "output", "output readout"]

# Typed into a readout's field: the parameter's own parse of these (Hz, Q, percent, dB).
TYPED = {"cutoff": float, "resonance": lambda t: 0.5 / max(float(t), 0.01), "wetDry": lambda t: float(t) / 100.0,
         "output": lambda t: 10.0 ** (float(t) / 20.0)}

SESSION = [
    "Tab",                                                       # the node
    "End", "Up", "Delete",                                       # both back to their defaults
    "Left", "Left", "shift+Left", "Up", "Up", "shift+Down", "Page_Up",
    "Tab", "shift+Up", "Up", "Page_Down",                        # the cutoff knob
    "Tab", "Return", "type:abc", "Escape",                       # its readout: left as it was
    "Tab", "shift+Down", "Down", "Home", "Up", "shift+Up",       # the resonance knob
    "Tab",
    "Tab", "Home", "BackSpace", "Down", "shift+Down", "Page_Down",  # the mix fader
    "Tab", "Return", "type:40", "Return", "shift+Tab", "Up",    # its readout, then back to the fader
    "Tab", "Tab", "End", "Down", "shift+Down", "Page_Down",      # the output fader
    "hold:Left",                                                 # held: its auto-repeat
    "Tab", "Tab", "Right", "shift+Up",                          # round to the node again
]


def _press(params, stop, key):
    if stop == "node":
        across = key.split("+")[-1] in ("Left", "Right", "Home", "End")
        if key in ("Delete", "BackSpace"):
            for p in ("cutoff", "resonance"):
                params[p].set(params[p].default)
            return
        _press(params, "cutoff" if across else "resonance", key)
        return
    p = params[stop]
    fine = key.startswith("shift+")
    name = key.split("+")[-1]
    if name in ("Up", "Right", "Down", "Left"):
        p.step("fine" if fine else "arrow", name in ("Up", "Right"))
    elif name in ("Page_Up", "Page_Down"):
        p.step("page", name == "Page_Up")
    elif name == "Home":
        p.set(p.lowest())
    elif name == "End":
        p.set(p.highest())
    elif name in ("Delete", "BackSpace"):
        p.set(p.default)
    else:
        raise ValueError(f"no such key in the session: {key}")


def outcome(session, repeats):
    """The plug-in's values (parameter IDs to plain values) after the session, a held key having
    pressed its key `repeats` times."""
    params = parameters()
    focus = None  # the editor itself
    typing = None
    for key in session:
        if key in ("Tab", "shift+Tab"):
            forwards = key == "Tab"
            focus = (0 if forwards else len(STOPS) - 1) if focus is None else (focus + (1 if forwards else -1)) % len(STOPS)
            continue
        stop = STOPS[focus]
        if stop.endswith(" readout"):
            target = stop.split()[0]
            if key == "Return" and typing is None:
                typing = ""
            elif key.startswith("type:"):
                typing = key[5:]
            elif key == "Return":
                if any(c.isdigit() for c in typing):
                    params[target].set(TYPED[target](typing))
                typing = None
            elif key == "Escape":
                typing = None
            continue
        if key.startswith("hold:"):
            for _ in range(repeats):
                _press(params, stop, key[5:])
        else:
            _press(params, stop, key)
    return {id: p.value for id, p in params.items()}


def possible_outcomes(session=SESSION):
    """Every outcome the session can have: a held key repeats as often as the system's auto-repeat
    makes it in the time held (at least twice is asked of it)."""
    return [outcome(session, n) for n in range(2, 80)]


def in_port_units(values):
    """The values as LV2's control ports carry them: Hz, Q, percent, dB (the floor, -60, for silence)."""
    return {"cutoff": values["cutoff"], "resonance": f32(0.5 / values["resonance"]), "wetDry": f32(values["wetDry"] * 100.0),
            "output": -60.0 if values["output"] < 0.001 else f32(20.0 * math.log10(values["output"]))}


def matches(observed, expected, relative=1e-5):
    return all(abs(observed[k] - v) <= relative * max(1.0, abs(v)) for k, v in expected.items())


def verdict(observed, candidates, what):
    """Prints whether the observed values are one of the session's outcomes; the exit code."""
    if any(matches(observed, c) for c in candidates):
        print(f"PASS {what}")
        return 0
    print(f"FAIL {what}: none of the session's outcomes; the nearest:")
    print("    ", min(candidates, key=lambda c: sum(abs(observed[k] - v) for k, v in c.items())))
    return 1
