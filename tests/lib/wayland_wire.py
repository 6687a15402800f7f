"""A Wayland client of the fewest requests, spoken on the compositor's socket itself, for the
desktops' helpers that use a protocol no packaged Python binding has (KWin's fake input, wlroots'
virtual pointer)."""

import os
import socket
import struct


class Wayland:
    """A Wayland client of the fewest requests: the registry, a bind and a round trip."""

    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.received = b""
        self.last_id = 1
        self.globals = {}
        self.registry = self.new_id()
        self.send(1, 1, self.uint(self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    @staticmethod
    def uint(value):
        return struct.pack("<I", value)

    @staticmethod
    def fixed(value):
        return struct.pack("<i", round(value * 256))

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, target, opcode, *args):
        payload = b"".join(args)
        self.socket.sendall(struct.pack("<II", target, (8 + len(payload)) << 16 | opcode) + payload)

    def roundtrip(self):
        """Waits until the compositor has dealt with every request sent before."""
        callback = self.new_id()
        self.send(1, 0, self.uint(callback))  # wl_display.sync
        while True:
            target, opcode, payload = self.event()
            if target == callback:
                return
            if target == 1 and opcode == 0:  # wl_display.error
                length = struct.unpack_from("<I", payload, 8)[0]
                raise RuntimeError("Wayland error: " + payload[12:12 + length - 1].decode())
            if target == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", payload)
                interface = payload[8:8 + length - 1].decode()
                version = struct.unpack_from("<I", payload, 8 + length + (-length % 4))[0]
                self.globals[interface] = (name, version)

    def event(self):
        while len(self.received) < 8 or len(self.received) < self.size():
            data = self.socket.recv(65536)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.received += data
        target, header = struct.unpack_from("<II", self.received)
        size = header >> 16
        payload, self.received = self.received[8:size], self.received[size:]
        return target, header & 0xFFFF, payload

    def size(self):
        return struct.unpack_from("<II", self.received)[1] >> 16

    def bind(self, interface, version):
        if interface not in self.globals:
            raise RuntimeError("the compositor offers no " + interface)
        name, offered = self.globals[interface]
        object_id = self.new_id()
        self.send(self.registry, 0, self.uint(name), self.string(interface),
                  self.uint(min(version, offered)), self.uint(object_id))
        return object_id
