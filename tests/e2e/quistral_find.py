#!/usr/bin/env python3
"""Quistral end to end: a person types a host name or an address, presses Enter and copies the
results out of the dialog; the neighbour rows and names come from namespaces of our own."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import (NOTE_FOUND, NOTE_NO_MAC, NOTE_OWN_ADDRESS, REFUSAL_PREFIX,  # noqa: E402
                             REFUSAL_SUFFIX, Lan, Quistral)

NEIGHBOURS = [
    ("192.0.2.10", "02:1a:0b:ff:00:7e", "permanent"),
    ("192.0.2.11", "02:00:5e:0a:01:f0", "permanent"),
    ("192.0.2.14", "02:0c:0d:0e:0f:10", "stale"),
    ("192.0.2.13", None, "incomplete"),
]
HOSTS = [
    "127.0.0.1 localhost",
    "192.0.2.10 host-one.example host-one",
    "192.0.2.11 host-two.example files-alias",
    "192.0.2.12 quiet-host.example",
    "192.0.2.13 unanswered.example",
    "192.0.2.14 stale-host.example",
]

# mode, input, expected (MAC, host, IP) as the result fields show them, and the note
CASES = [
    ("name", "host-one.example", (h.mac_text("02:1a:0b:ff:00:7e"), "host-one.example", "192.0.2.10"), NOTE_FOUND),
    # The host field shows the reverse lookup's name, not the alias typed.
    ("name", "files-alias", (h.mac_text("02:00:5e:0a:01:f0"), "host-two.example", "192.0.2.11"), NOTE_FOUND),
    ("name", "stale-host.example", (h.mac_text("02:0c:0d:0e:0f:10"), "stale-host.example", "192.0.2.14"),
     NOTE_FOUND),
    # A silent host: it resolves, but the neighbour table has no row for it.
    ("name", "quiet-host.example", ("", "quiet-host.example", "192.0.2.12"), NOTE_NO_MAC),
    ("ip", "192.0.2.12", ("", "quiet-host.example", "192.0.2.12"), NOTE_NO_MAC),
    # A row without a hardware address is no match.
    ("name", "unanswered.example", ("", "unanswered.example", "192.0.2.13"), NOTE_NO_MAC),
    ("ip", "192.0.2.10", (h.mac_text("02:1a:0b:ff:00:7e"), "host-one.example", "192.0.2.10"), NOTE_FOUND),
    ("ip", "192.0.2.11", (h.mac_text("02:00:5e:0a:01:f0"), "host-two.example", "192.0.2.11"), NOTE_FOUND),
    ("ip", "127.0.0.1", ("refusal", "localhost", "127.0.0.1"), NOTE_OWN_ADDRESS),
    ("name", "localhost", ("refusal", "localhost", "127.0.0.1"), NOTE_OWN_ADDRESS),
]

NOT_FOUND = ["no-such-host.example", "nameless"]


def find(q, mode, text):
    if mode == "name":
        q.find_by_name(text)
    else:
        q.find_by_ip(text)


def check_results(label, got, expected):
    mac, host, ip = expected
    if mac == "refusal":
        h.check(got[0].startswith(REFUSAL_PREFIX) and got[0].endswith(REFUSAL_SUFFIX),
                f"{label}: MAC field should hold the loopback refusal, holds {got[0]!r}")
        h.check_equal(got[1:], (host, ip), f"{label}: host and IP fields")
    else:
        h.check_equal(got, expected, f"{label}: result fields (MAC, host, IP)")


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xclip", "xwininfo", "xdpyinfo", "import"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "find")
        shots = h.screenshot_dir(stack, "find")
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "qf", NEIGHBOURS, HOSTS)

        for mode, text, expected, note in CASES:
            label = f"{mode} {text}"
            with h.contextlib.ExitStack() as case:
                try:
                    q = Quistral(case, display, lan, paths["quistral"], work, a11y)
                    before = q.results()
                    h.check_equal(before, ("", "", ""), f"{label}: result fields at start")
                    find(q, mode, text)
                    outcome = q.outcome(before)
                    h.check_equal(outcome[0], "results", f"{label}: outcome")
                    got = q.copy_results()
                    check_results(label, got, expected)
                    h.check_equal(q.note(), note, f"{label}: the note")
                    edits = q.edits()
                    h.check(edits[-3:] == list(got),
                            f"{label}: the copied fields {got} differ from what the dialog holds {edits}")
                    if text == "host-one.example":
                        q.screenshot(shots, "quistral-found.png")
                    elif text == "quiet-host.example":
                        q.screenshot(shots, "quistral-no-mac.png")
                    q.close(label)
                    log_ok(label, got)
                except h.Failure as e:
                    failures.append(str(e))

        # A name that does not resolve, after a successful Find: the box, the failure note,
        # and the earlier results stay.
        for text in NOT_FOUND:
            label = f"not found {text}"
            with h.contextlib.ExitStack() as case:
                try:
                    q = Quistral(case, display, lan, paths["quistral"], work, a11y)
                    start = q.results()
                    find(q, "name", "host-one.example")
                    first = q.outcome(start)
                    h.check_equal(first[0], "results", f"{label}: first Find")
                    before = q.results()
                    find(q, "name", text)
                    outcome = q.outcome(before)
                    h.check_equal(outcome[0], "box", f"{label}: a message box")
                    _, box, texts = outcome
                    h.check_equal(texts, ["Host not found..."], f"{label}: message")
                    if text == NOT_FOUND[0]:
                        q.screenshot(shots, "quistral-not-found-box.png", box)
                    q.close_box(box)
                    # With the box gone and the dialog active again, typing goes on in the
                    # host-name edit that had the focus before the box.
                    q.display.type(q.window, "x")
                    typed_into = q.edits()[0]
                    if typed_into == text + "x":
                        q.display.keys(q.window, "BackSpace")
                    else:
                        failures.append(f"{label}: after the box, a key typed reaches no host-name edit "
                                        f"(it holds {typed_into!r}): the focus is not given back")
                    h.check(q.program.proc.poll() is None, f"{label}: the program ended with the box")
                    h.check_equal(q.results(), before, f"{label}: result fields after the failure")
                    h.check_equal(q.copy_results(by="click"), before,
                                  f"{label}: copied result fields after the failure")
                    h.check_equal(q.edits()[0], text, f"{label}: host-name edit after the failure")
                    q.close(label)
                    log_ok(label, before)
                except h.Failure as e:
                    failures.append(str(e))
    return run


def log_ok(label, got):
    h.log(f"ok: {label}: {got}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
