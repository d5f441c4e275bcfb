#!/usr/bin/python3
"""The accessibility client of the end-to-end tests: reads the program's accessible tree through
pyatspi (the desktop's AT-SPI client library) as a screen reader does.

  atspi_client.py check WINDOW [--expect ROLE:NAME]... [--min-controls N]
      The window (a frame or dialog of the program named WINDOW; "frame" is the main window, "dialog"
      the newest dialog) is shown, it has a name, every control a
      user can act on in it has a role and a non-empty name, and each expected control stands there;
      waits for all of it (bounded), then prints how many controls it read.
  atspi_client.py action WINDOW ROLE:NAME ACTION
      Does the control's action (its name as the bridge gives it, e.g. "Press").
  atspi_client.py choose WINDOW ROLE:NAME
      Presses the control (a page tab, an option) through its action until it is chosen.
  atspi_client.py pages WINDOW
      Presses each page tab of the window through its action in turn and checks the page it shows.
  atspi_client.py keys-to WINDOW ROLE:NAME KEY [MOST]
      Presses KEY (xdotool) until the control has the focus; each press must move the focus.
  atspi_client.py text WINDOW ROLE:NAME
      Prints the control's text (an edit's, the choice of a combo box).
  atspi_client.py focused WINDOW
      Prints the focused control as ROLE:NAME.
  atspi_client.py closed WINDOW
      Waits (bounded) until no such window is shown.
  atspi_client.py dump WINDOW
      Prints the window's tree (role, name, states), indented.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

APP = "orvant-x80-pro"
# Roles a user acts on: each must carry a name.
ACTIONABLE = {
    "push button", "toggle button", "check box", "radio button", "slider", "text", "combo box",
    "list item", "page tab", "menu item", "check menu item", "spin button", "color chooser", "entry",
}
BOUND_SECONDS = 30


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(i)
        if candidate is not None and candidate.name == APP:
            return candidate
    return None


def windows():
    program = app()
    if program is None:
        return []
    # Every answer fresh from the program, as it is now.
    program.set_cache_mask(Atspi.Cache.NONE)
    Atspi.Accessible.clear_cache(program)
    return [program.getChildAtIndex(i) for i in range(program.childCount)]


def find_window(name):
    """The shown window of that name; "frame" is the main window, "dialog" the newest dialog."""
    shown = [w for w in windows() if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]
    if name in ("frame", "dialog"):
        matching = [w for w in shown if w.getRoleName() == name]
        return matching[-1] if matching else None
    return next((w for w in shown if w.name == name), None)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def read(window):
    """(actionable nodes as (role, name) pairs, all nodes as (role, name) pairs)"""
    actionable, everything = [], []
    for node, _ in walk(window):
        if node is window:
            continue
        role, name = node.getRoleName(), node.name or ""
        everything.append((role, name))
        if role in ACTIONABLE:
            actionable.append((role, name))
    return actionable, everything


def bounded(check, what):
    deadline = time.monotonic() + BOUND_SECONDS
    last = None
    while time.monotonic() < deadline:
        try:
            result, last = check()
            if result is not None:
                return result
        except Exception as error:  # the tree changes while it is read
            last = "%s: %s" % (type(error).__name__, error)
        time.sleep(0.2)
    sys.exit("atspi: %s: %s" % (what, last))


def check(args):
    window_name, expected, least = args[0], [], 1
    rest = args[1:]
    while rest:
        if rest[0] == "--expect":
            role, _, name = rest[1].partition(":")
            expected.append((role, name))
            rest = rest[2:]
        elif rest[0] == "--min-controls":
            least = int(rest[1])
            rest = rest[2:]
        else:
            sys.exit("atspi: unknown option " + rest[0])

    def attempt():
        window = find_window(window_name)
        if window is None:
            return None, "no shown window named %r among %r" % (
                window_name, [w.name for w in windows() if w is not None])
        if not window.name.strip():
            return None, "the window has no name"
        actionable, everything = read(window)
        unnamed = [role for role, name in actionable if not name.strip()]
        missing = [e for e in expected if e not in everything]
        if unnamed or missing or len(actionable) < least:
            return None, "%d controls, unnamed: %s, missing: %s" % (len(actionable), unnamed, missing)
        return len(actionable), None

    count = bounded(attempt, "window %r" % window_name)
    print("atspi: %s %r: %d controls, every one named" % (window_name, find_window(window_name).name, count))


def list_windows(_):
    print([(w.getRoleName(), w.name) for w in windows() if w is not None])


def action(args):
    window_name, (role, _, name), wanted = args[0], args[1].partition(":"), args[2]

    def attempt():
        window = find_window(window_name)
        if window is None:
            return None, "no shown window named %r" % window_name
        for node, _ in walk(window):
            if node.getRoleName() == role and node.name == name:
                act = node.queryAction()
                names = [act.getName(i) for i in range(act.nActions)]
                if wanted not in names:
                    return None, "%s:%s has the actions %s" % (role, name, names)
                act.doAction(names.index(wanted))
                return True, None
        return None, "no %s named %r" % (role, name)

    bounded(attempt, "action %s on %s:%s" % (wanted, role, name))
    print("atspi: %s on %s:%s done" % (wanted, role, name))


def find(window, role, name):
    for node, _ in walk(window):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def choose(args):
    """Presses the control through its action until it is checked or selected (bounded)."""
    window_name, (role, _, name) = args[0], args[1].partition(":")

    def press():
        node = find(find_window(window_name), role, name)
        if node is None:
            return None, "no %s named %r" % (role, name)
        state = node.getState()
        if state.contains(pyatspi.STATE_SELECTED) or state.contains(pyatspi.STATE_CHECKED):
            return True, None
        act = node.queryAction()
        act.doAction([act.getName(i) for i in range(act.nActions)].index("Press"))
        return None, "%s %r not chosen yet" % (role, name)
    bounded(press, "choosing %s" % args[1])


def pages(args):
    """Each page tab of the window pressed through its action in turn; the page it shows checked."""
    window_name = args[0]
    window = bounded(lambda: (find_window(window_name), "no window %r" % window_name), "pages")
    tabs = [name for role, name in read(window)[0] if role == "page tab"]
    if not tabs:
        sys.exit("atspi: %s has no page tabs" % window_name)
    for tab in tabs:
        choose([window_name, "page tab:" + tab])
        check([window_name, "--expect", "page tab:" + tab])


def focused(window):
    for node, _ in walk(window):
        if node is not window and node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def describe(node):
    return "%s:%s" % (node.getRoleName(), node.name) if node is not None else "nothing"


def keys_to(args):
    """Presses the key (xdotool) until the control has the focus, as a user listening to a screen
    reader does: each press waits (bounded) for the focus to move before the next."""
    window_name, target, key, most = args[0], args[1], args[2], int(args[3]) if len(args) > 3 else 60
    for _ in range(most + 1):
        window = bounded(lambda: (find_window(window_name), "no window %r" % window_name), "keys")
        before = describe(focused(window))
        if before == target:
            print("atspi: %s focused" % target)
            return
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        bounded(lambda: (True, None) if describe(focused(find_window(window_name))) != before
                else (None, "the focus stayed on %s after %s" % (before, key)), "key %s" % key)
    sys.exit("atspi: %s never reached %s (the focus is on %s)" % (key, target, before))


def text(args):
    """Prints the text of the control (an edit's, the choice of a combo box)."""
    window_name, (role, _, name) = args[0], args[1].partition(":")
    node = bounded(lambda: (find(find_window(window_name), role, name), "no %s" % args[1]), "text")
    value = node.queryText()
    print(value.getText(0, value.characterCount))


def closed(args):
    """Until no shown window answers to the name (bounded)."""
    bounded(lambda: (True, None) if find_window(args[0]) is None else (None, "still shown"),
            "window %r closing" % args[0])


def dump(args):
    window = bounded(lambda: (find_window(args[0]), "no window %r" % args[0]), "dump")
    for node, depth in walk(window):
        states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
        print("%s%s %r %s" % ("  " * depth, node.getRoleName(), node.name,
                              ",".join(s for s in states if s in ("focused", "checked", "selected",
                                                                   "sensitive", "showing"))))


if __name__ == "__main__":
    commands = {"check": check, "action": action, "choose": choose, "pages": pages, "closed": closed,
                "keys-to": keys_to, "text": text, "focused": lambda a: print(describe(focused(find_window(a[0])))), "dump": dump, "windows": list_windows}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])
