#!/usr/bin/env python3
"""While a name lookup hangs on a name server that does not answer, Quistral's note line already
shows its new text on the screen, although the dialog takes no events until the lookup ends."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import Lan, Quistral  # noqa: E402

# The note line's place in the template, in dialog units.
NOTE_DLU = (7, 7, 191, 41)
# On the client's own link, where nothing answers: queries to it go unanswered.
SILENT_SERVER = "192.0.2.53"
TIMEOUT = 4


def note_picture(q, work, name):
    """The note line's pixels as the X server has them, read from outside the program."""
    shot = os.path.join(work, f"{name}-window.png")
    q.display.x("import", "-window", str(q.window), shot)
    x, y = q.at(NOTE_DLU[:2])
    w, hgt = q.at(NOTE_DLU[2:])
    crop = os.path.join(work, f"{name}.png")
    h.run(["convert", shot, "-crop", f"{w}x{hgt}+{x}+{y}", "+repage", crop])
    return crop


def pixels_apart(a, b):
    p = h.run(["compare", "-metric", "AE", a, b, "null:"], check_rc=False)
    # compare says how many pixels differ on stderr; status 1 just means that some do.
    h.check(p.returncode in (0, 1), f"compare failed: {p.stderr.strip()}")
    return int(float(p.stderr.split()[0]))


def changed_picture(q, work, name, than):
    """The note's picture when more than 50 of its pixels differ from than's, else None."""
    now = note_picture(q, work, name)
    return now if pixels_apart(than, now) > 50 else None


def stable_picture(q, work, name):
    """The note's picture once two in a row are alike: the dialog's first drawing is done."""
    shots = iter(range(1000))
    last = [note_picture(q, work, f"{name}-{next(shots)}")]

    def settled():
        now = note_picture(q, work, f"{name}-{next(shots)}")
        alike = pixels_apart(last[0], now) == 0
        last[0] = now
        return now if alike else None
    return h.wait_until(settled, 5, "the dialog's first drawing")


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xwininfo", "xdpyinfo", "import", "convert", "compare"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "note")
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "sn", [], ["127.0.0.1 localhost"])
        # Names missing from the hosts file go to a name server that never answers.
        with open(os.path.join(lan.client.etc, "nsswitch.conf"), "w") as f:
            f.write("passwd: files\ngroup: files\nhosts: files dns\n")
        with open(os.path.join(lan.client.etc, "resolv.conf"), "w") as f:
            f.write(f"nameserver {SILENT_SERVER}\noptions timeout:{TIMEOUT} attempts:1\n")

        q = Quistral(stack, display, lan, paths["quistral"], work, a11y)
        before = stable_picture(q, work, "before")
        q.find_by_name("silent.example")
        started = time.monotonic()
        # The note's new text reaches the screen while the lookup still hangs.
        shots = iter(range(1000))
        during = h.wait_until(
            lambda: changed_picture(q, work, f"during-{next(shots)}", before),
            TIMEOUT - 1, "the note to change during the lookup")
        shot_at = time.monotonic() - started
        h.check(not display.windows(q.program.pid, "quistral"),
                f"the lookup ended within {shot_at:.1f}s, before the note could be looked at")
        box = q.program.window("quistral", TIMEOUT + 10)
        blocked = time.monotonic() - started
        h.log(f"the lookup blocked about {blocked:.1f}s; the note was looked at after {shot_at:.1f}s")
        q.close_box(box)
        after = h.wait_until(
            lambda: changed_picture(q, work, f"after-{next(shots)}", during),
            5, "the note to show the failure text")

        changed = pixels_apart(before, during)
        h.check(changed > 50, f"during the lookup the note shows what it showed before ({changed} pixels differ)")
        h.check(pixels_apart(during, after) > 50, "during the lookup the note already shows the failure text")
        h.log(f"ok: {changed} pixels of the note changed while the lookup still ran")
        q.close("searching note")
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
