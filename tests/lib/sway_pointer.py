#!/usr/bin/python3
"""A pointer for a test script under sway, for the whole run: sway's seat has none without an
input device, and its own cursor commands then reach no client.

Answers the helpers' "pointer X Y" and "click" requests (desktop_session.py) through wlroots'
virtual pointer protocol, spoken on the Wayland socket itself. The pointer stays while the helper
runs, so that clients keep theirs. Arguments: the width and height of the desktop, to which
absolute positions are counted.
"""

import sys

import desktop_session
from wayland_wire import Wayland

MANAGER = "zwlr_virtual_pointer_manager_v1"
# Requests by their numbers in the protocol (wlr-virtual-pointer-unstable-v1): the manager's
# create_virtual_pointer; the pointer's motion_absolute, button and frame.
CREATE_VIRTUAL_POINTER = 0
MOTION_ABSOLUTE, BUTTON, FRAME = 1, 2, 4
BTN_LEFT = 0x110


class SwayPointer:
    def __init__(self, width, height):
        self.extent = (width, height)
        self.wayland = Wayland()
        manager = self.wayland.bind(MANAGER, 1)
        self.pointer_id = self.wayland.new_id()
        # No seat: the compositor's default.
        self.wayland.send(manager, CREATE_VIRTUAL_POINTER, Wayland.uint(0),
                          Wayland.uint(self.pointer_id))
        self.wayland.roundtrip()

    def send(self, opcode, *values):
        self.wayland.send(self.pointer_id, opcode, *(Wayland.uint(v) for v in values))

    def pointer(self, x, y):
        self.send(MOTION_ABSOLUTE, 0, x, y, *self.extent)
        self.send(FRAME)
        self.wayland.roundtrip()

    def button(self, down):
        self.send(BUTTON, 0, BTN_LEFT, int(down))
        self.send(FRAME)
        self.wayland.roundtrip()

    def click(self):
        self.button(True)
        self.button(False)


def main():
    pointer = SwayPointer(int(sys.argv[1]), int(sys.argv[2]))
    desktop_session.serve(pointer, {
        "press": lambda args: pointer.button(True),
        "release": lambda args: pointer.button(False),
    })


if __name__ == "__main__":
    main()
