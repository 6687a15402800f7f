"""What the desktops' helpers (gnome_session.py, kwin_session.py, sway_pointer.py) share: how a
test script talks to them, and keys as wtype takes them.

A helper reads one request a line on its standard input and answers each with lines ending in a
line holding a single ".". The first line of an answer is "ok" or "error: WHY"; the lines
between are what the request gives. A helper takes these, as far as its desktop serves them:

  keys ARG...      keys as wtype takes them (see wtype_keys)
  pointer X Y      the pointer to X,Y of the desktop
  click            the left button pressed and let go where the pointer is
  windows          a line a window: ID X Y W H FOCUSED URGENT PARENT TITLE, where X Y W H is
                   the frame the compositor keeps, FOCUSED and URGENT are True or False, PARENT
                   is the ID of the window it is transient for or 0
  close ID         the compositor closes window ID, as its close button would
  shot FILE        the desktop saved to FILE as PNG
"""

import sys

from gi.repository import GLib


def wtype_keys(args):
    """Yields (KEY, DOWN) for wtype's arguments: TEXT typed a character at a time, -k KEY pressed
    and released, -M KEY held down, -m KEY let go (KEY by its X name: Return, Tab, shift, ...).
    """
    i = 0
    while i < len(args):
        if args[i] in ("-k", "-M", "-m") and i + 1 < len(args):
            option, name = args[i], args[i + 1]
            if option in ("-k", "-M"):
                yield name, True
            if option in ("-k", "-m"):
                yield name, False
            i += 2
            continue
        for char in args[i]:
            yield char, True
            yield char, False
        i += 1


def serve(desktop, more=None, whole=()):
    """Answers requests until standard input ends, those above by DESKTOP's methods of their
    names. MORE maps a helper's own requests to a function of the words after the request's
    name, which returns the lines of the answer, or None for none; the requests named in WHOLE
    are given what follows the name as one word."""
    requests = {
        "keys": lambda args: desktop.keys(args),
        "pointer": lambda args: desktop.pointer(int(args[0]), int(args[1])),
        "click": lambda args: desktop.click(),
        "windows": lambda args: desktop.windows(),
        "close": lambda args: desktop.close(args[0]),
        "shot": lambda args: desktop.shot(args[0]),
    }
    # Each request is a method of its name; a helper with fewer (sway_pointer.py) refuses the rest.
    handlers = {name: answer for name, answer in requests.items() if hasattr(desktop, name)}
    handlers.update(more or {})
    for line in sys.stdin:
        words = line.split(None, 1)
        if not words:
            continue
        command, rest = words[0], words[1].strip() if len(words) > 1 else ""
        try:
            if command not in handlers:
                raise RuntimeError("no request " + command)
            lines = handlers[command]([rest] if command in whole else rest.split()) or []
            print("ok", *lines, sep="\n")
        except (RuntimeError, OSError, GLib.Error, IndexError, KeyError, ValueError) as error:
            print("error:", str(error).replace("\n", " "))
        print(".", flush=True)
