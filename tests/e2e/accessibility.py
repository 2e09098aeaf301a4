#!/usr/bin/env python3
"""What a screen reader is told of both programs' dialogs, read over the accessibility bus: every
control's role, name and states in template order, and how they follow what the user does.

Windows are dialogs and message boxes alerts that read their text. Static texts are labels that
read their text; an edit, list box or IP address control is named after the static text, radio
button or check box just before it in the template; the IP address control is one field whose text
is the dotted address; radio buttons are radio buttons with their check state; read-only edits say
that they are, and are not editable."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import NOTE_FAILED, NOTE_INITIAL, TOP_LEVEL_ROLES, Lan, Quistral  # noqa: E402

IP_RADIO_DLU = (19 + 8, 91 + 5)

LEGAL = "Licensed under the MIT License."
NEMBRIN_LABEL = "MAC addresses of NIC(s) of this machine are:"
NEMBRIN_NOTE = "Noe:This app will find up to 16 NIC cards."
NONE = frozenset()


def quistral_main(mode, note, address=""):
    """The main dialog's controls: (role, name, states it must have, states it must not have[,
    text])."""
    by_name = mode == "host name"
    chosen, other = {"checked"}, NONE
    result = ({"read only", "focusable"}, {"editable"})
    return [
        ("label", note, NONE, NONE),
        ("panel", "Find by", NONE, NONE),
        ("radio button", "Host Name:", chosen if by_name else other, other if by_name else chosen),
        ("text", "Host Name:", {"editable"} | ({"enabled", "focused"} if by_name else NONE),
         {"read only"} | (NONE if by_name else {"enabled", "focused"})),
        ("radio button", "IP:", other if by_name else chosen, chosen if by_name else other),
        # The IP address control: one field, without the four parts and three dots it draws, and
        # focused whichever of its parts has the focus.
        ("text", "IP:", {"editable", "focusable"} | (NONE if by_name else {"enabled", "focused"}),
         {"read only"} | ({"enabled", "focused"} if by_name else NONE), address),
        ("push button", "Find Now!", {"is default"}, NONE),
        ("panel", "Result", NONE, NONE),
        ("label", "Founded MAC:", NONE, NONE),
        ("text", "Founded MAC:", *result),
        ("label", "Host:", NONE, NONE),
        ("text", "Host:", *result),
        ("label", "IP:", NONE, NONE),
        ("text", "IP:", *result),
        ("push button", "Exit", NONE, {"is default"}),
    ]


def about_box(program):
    return [
        ("graphic", "", NONE, NONE),
        ("label", f"{program} Version 1.0", NONE, NONE),
        ("label", LEGAL, NONE, NONE),
        ("push button", "OK", NONE, NONE),
    ]


NEMBRIN_MAIN = [
    ("push button", "Ok", NONE, NONE),
    ("push button", "Cancel", NONE, NONE),
    ("label", NEMBRIN_LABEL, NONE, NONE),
    ("label", NEMBRIN_NOTE, NONE, NONE),
    ("list", NEMBRIN_NOTE, {"focusable"}, NONE),
]


def differences(node, expected):
    """What differs between a window's controls and the table; empty when they agree."""
    got = node["children"]
    found = []
    if node["role"] != "dialog":
        found.append(f"the window is a {node['role']}, not a dialog")
    if len(got) != len(expected):
        found.append(f"{len(got)} controls, expected {len(expected)}")
    for i, (child, row) in enumerate(zip(got, expected)):
        role, name, must, must_not = row[:4]
        what = f"control {i} ({role} {name!r})"
        if (child["role"], child["name"]) != (role, name):
            found.append(f"{what}: is {child['role']} {child['name']!r}")
            continue
        if len(row) > 4 and child["text"] != row[4]:
            found.append(f"{what}: reads {child['text']!r}, expected {row[4]!r}")
        if role == "text" and child["children"]:
            found.append(f"{what}: has {len(child['children'])} parts of its own")
        if must - child["states"]:
            found.append(f"{what}: lacks {sorted(must - child['states'])} (has {sorted(child['states'])})")
        if must_not & child["states"]:
            found.append(f"{what}: is {sorted(must_not & child['states'])}")
    return found


