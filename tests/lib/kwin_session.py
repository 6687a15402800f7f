#!/usr/bin/python3
"""Speaks for a test script to a running KWin (kwin_wayland), for the whole run.

Reads one request a line on its standard input and answers as desktop_session.py says, to the
requests every helper takes.

Input goes through KWin's fake input protocol, spoken here on the Wayland socket itself (the
protocol is small, and no Python binding of it is packaged); KWin lets a client use it once it
has said who it is. What KWin knows of the windows comes from a KWin script, which prints it
into KWin's log (the file named by the helper's argument); screenshots from KWin's ScreenShot2 on the session bus.
"""

import json
import os
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

import desktop_session
from wayland_wire import Wayland

FAKE_INPUT_XML = "/usr/share/plasma-wayland-protocols/fake-input.xml"
FAKE_INPUT = "org_kde_kwin_fake_input"

# Linux input event codes of the keys, on the US layout KWin starts with.
KEYCODES = {
    "Escape": 1, "BackSpace": 14, "Tab": 15, "Return": 28, "ctrl": 29, "shift": 42,
    "alt": 56, "space": 57, "F1": 59, "F4": 62, "Home": 102, "Up": 103, "Left": 105,
    "Right": 106, "End": 107, "Down": 108, "Delete": 111, "super": 125,
}
CHARACTERS = {}
for row, first in (("1234567890-=", 2), ("qwertyuiop[]", 16), ("asdfghjkl;'", 30),
                   ("zxcvbnm,./", 44)):
    for offset, char in enumerate(row):
        CHARACTERS[char] = (first + offset, False)
for plain, shifted in zip("1234567890-=[];',./abcdefghijklmnopqrstuvwxyz",
                          "!@#$%^&*()_+{}:\"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
    CHARACTERS[shifted] = (CHARACTERS[plain][0], True)
CHARACTERS[" "] = (KEYCODES["space"], False)
BTN_LEFT = 0x110

WINDOWS_SCRIPT = """
print("MARKER " + JSON.stringify(workspace.clientList().filter(c => c.normalWindow || c.dialog)
    .map(c => {
        const r = c.frameGeometry, p = c.transientFor;
        return [c.internalId.toString(), r.x, r.y, r.width, r.height, c.active,
                c.demandsAttention, p ? p.internalId.toString() : "0", c.caption];
    })));
"""
CLOSE_SCRIPT = """
workspace.clientList().filter(c => c.internalId.toString() == "%s").forEach(c => c.closeWindow());
print("MARKER done");
"""


class KWin:
    def __init__(self, log):
        self.log = log
        self.scripts = 0
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        requests = ElementTree.parse(FAKE_INPUT_XML).find(
            "interface[@name='%s']" % FAKE_INPUT).findall("request")
        self.opcode = {request.get("name"): number for number, request in enumerate(requests)}
        self.wayland = Wayland()
        self.input = self.wayland.bind(FAKE_INPUT, 4)
        self.request("authenticate", Wayland.string("BMI tests"),
                     Wayland.string("drives the program as a user would"))
        self.wayland.roundtrip()

    def request(self, name, *args):
        self.wayland.send(self.input, self.opcode[name], *args)

    def key(self, name, down):
        if name in KEYCODES:
            self.request("keyboard_key", Wayland.uint(KEYCODES[name]), Wayland.uint(down))
            return
        if name not in CHARACTERS:
            raise RuntimeError("no key for " + repr(name))
        code, shifted = CHARACTERS[name]
        if shifted and down:
            self.key("shift", True)
        self.request("keyboard_key", Wayland.uint(code), Wayland.uint(down))
        if shifted and not down:
            self.key("shift", False)

    def keys(self, args):
        for name, down in desktop_session.wtype_keys(args):
            self.key(name, down)
        self.wayland.roundtrip()

    def pointer(self, x, y):
        self.request("pointer_motion_absolute", Wayland.fixed(x), Wayland.fixed(y))
        self.wayland.roundtrip()

    def click(self):
        for state in (1, 0):
            self.request("button", Wayland.uint(BTN_LEFT), Wayland.uint(state))
        self.wayland.roundtrip()

    def call(self, path, interface, method, args, reply, fds=None):
        result, _ = self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", path, interface, method, args, GLib.VariantType(reply),
            Gio.DBusCallFlags.NONE, 10000, fds, None)
        return result.unpack()

    def script(self, text):
        """Runs a KWin script of TEXT and returns what it printed."""
        self.scripts += 1
        marker = "bmi-script-%d-%d" % (os.getpid(), self.scripts)
        scripting = ("/Scripting", "org.kde.kwin.Scripting")
        with tempfile.NamedTemporaryFile("w", suffix=".js") as file:
            file.write(text.replace("MARKER", marker))
            file.flush()
            self.call(*scripting, "loadScript", GLib.Variant("(ss)", (file.name, marker)), "(i)")
            # KWin runs the script after it has answered: unloaded before, it would not run.
            try:
                self.call(*scripting, "start", None, "()")
                return self.printed(marker)
            finally:
                self.call(*scripting, "unloadScript", GLib.Variant("(s)", (marker,)), "(b)")

    def printed(self, marker):
        """What the script MARKER printed into KWin's log, waiting for it up to 10 seconds."""
        prefix = "js: %s " % marker
        deadline = time.monotonic() + 10
        while True:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                for line in log:
                    if line.startswith(prefix):
                        return line[len(prefix):]
            if time.monotonic() > deadline:
                raise RuntimeError("KWin's script %s printed nothing" % marker)
            time.sleep(0.05)

    def windows(self):
        printed = self.script(WINDOWS_SCRIPT)
        return [" ".join(str(v) for v in w) for w in json.loads(printed)]

    def close(self, window):
        self.script(CLOSE_SCRIPT % window.replace('"', ""))

    def shot(self, file):
        reader, writer = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(writer)
        os.close(writer)
        with os.fdopen(reader, "rb") as pipe:
            (meta,) = self.call("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                                "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, 0)),
                                "(a{sv})", fds)
            width, height, stride = meta["width"], meta["height"], meta["stride"]
            # The list keeps a copy of the pipe's end open: read the picture's size, not to
            # the end.
            data = pipe.read(stride * height)
        if len(data) < stride * height:
            raise RuntimeError("KWin's screenshot ended early")
        # QImage's 32-bit formats: blue, green, red and alpha bytes on a little-endian machine.
        rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
        subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                        "bgra:-", "-alpha", "off", file], input=rows, check=True)


def main():
    desktop_session.serve(KWin(sys.argv[1]))

if __name__ == "__main__":
    main()
