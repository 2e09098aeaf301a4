#!/usr/bin/env python3
"""Nembrin end to end: in a namespace whose links we made, the list shows exactly their MACs in
interface-index order, read back through the accessibility bridge; more than 16 links give 16
lines and one message box."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402


def scrambled(n):
    """Indices 10..10+n-1 in a creation order that is neither ascending nor descending."""
    indices = list(range(10, 10 + n))
    return indices[1::2] + indices[0::2][::-1]


# name, number of links, links to leave down, expected lines, whether a box comes first
CASES = [
    ("three links", 3, {1}, 3, False),
    ("sixteen links", 16, set(), 16, False),
    ("twenty links", 20, {4, 17}, 16, True),
]


def mac_for(index):
    # Not monotonic in the index, so a list sorted by address would show another order.
    return f"02:4e:{(index * 37) % 256:02x}:0a:{(255 - index) % 256:02x}:{index:02x}"


def about_box(display, program, window, shots):
    """The system menu's last item opens the About box; Escape closes it and leaves the dialog."""
    display.keys(window, "alt+space")
    h.wait_until(lambda: [w for w in program.visible_windows() if display.override_redirect(w)], 5,
                 "the system menu")
    display.xdotool("key", "Up")
    time.sleep(0.1)
    display.xdotool("key", "Return")
    about = program.window("About Nembrin", 5)
    display.screenshot(os.path.join(shots, "nembrin-about.png"), about)
    display.keys(about, "Escape")
    h.wait_until(lambda: about not in program.visible_windows(), 5, "the About box to close")
    h.check(window in program.visible_windows(), "the dialog went with the About box")


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xwininfo", "xdpyinfo", "import"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["nembrin"], "nembrin")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "nembrin")
        shots = h.screenshot_dir(stack, "nembrin")
        a11y = h.A11y(stack, display, work)

        for label, count, down, lines, box_expected in CASES:
            with h.contextlib.ExitStack() as case:
                try:
                    host = h.Netns(case, "nh")
                    peers = h.Netns(case, "np")
                    for k, index in enumerate(scrambled(count)):
                        host.veth(f"nic{k}", mac_for(index), peers, f"peer{k}", f"02:99:00:00:00:{k:02x}",
                                  index=index, up=k not in down)
                    links = host.links()
                    expected = [h.mac_text(mac) for index, _, mac in sorted(links) if mac][:lines]
                    h.check_equal(len([1 for _, _, mac in links if mac]), count, f"{label}: links made")

                    program = h.Program(case, display, host, paths["nembrin"], work, extra_env=a11y.program_env)
                    if box_expected:
                        box = program.window("nembrin", 15)
                        h.check(program.display.windows(program.pid, "Nembrin") == [],
                                f"{label}: the dialog is visible before the message box is closed")
                        boxes = [n for n in h.walk(a11y.tree(program.pid))
                                 if n["role"] in ("alert", "alert message", "dialog") and n["name"] == "nembrin"]
                        h.check_equal(len(boxes), 1, f"{label}: accessible message boxes")
                        texts = [n["name"] for n in h.find_nodes(boxes[0], role="label") if n["name"]]
                        h.check(any("16" in t for t in texts), f"{label}: message box texts {texts}")
                        display.screenshot(os.path.join(shots, "nembrin-overflow-box.png"), box)
                        display.keys(box, "Return")
                        h.wait_until(lambda: box not in program.visible_windows(), 5, "the message box to close")
                    window = program.window("Nembrin", 15)
                    tree = a11y.tree(program.pid)
                    dialogs = [n for n in h.walk(tree) if n["name"] == "Nembrin" and n["role"] in ("dialog", "filler", "frame")]
                    h.check(dialogs, f"{label}: no accessible Nembrin dialog:\n{h.dump(tree)}")
                    lists = h.find_nodes(dialogs[0], role="list")
                    h.check(len(lists) == 1, f"{label}: expected one list in the dialog:\n{h.dump(dialogs[0])}")
                    shown = [n["name"] for n in lists[0]["children"] if n["role"] == "list item"]
                    h.check_equal(shown, expected, f"{label}: lines of the list")
                    others = [n for n in h.walk(tree) if n["role"] in ("alert", "alert message", "dialog") and n["name"] == "nembrin"]
                    h.check_equal(len(others), 0, f"{label}: message boxes still open")
                    display.screenshot(os.path.join(shots, f"nembrin-{count}.png"), window)
                    if count == 3:
                        about_box(display, program, window, shots)
                    display.keys(window, "Escape")
                    h.check_equal(program.wait_exit(10), 0, f"{label}: exit status after Escape")
                    h.log(f"ok: {label}: {len(shown)} lines, first {shown[:2]}")
                except h.Failure as e:
                    failures.append(str(e))
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
