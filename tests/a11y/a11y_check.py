#!/usr/bin/python3
"""Looks at the running calculator the way a screen reader does, over AT-SPI.

Finds the program on the accessibility bus, finds its boxes and buttons by role and name, fills
the boxes, presses the calculate button through its action, reads the BMI and the category from
the displays' names, checks that the result went out as a notification that appears, which a
screen reader reads out, erases it and at last presses the quit button. Prints one line per check and ends with status 1
when any of them failed.

Usage: a11y_check.py LANGUAGE WINDOW   (LANGUAGE: DEU or ENG; WINDOW: the main window's X window,
which is given the focus and typed into with xdotool, or "wayland": the caller has given the
main window the keyboard on a Wayland compositor, and wtype types into it)

Needs Debian's python3-pyatspi, so run it with /usr/bin/python3.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "BMI"
WINDOW_NAME = "Raza ZAZ"
TIMEOUT = 20  # seconds for anything the program has to do

# What each language shows: captions in front of the boxes, buttons, the result caption, and the
# values to enter with the BMI and category they give. The program runs in the C locale, so
# the BMI has a decimal point; the weight box always takes a comma.
TEXTS = {
    "DEU": {
        "boxes": ["Dein Gewicht (kg)", "Deine Größe (cm)", "Dein Alter (Jahre)",
                  "Dein Geschlecht (m/w)"],
        "calculate": "BMI berechnen",
        "erase": "Löschen",
        "quit": "Ende",
        "buttons": ["BMI berechnen", "Löschen", "Ende", "Über"],
        "result": "Raza ZAZ beträgt",
        "entries": ["80,0", "180", "30", "m"],
        "weight reads": "80,0",
        "bmi": "24.7",
        "category": "Normalgewicht",
    },
    "ENG": {
        "boxes": ["Your weight (kg)", "Your height (cm)", "Your age (Years)", "Your sex (m/f)"],
        "calculate": "Calculate BMI",
        "erase": "Erase",
        "quit": "Quit",
        "buttons": ["Calculate BMI", "Erase", "Quit", "About"],
        "result": "Your BMI is",
        "entries": ["45", "150", "8", "f"],
        "weight reads": "45,",  # the mask's blanks do not count as text
        "bmi": "20.0",
        "category": "overweight",
    },
}

ENTRY_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)

passed = 0
failed = 0


def check(what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print(f"  ok: {what}")
    else:
        failed += 1
        print(f"  NOT OK: {what}" + (f" ({detail})" if detail else ""))
    return ok


def pump():
    """Delivers the events that have come in from the bus."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, timeout=TIMEOUT):
    """Polls CONDITION, delivering events meanwhile, until it holds or the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.05)


# The library caches names; reading afresh shows what the program says now.
def name_of(acc):
    acc.clearCache()
    return acc.name


def text_of(acc):
    acc.clearCache()
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def descendants(root):
    found = []
    stack = [root]
    while stack:
        acc = stack.pop()
        found.append(acc)
        stack.extend(child for child in acc if child is not None)
    return found


def find_application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP_NAME:
            return app
    return None


def find_window(app):
    for child in app:
        if child is not None and child.name == WINDOW_NAME:
            return child
    return None


def by_role(window, roles):
    return [acc for acc in descendants(window) if acc.getRole() in roles]


def top_edge(acc):
    return acc.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)[1]


def find(window, roles, name):
    for acc in by_role(window, roles):
        if name_of(acc) == name:
            return acc
    return None


def run(*command):
    subprocess.run(command, check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def has_state(acc, state):
    acc.clearCache()
    return acc.getState().contains(state)


def focused(acc):
    return has_state(acc, pyatspi.STATE_FOCUSED)


class XKeyboard:
    """Keys through the X server, into the main window once it has the focus."""

    def __init__(self, window_id):
        self.window_id = int(window_id, 0)

    def focus(self, _window):
        run("xdotool", "windowfocus", str(self.window_id))
        return wait_for(self.has_focus)

    def has_focus(self):
        result = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                                timeout=10, check=False)
        return result.stdout.strip() == str(self.window_id)

    def select_all(self):
        run("xdotool", "key", "ctrl+a")

    def type(self, text):
        run("xdotool", "type", "--delay", "30", text)


class WaylandKeyboard:
    """Keys through the compositor's virtual keyboards, into the window that has the keyboard.
    On Wayland no client may hand the keyboard to a window; the caller has seen the compositor
    give it to the main window, which the program then reports as active."""

    def focus(self, window):
        return wait_for(lambda: has_state(window, pyatspi.STATE_ACTIVE))

    def select_all(self):
        self.wtype("-M", "ctrl", "a", "-m", "ctrl")

    def type(self, text):
        self.wtype(text)

    @staticmethod
    def wtype(*args):
        # A fresh virtual keyboard can lose the first key of a call; a Shift press and release
        # goes first, as in tests/lib/sway.sh.
        run("wtype", "-M", "shift", "-m", "shift", *args)


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = names.index("Press") if "Press" in names else 0
    return action.doAction(index)


class EventLog:
    """Keeps the name changes and appearances the program sends, with the source's name when
    asked right then, as a screen reader would ask (Qt 6.4 sends no new text along)."""

    KINDS = ("object:property-change:accessible-name", "object:state-changed:showing")

    def __init__(self):
        self.events = []
        # Registered first: the program learns of listeners in order, so once a text change
        # arrives, these are known to it as well.
        pyatspi.Registry.registerEventListener(self.record, *self.KINDS)
        self.text_changes = 0
        pyatspi.Registry.registerEventListener(self.count_text, "object:text-changed")

    def record(self, event):
        try:
            said = name_of(event.source)
        except Exception as error:  # the source may be gone already
            said = f"<{type(error).__name__}>"
        self.events.append((event.type, event.source, said))

    def count_text(self, _event):
        self.text_changes += 1

    def has(self, kind, source, said):
        return any(e[0] == kind and e[1] == source and e[2] == said for e in self.events)

    def said(self, kind, source):
        return [e[2] for e in self.events if e[0] == kind and e[1] == source]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in TEXTS:
        sys.exit(__doc__)
    texts = TEXTS[sys.argv[1]]
    keyboard = WaylandKeyboard() if sys.argv[2] == "wayland" else XKeyboard(sys.argv[2])
    log = EventLog()

    app = wait_for(find_application)
    if not check(f'the program "{APP_NAME}" is on the accessibility bus', app is not None):
        return
    window = wait_for(lambda: find_window(app))
    if not check(f'its window "{WINDOW_NAME}" is there', window is not None):
        return
    # Announced as a window with its title when it gets the focus.
    check(f'its window is a frame (is {window.getRoleName()})',
          window.getRole() == pyatspi.ROLE_FRAME)

    # Every box is named after its caption, every button after its text.
    boxes = []
    for caption in texts["boxes"]:
        box = find(window, ENTRY_ROLES, caption)
        check(f'an entry box is named "{caption}"', box is not None,
              "entry names: " + repr([name_of(a) for a in by_role(window, ENTRY_ROLES)]))
        boxes.append(box)
    buttons = {}
    for caption in texts["buttons"]:
        buttons[caption] = find(window, (pyatspi.ROLE_PUSH_BUTTON,), caption)
        check(f'a button is named "{caption}"', buttons[caption] is not None)
    unnamed = [acc for acc in by_role(window, ENTRY_ROLES + (pyatspi.ROLE_PUSH_BUTTON,))
               if not name_of(acc)]
    check("no box or button is without a name", not unnamed, f"{len(unnamed)} without")
    # The BMI display is the label inside the panel, the only one not directly in the window.
    panelled = [acc for acc in by_role(window, (pyatspi.ROLE_LABEL,)) if acc.parent != window]
    bmi = panelled[0] if len(panelled) == 1 else None
    check("there is one BMI display", bmi is not None, f"{len(panelled)} labels in panels")
    check("the empty BMI display has no name, so nothing is read out",
          bmi is not None and name_of(bmi) == "", bmi and repr(name_of(bmi)))

    # Without names the rest is still worth checking: the boxes lie one below the other.
    if None in boxes:
        boxes = sorted(by_role(window, ENTRY_ROLES), key=top_edge)
    calculate = buttons[texts["calculate"]]
    erase = buttons[texts["erase"]]
    if len(boxes) != 4 or bmi is None or calculate is None or erase is None:
        check("the window has four boxes, a BMI display and both buttons", False)
        return
    weight, height, age, sex = boxes

    # The weight box has an input mask, so it is typed into as a user would: focus it, select
    # everything, type. Leaving it commits the weight.
    check("the main window has the keyboard focus", keyboard.focus(window))
    weight.queryComponent().grabFocus()
    check("the weight box takes the focus", wait_for(lambda: focused(weight)))
    keyboard.select_all()
    keyboard.type(texts["entries"][0])
    check(f'the weight box reads "{texts["weight reads"]}"',
          wait_for(lambda: text_of(weight) == texts["weight reads"]), repr(text_of(weight)))
    height.queryComponent().grabFocus()
    check("the height box takes the focus", wait_for(lambda: focused(height)))

    for box, value in zip((height, age, sex), texts["entries"][1:]):
        box.queryEditableText().setTextContents(value)
        check(f'the box "{name_of(box)}" reads "{value}"',
              wait_for(lambda: text_of(box) == value), repr(text_of(box)))
    check("text changes come through as events", wait_for(lambda: log.text_changes > 0))

    expected_bmi = f'{texts["result"]} {texts["bmi"]}'
    announcement = f'{expected_bmi}, {texts["category"]}'
    check(f'pressing "{texts["calculate"]}" through its action is accepted', press(calculate))
    # Its caption stands beside it; the display says its value alone.
    check(f'the BMI display is named "{texts["bmi"]}"',
          wait_for(lambda: name_of(bmi) == texts["bmi"]), repr(name_of(bmi)))
    category = wait_for(lambda: find(window, (pyatspi.ROLE_LABEL,), texts["category"]))
    check(f'the category display is named "{texts["category"]}"', category is not None,
          "label names: " + repr([name_of(a) for a in by_role(window, (pyatspi.ROLE_LABEL,))]))

    name_changed, appeared = EventLog.KINDS
    check("a name change of the BMI display was sent",
          wait_for(lambda: log.has(name_changed, bmi, texts["bmi"])),
          repr(log.said(name_changed, bmi)))
    if category is not None:
        check("a name change of the category display was sent",
              wait_for(lambda: log.has(name_changed, category, texts["category"])),
              repr(log.said(name_changed, category)))
    notifications = by_role(window, (pyatspi.ROLE_NOTIFICATION,))
    check("the window has one notification", len(notifications) == 1, f"{len(notifications)}")
    check(f'a notification appeared saying "{announcement}"',
          bool(notifications) and wait_for(lambda: log.has(appeared, notifications[0], announcement)),
          repr(notifications and log.said(appeared, notifications[0])))
    check("the focus stayed in the height box", focused(height))

    # Erasing takes the result back out of what is read out.
    check(f'pressing "{texts["erase"]}" through its action is accepted', press(erase))
    check("the BMI display has no name any more",
          wait_for(lambda: name_of(bmi) == ""), repr(name_of(bmi)))
    if category is not None:
        check("the category display has no name any more",
              wait_for(lambda: name_of(category) == ""), repr(name_of(category)))

    # The caller sees whether the program then ends as it should.
    quit_button = buttons[texts["quit"]]
    check(f'pressing "{texts["quit"]}" through its action is accepted',
          quit_button is not None and press(quit_button))


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # a broken bus or program must fail the run, not hide it
        check("talking to the program over AT-SPI", False, f"{type(error).__name__}: {error}")
    print(f"  checks: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
