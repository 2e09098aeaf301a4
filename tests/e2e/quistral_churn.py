#!/usr/bin/env python3
"""Quistral end to end on a busy segment: while another process adds and removes thousands of
neighbour entries, every Find still shows the host's MAC, and no box says a fetch failed."""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import Lan, Quistral  # noqa: E402

# The hosts the Finds ask for, in turn, so that each Find changes what the result fields show.
TARGETS = [
    ("192.0.2.10", "02:1a:0b:ff:00:7e", "host-one.example"),
    ("192.0.2.11", "02:00:5e:0a:01:f0", "host-two.example"),
    ("192.0.2.12", "02:0c:0d:0e:0f:10", "host-three.example"),
    ("192.0.2.13", "02:aa:bb:cc:dd:01", "host-four.example"),
]
NEIGHBOURS = [(ip, mac, "permanent") for ip, mac, _ in TARGETS]
HOSTS = ["127.0.0.1 localhost"] + [f"{ip} {name}" for ip, _, name in TARGETS]

FINDS = 40
# Entries the churner adds and then removes again, over and over (benchmark range 198.18.0.0/15,
# inside the test's own namespace only).
CHURN_ENTRIES = 3000


def churn_batches(workdir):
    """Two ip batch files: one adds CHURN_ENTRIES neighbours on lan0, the other removes them."""
    add, delete = os.path.join(workdir, "churn-add"), os.path.join(workdir, "churn-del")
    with open(add, "w") as a, open(delete, "w") as d:
        for i in range(CHURN_ENTRIES):
            address = f"198.18.{i // 250}.{i % 250 + 1}"
            a.write(f"neigh replace {address} lladdr 02:c4:00:00:{i >> 8:02x}:{i & 0xFF:02x} "
                    f"nud permanent dev lan0\n")
            d.write(f"neigh del {address} dev lan0\n")
    return add, delete


class Churner:
    """Another process that keeps the client's neighbour table changing until it is stopped."""

    def __init__(self, stack, netns, workdir):
        add, delete = churn_batches(workdir)
        self.counter = os.path.join(workdir, "churn-rounds")
        script = (f'n=0; while :; do ip -force -batch "{add}" >/dev/null 2>&1; '
                  f'ip -force -batch "{delete}" >/dev/null 2>&1; n=$((n+1)); echo $n > "{self.counter}"; done')
        self.proc = subprocess.Popen(netns.exec_cmd("sh", "-c", script), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        stack.callback(h.stop_group, self.proc)
        self.netns = netns
        # The table is busy before the first Find: entries in their thousands, and a round done.
        h.wait_until(lambda: self.rounds() >= 1, 60, "the first churn round")

    def rounds(self):
        try:
            with open(self.counter) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0

    def running(self):
        return self.proc.poll() is None

    def table_size(self):
        out = self.netns.ip("-4", "neigh", "show", "dev", "lan0").stdout
        return len(out.splitlines())


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xclip", "xwininfo", "xdpyinfo", "import"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "churn")
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "qk", NEIGHBOURS, HOSTS)
        churner = Churner(stack, lan.client, work)
        rounds_before = churner.rounds()

        q = Quistral(stack, display, lan, paths["quistral"], work, a11y)
        sizes = []
        for n in range(FINDS):
            ip, mac, name = TARGETS[n % len(TARGETS)]
            label = f"Find {n + 1} of {FINDS} ({name})"
            before = q.results()
            sizes.append(churner.table_size())
            q.find_by_name(name)
            outcome = q.outcome(before)
            if outcome[0] == "box":
                _, box, texts = outcome
                failures.append(f"{label}: a message box instead of the MAC: {texts}")
                q.close_box(box)
                # The Find ends once the box is gone; the next one starts from what it left.
                with h.contextlib.suppress(h.Failure):
                    h.wait_until(lambda: q.results() != before, 5, "the Find to end")
                continue
            expected = (h.mac_text(mac), name, ip)
            if tuple(outcome[1]) != expected:
                failures.append(f"{label}: result fields (MAC, host, IP): expected {expected!r}, got {outcome[1]!r}")
                continue
            h.log(f"ok: {label}: {outcome[1]}")

        # Read the last result as a person does, to know the fields hold what the bridge said.
        h.check_equal(q.copy_results(), (h.mac_text(TARGETS[(FINDS - 1) % len(TARGETS)][1]),
                                         TARGETS[(FINDS - 1) % len(TARGETS)][2],
                                         TARGETS[(FINDS - 1) % len(TARGETS)][0]), "copied result fields")
        q.close("churn")

        h.check(churner.running(), "the churner stopped before the Finds ended")
        rounds = churner.rounds() - rounds_before
        h.log(f"churn: {rounds} rounds of {CHURN_ENTRIES} adds and removes during {FINDS} Finds; "
              f"table sizes seen {min(sizes)} to {max(sizes)}")
        h.check(rounds >= 1, "the table did not change while the Finds ran")
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
