#!/usr/bin/python3
"""Speaks for a test script to a running gnome-shell over its session bus, for the whole run.

Reads one request a line on its standard input and answers as desktop_session.py says; besides
the requests every helper takes (where X,Y are of the stage, and the pointer gets there from the
top left corner in small steps):

  begin            the remote desktop session starts: the seat gets its keyboard and pointer
  scale S          the monitor at the scale mutter offers for its mode nearest to S, for as long
                   as the shell runs; answers with that scale
  eval JS          what gnome-shell's JavaScript JS gives, as one line of JSON

Input goes through mutter's remote desktop interface, one session for the whole run: mutter
ends a session when the bus connection that made it goes, so a session per command would not do.
"""

import json

from gi.repository import Gio, GLib

import desktop_session

KEYSYMS = {
    "Return": 0xFF0D, "Tab": 0xFF09, "Escape": 0xFF1B, "BackSpace": 0xFF08,
    "Delete": 0xFFFF, "Home": 0xFF50, "End": 0xFF57, "space": 0x20,
    "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54,
    "shift": 0xFFE1, "ctrl": 0xFFE3, "alt": 0xFFE9, "super": 0xFFEB,
    "F1": 0xFFBE, "F4": 0xFFC1,
}
BTN_LEFT = 0x110

WINDOWS_JS = """
JSON.stringify(global.get_window_actors().map(a => a.meta_window)
    .filter(w => !w.is_override_redirect())
    .map(w => {
        const r = w.get_frame_rect(), p = w.get_transient_for();
        return [w.get_id(), r.x, r.y, r.width, r.height, w.has_focus(),
                w.urgent || w.demands_attention, p ? p.get_id() : 0, w.get_title() || ""];
    }))
"""


class Shell:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.session = None

    def call(self, name, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def eval(self, script):
        ok, result = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                               GLib.Variant("(s)", (script,)), "(bs)").unpack()
        if not ok:
            raise RuntimeError(result)
        return result

    def begin(self):
        if self.session is not None:
            return
        path = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                         "org.gnome.Mutter.RemoteDesktop", "CreateSession", None,
                         "(o)").unpack()[0]
        self.session = path
        self.remote("Start")
        # The first key of a new session was seen to be lost: one that changes nothing.
        self.keysym(KEYSYMS["shift"], True)
        self.keysym(KEYSYMS["shift"], False)

    def remote(self, method, signature=None, *args):
        self.begin()
        self.call("org.gnome.Mutter.RemoteDesktop", self.session,
                  "org.gnome.Mutter.RemoteDesktop.Session", method,
                  GLib.Variant(signature, args) if signature else None)

    def keysym(self, keysym, down):
        self.remote("NotifyKeyboardKeysym", "(ub)", keysym, down)

    def keys(self, args):
        for name, down in desktop_session.wtype_keys(args):
            if name in KEYSYMS:
                self.keysym(KEYSYMS[name], down)
            elif len(name) == 1:
                # Latin-1 keysyms are the characters' own numbers; mutter adds the shift.
                self.keysym(ord(name), down)
            else:
                raise RuntimeError("no key " + name)

    def pointer(self, x, y):
        # Relative motion needs no screen cast; from the corner it reaches an absolute place.
        self.remote("NotifyPointerMotionRelative", "(dd)", -100000.0, -100000.0)
        while x > 0 or y > 0:
            dx, dy = min(x, 50), min(y, 50)
            self.remote("NotifyPointerMotionRelative", "(dd)", float(dx), float(dy))
            x, y = x - dx, y - dy

    def click(self):
        self.remote("NotifyPointerButton", "(ib)", BTN_LEFT, True)
        self.remote("NotifyPointerButton", "(ib)", BTN_LEFT, False)

    def windows(self):
        return [" ".join(str(v) for v in w) for w in json.loads(json.loads(self.eval(WINDOWS_JS)))]

    def close(self, window):
        self.eval("global.get_window_actors().map(a => a.meta_window)"
                  ".filter(w => w.get_id() == %d).forEach(w => w.delete(global.get_current_time()))"
                  % int(window))

    def scale(self, wanted):
        display = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                   "org.gnome.Mutter.DisplayConfig")
        serial, monitors, _, _ = self.call(
            *display, "GetCurrentState", None,
            "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})").unpack()
        (connector, _, _, _), modes, _ = monitors[0]
        mode = next(m for m in modes if m[6].get("is-current"))
        scale = min(mode[5], key=lambda offered: abs(offered - wanted))
        # Method 1: for this session of the shell only.
        self.call(*display, "ApplyMonitorsConfig",
                  GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
                               (serial, 1, [(0, 0, scale, 0, True, [(connector, mode[0], {})])],
                                {})))
        return scale

    def shot(self, file):
        ok, _ = self.call("org.gnome.Shell", "/org/gnome/Shell/Screenshot",
                          "org.gnome.Shell.Screenshot", "Screenshot",
                          GLib.Variant("(bbs)", (False, False, file)), "(bs)").unpack()
        if not ok:
            raise RuntimeError("no screenshot")


def main():
    shell = Shell()

    def scale(args):
        scale = shell.scale(float(args[0]))
        # As the shell's JavaScript writes a number: 2, not 2.0.
        return [repr(int(scale) if scale.is_integer() else scale)]

    desktop_session.serve(shell, {
        "begin": lambda args: shell.begin(),
        "scale": scale,
        "eval": lambda args: [shell.eval(args[0])],
    }, whole=("eval",))

if __name__ == "__main__":
    main()