def check_window(a11y, pid, caption, expected, label, timeout=5):
    """Reads the window's tree until it agrees with the table; fails with what still differs."""
    last = {"found": ["no window"], "tree": None}

    def agrees():
        tree = a11y.tree(pid)
        windows = [n for n in h.walk(tree) if n["role"] in TOP_LEVEL_ROLES and n["name"] == caption]
        if not windows:
            last.update(found=[f"no accessible window {caption!r}"], tree=tree)
            return False
        last.update(found=differences(windows[0], expected), tree=windows[0])
        return not last["found"]

    try:
        h.wait_until(agrees, timeout, f"{label} to read as expected", interval=0.2)
    except h.Failure:
        raise h.Failure(f"{label}:\n  " + "\n  ".join(last["found"]) + "\n" + h.dump(last["tree"])) from None
    h.log(f"ok: {label}")


def check_alert(a11y, pid, caption, text, timeout=5):
    """A message box reads as an alert named by its caption, with its text."""
    def alerts():
        return [(n["role"], n["description"]) for n in h.walk(a11y.tree(pid))
                if n["role"] in TOP_LEVEL_ROLES and n["name"] == caption]
    try:
        h.wait_until(lambda: ("alert message", text) in alerts(), timeout, f"an alert {caption!r}", interval=0.2)
    except h.Failure:
        raise h.Failure(f"message box {caption!r}: reads as {alerts()}, expected an alert with {text!r}") from None
    h.log(f"ok: the message box is an alert that reads {text!r}")


def open_about(display, program, window, caption):
    """The system menu's last item opens the About box."""
    display.keys(window, "alt+space")
    h.wait_until(lambda: [w for w in program.visible_windows() if display.override_redirect(w)], 5,
                 "the system menu")
    display.xdotool("key", "Up")
    time.sleep(0.1)
    display.xdotool("key", "Return")
    return program.window(caption, 5)


def close_about(display, program, about):
    display.keys(about, "Escape")
    h.wait_until(lambda: about not in program.visible_windows(), 5, "the About box to close")


def quistral_steps(q, a11y):
    pid = q.program.pid
    check_window(a11y, pid, "Quistral", quistral_main("host name", NOTE_INITIAL), "Quistral as it opens")
    q.click(IP_RADIO_DLU)
    check_window(a11y, pid, "Quistral", quistral_main("ip", NOTE_INITIAL), "Quistral in IP mode")
    q.display.type(q.window, "192.0.2.7")
    check_window(a11y, pid, "Quistral", quistral_main("ip", NOTE_INITIAL, "192.0.2.7"),
                 "Quistral with an address typed")
    q.find_by_name("nosuch.example")
    outcome = q.outcome(q.results())
    h.check_equal(outcome[0], "box", "a Find of an unknown name: a message box")
    check_alert(a11y, pid, "quistral", "Host not found...")
    q.close_box(outcome[1])
    check_window(a11y, pid, "Quistral", quistral_main("host name", NOTE_FAILED, "192.0.2.7"),
                 "Quistral after a failed Find (the note reads its new text)")
    about = open_about(q.display, q.program, q.window, "About Quistral")
    check_window(a11y, pid, "About Quistral", about_box("Quistral"), "Quistral's About box")
    close_about(q.display, q.program, about)


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xclip", "xwininfo", "xdpyinfo"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral")
        h.require_file(paths["nembrin"], "nembrin")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "a11y")
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "ay", [], ["127.0.0.1 localhost"])

        with h.contextlib.ExitStack() as case:
            try:
                q = Quistral(case, display, lan, paths["quistral"], work, a11y)
                quistral_steps(q, a11y)
                q.close("Quistral")
            except h.Failure as e:
                failures.append(str(e))

        with h.contextlib.ExitStack() as case:
            try:
                program = h.Program(case, display, lan.client, paths["nembrin"], work, extra_env=a11y.program_env)
                window = program.window("Nembrin", 15)
                check_window(a11y, program.pid, "Nembrin", NEMBRIN_MAIN, "Nembrin as it opens")
                about = open_about(display, program, window, "About Nembrin")
                check_window(a11y, program.pid, "About Nembrin", about_box("Nembrin"), "Nembrin's About box")
                close_about(display, program, about)
                display.keys(window, "Escape")
                h.check_equal(program.wait_exit(10), 0, "Nembrin: exit status after Escape")
            except h.Failure as e:
                failures.append(str(e))
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
