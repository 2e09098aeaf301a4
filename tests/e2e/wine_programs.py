#!/usr/bin/env python3
"""Quistral and Nembrin as Windows programs under Wine, end to end: in namespaces of our own, a Find
by name (typed on the keyboard) and by address shows the peer's MAC, name and address, a name that
does not resolve and the loopback address get their messages, and Nembrin lists the namespace's
links, the first 16 of more. What the dialogs show is read back with wine_probe."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import NOTE_FAILED, NOTE_FOUND, NOTE_INITIAL, NOTE_OWN_ADDRESS, Lan  # noqa: E402
from wine import Wine, Window, wait_exit, windows_path  # noqa: E402
from nembrin_list import mac_for, scrambled  # noqa: E402

IDC_HOSTNAME_EDIT, IDC_BY_HOSTNAME, IDC_BY_IP, IDC_IPADDRESS = 1000, 1001, 1002, 1003
IDC_MAC_EDIT, IDC_HOST_EDIT, IDC_IP_EDIT, IDC_FIND_NOW, IDC_NOTE = 1005, 1006, 1007, 1008, 1009
IDC_ADAPTER_LIST, IDOK, IDCANCEL = 1001, 1, 2
MESSAGE_TEXT = 0xFFFF  # the static of the system's message box that holds its text

NEIGHBOURS = [
    ("192.0.2.10", "02:1a:0b:ff:00:7e", "permanent"),
    ("192.0.2.11", "02:00:5e:0a:01:f0", "permanent"),
]
HOSTS = [
    "127.0.0.1 localhost",
    "192.0.2.10 host-one.example host-one",
    "192.0.2.11 host-two.example",
]
LOOPBACK_REFUSAL = "Can't return local MAC address! Use 'Nembrin' from 'quistral-nembrin' instead."
ONLY_SIXTEEN = "This machine has more than 16 network adapters; only the first 16 are shown."


def results(window):
    state = window.dump()
    return tuple(window.control(i, state)["text"] for i in (IDC_MAC_EDIT, IDC_HOST_EDIT, IDC_IP_EDIT))


def wait_note(window, expected, what):
    return window.wait_text(IDC_NOTE, lambda t: t == expected, what)


def quistral(stack, display, wine, paths, work, shots, word):
    lan = Lan(stack, f"w{word}", NEIGHBOURS, HOSTS)
    wine.enter(lan.client)
    proc = wine.start(stack, paths["quistral"], work, "quistral")
    window = Window(wine, paths["probe"], "Quistral")
    state = window.dump()
    h.check_equal(window.control(IDC_NOTE, state)["text"], NOTE_INITIAL, "the opening note")
    h.check(window.control(IDC_BY_HOSTNAME, state)["checked"], "Host Name: is checked at the start")
    h.check(not window.control(IDC_IPADDRESS, state)["enabled"], "the address control is disabled at the start")
    h.check_equal(state["focus"], IDC_HOSTNAME_EDIT, "the first focus")

    # By name, as a person types it: the name into the focused host-name edit, Enter for Find Now!.
    xid = window.x_window()
    display.xdotool("windowactivate", "--sync", str(xid), check_rc=False)
    display.xdotool("windowfocus", "--sync", str(xid), check_rc=False)
    display.xdotool("type", "--delay", "40", "host-one.example")
    display.xdotool("key", "Return")
    wait_note(window, NOTE_FOUND, "the note after a Find by name")
    h.check_equal(results(window), (h.mac_text("02:1a:0b:ff:00:7e"), "host-one.example", "192.0.2.10"),
                  "Find by name: MAC, host, IP")
    window.screenshot(os.path.join(shots, f"wine-{word}-quistral-found.png"))

    # By address: the mode's radio enables the address control and disables the name.
    window.click(IDC_BY_IP)
    h.wait_until(lambda: window.control(IDC_IPADDRESS)["enabled"], 10, "the address control to be enabled")
    h.check(not window.control(IDC_HOSTNAME_EDIT)["enabled"], "the host-name edit is disabled in IP mode")
    window.set_address(IDC_IPADDRESS, "192.0.2.11")
    window.click(IDC_FIND_NOW)
    h.wait_until(lambda: results(window)[2] == "192.0.2.11", 20, "the results of a Find by address")
    h.check_equal(results(window), (h.mac_text("02:00:5e:0a:01:f0"), "host-two.example", "192.0.2.11"),
                  "Find by address: MAC, host, IP")
    h.check_equal(window.text(IDC_NOTE), NOTE_FOUND, "the note after a Find by address")

    # A name that does not resolve: one box, captioned with the program's name, over a disabled dialog.
    window.click(IDC_BY_HOSTNAME)
    window.set_text(IDC_HOSTNAME_EDIT, "no-such-host.example")
    window.click(IDC_FIND_NOW)
    boxes = window.wait_boxes()
    h.check_equal([(b["caption"], b["text"]) for b in boxes], [("quistral", "Host not found...")],
                  "the box of a name that does not resolve")
    h.check(not boxes[0]["owner_enabled"], "the dialog is disabled while the box is up")
    display.screenshot(os.path.join(shots, f"wine-{word}-quistral-not-found.png"))
    window.close_boxes()
    wait_note(window, NOTE_FAILED, "the note after a failed Find")
    h.check(window.dump()["enabled"], "the dialog is enabled again once the box is gone")

    # The loopback address is this machine's own: the refusal, no neighbour lookup.
    window.set_text(IDC_HOSTNAME_EDIT, "localhost")
    window.click(IDC_FIND_NOW)
    wait_note(window, NOTE_OWN_ADDRESS, "the note after a Find of the loopback address")
    h.check_equal(results(window), (LOOPBACK_REFUSAL, "localhost", "127.0.0.1"), "the loopback refusal")

    window.click(IDCANCEL)
    h.check_equal(wait_exit(proc, 30, "Quistral"), 0, "Quistral's exit status")


def nembrin_case(stack, display, wine, paths, work, shots, word, count, down, box_expected):
    ns = h.Netns(stack, f"w{word}n{count}")
    peer = h.Netns(stack, f"w{word}p{count}")
    for n, index in enumerate(scrambled(count)):
        ns.veth(f"nic{index}", mac_for(index), peer, f"peer{index}", f"02:99:00:00:00:{index:02x}",
                index=index, up=n not in down)
    links = [mac for _index, _name, mac in sorted(ns.links()) if mac]
    wine.enter(ns)
    proc = wine.start(stack, paths["nembrin"], work, f"nembrin-{count}")
    if box_expected:
        # The box comes before the dialog is first shown, captioned with the program's name.
        box = Window(wine, paths["probe"], "nembrin")
        h.check_equal(box.text(MESSAGE_TEXT), ONLY_SIXTEEN, f"{count} links: the box")
        box.screenshot(os.path.join(shots, f"wine-{word}-nembrin-{count}-box.png"))
        box.command(IDOK)
    window = Window(wine, paths["probe"], "Nembrin")
    state = window.dump()
    items = window.control(IDC_ADAPTER_LIST, state)["items"]
    h.check_equal(items, [h.mac_text(m) for m in links[:16]], f"{count} links: the list")
    h.check_equal(state["focus"], IDOK, f"{count} links: the first focus (Ok)")
    window.screenshot(os.path.join(shots, f"wine-{word}-nembrin-{count}.png"))
    window.click(IDCANCEL)
    h.check_equal(wait_exit(proc, 30, "Nembrin"), 0, "Nembrin's exit status")


def answers(wine, paths):
    """--version and --help write to the standard output the program was started with."""
    for program, name in (("quistral", "Quistral"), ("nembrin", "Nembrin")):
        status, out, _err = wine.answer(paths[program], "--version")
        h.check_equal((status, out.replace("\r\n", "\n")), (0, f"{name} 1.0.0.1\n"), f"{program} --version")
        status, out, _err = wine.answer(paths[program], "--help")
        h.check(status == 0 and out.startswith(f"Usage: {program} [--help | --version]"),
                f"{program} --help: status {status}, output {out!r}")


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xdpyinfo", "import"])
        paths = {name: os.path.join(args.build_dir, "bin", f"{name}.exe") for name in ("quistral", "nembrin")}
        paths["probe"] = args.probe
        for name, path in paths.items():
            h.check(os.path.exists(path), f"{name} is not built: {path}")
        display = h.Display(stack)
        work = h.scratch_dir(stack, f"wine-{args.word}")
        shots = h.screenshot_dir(stack, f"wine-{args.word}")
        wine = Wine(stack, display, work, args.probe)
        started = time.monotonic()
        quistral(stack, display, wine, paths, work, shots, args.word)
        answers(wine, paths)
        for count, down, box in ((3, {1}, False), (20, {4, 17}, True)):
            with h.contextlib.ExitStack() as case:
                nembrin_case(case, display, wine, paths, work, shots, args.word, count, down, box)
        h.log(f"done in {time.monotonic() - started:.1f}s")
    return run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--word", required=True, help="64 or 32, for names of namespaces and screenshots")
    h.main(body(parser.parse_args()))


if __name__ == "__main__":
    main()
