"""The station database when things go wrong, in a namespace of the test's own, as root and as an
unprivileged user: a watch killed (SIGKILL) in a storm of changes leaves a database that opens
and holds every event it printed more than a second before; a disk that fills (a small tmpfs in
a private mount namespace) or a database on a read-only file system is said in one message and
the watch goes on printing."""

import os
import queue
import signal
import sqlite3
import threading
import time

from cli_harness import Failure, Namespace, check, check_equal, main, temp_dir
from watch_test import Watcher, drain, own_folder, ready

ROUND = 400  # addresses a storm's round changes


def storm(ns, rounds, pause, stop=None):
    """Gives each of ROUND addresses a new MAC, round after round: a change each."""
    for r in range(rounds):
        if stop is not None and stop.is_set():
            return
        ns.batch([f"neigh replace 10.57.{n // 200}.{n % 200 + 1} lladdr 02:00:{r // 256:02x}:{r % 256:02x}:"
                  f"{n // 256:02x}:{n % 256:02x} dev fa0 nud permanent" for n in range(ROUND)])
        time.sleep(pause)


class Arrivals:
    """The watch's lines, each with the time it came."""

    def __init__(self, watcher):
        self.lines = []
        self.watcher = watcher
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                line = self.watcher.lines.get(timeout=30)
            except queue.Empty:
                return
            if line is None:
                return
            self.lines.append((time.monotonic(), line))


def in_namespace_mount(script, *values):
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script + ' && shift ' + str(len(values))
            + ' && exec "$@"', "sh", *values]


def test_killed_in_storm(stack, ns, binary, unprivileged):
    import json
    path = os.path.join(own_folder(stack, unprivileged), "stations.db")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", db=path)
    try:
        ready(ns, w, block=1)
        arrivals = Arrivals(w)
        stop = threading.Event()
        storming = threading.Thread(target=storm, args=(ns, 1000, 0.05, stop), daemon=True)
        storming.start()
        time.sleep(3)
        w.process.send_signal(signal.SIGKILL)
        killed = time.monotonic()
        stop.set()
        storming.join()
        w.process.wait()
    finally:
        w.stop()
    time.sleep(0.2)
    printed = [json.loads(line) for at, line in arrivals.lines if at < killed - 1.0]
    printed = [e for e in printed if e["event"] != "resync"]
    check(len(printed) > ROUND, f"a storm printed more than a round before the last second: {len(printed)}")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        kept = set(db.execute("SELECT event, address, mac FROM events").fetchall())
    missing = [e for e in printed if (e["event"], e["dst"], e["lladdr"]) not in kept]
    check_equal(missing[:3], [], f"events printed over a second before SIGKILL and not in the database "
                                 f"({len(missing)} of {len(printed)})")
    print(f"{len(printed)} events printed over a second before SIGKILL, all in the database", flush=True)
    # The watch itself opens it again, and goes on from it (the table's last changes, which the
    # database may lack, flushed first).
    ns.ip("neigh flush dev fa0 nud all")
    status = ns.exec([binary, "--history", printed[-1]["lladdr"], "--db", path, "-j"], unprivileged=unprivileged)
    check_equal((status.returncode, status.stderr), (0, ""), "--history of the killed watch's database")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", db=path, live_errors=True)
    try:
        ready(ns, w, block=2)
    finally:
        check_equal(w.stop(), 0, "a watch on the killed watch's database")
    check_equal(w.errors, [], "messages of a watch on the killed watch's database")
    for dev in ("fa0", "wa0"):
        ns.ip(f"neigh flush dev {dev} nud all")


def test_disk_full(stack, ns, binary, unprivileged):
    """A tmpfs of 192 KiB holds the new database and fills in a storm."""
    folder = temp_dir(stack)
    owner = 65534 if unprivileged else 0
    mount = in_namespace_mount('mount -t tmpfs -o size=192k,mode=0700,uid="$2",gid="$2" tmpfs "$1"', folder, str(owner))
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", db=os.path.join(folder, "stations.db"),
                live_errors=True, wrap=mount)
    check_said_once(ns, w, "database or disk is full", lambda: storm(ns, 8, 0.1))


def test_read_only(stack, ns, binary, unprivileged):
    """A database that a watch made, on a file system mounted read-only for the next one. (A
    mount cannot turn read-only while the watch holds its files open for writing.)"""
    folder = own_folder(stack, unprivileged)
    path = os.path.join(folder, "stations.db")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", db=path)
    try:
        ready(ns, w, block=3)
    finally:
        w.stop()
    mount = in_namespace_mount('mount --bind -o ro "$1" "$1"', folder)
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", db=path, live_errors=True, wrap=mount)
    check_said_once(ns, w, "Read-only file system", lambda: None)


def check_said_once(ns, w, said, trouble):
    """trouble() makes the database fail: one message says why, and the events go on."""
    try:
        ready(ns, w, block=4)
        trouble()
        w.error_lines(said, timeout=5)
        drain(w)
        ns.ip("neigh replace 10.55.9.9 lladdr 02:00:00:00:99:09 dev wa0 nud permanent")
        event = w.event()
        check_equal((event["event"], event["dst"]), ("new", "10.55.9.9"), "an event after the database failed")
    finally:
        status = w.stop()
    errors = list(w.errors)
    check(status == 0 and len(errors) == 1 and said in errors[0] and "without" in errors[0],
          f"one message for {said!r}, exit status {status}: {errors}")
    for dev in ("fa0", "wa0"):
        ns.ip(f"neigh flush dev {dev} nud all")


def body(stack, args):
    ns = Namespace(stack, "f")
    ns.ip("link add fa0 type veth peer name fb0")
    ns.ip("addr add 10.57.0.254/16 dev fa0")
    ns.ip("link set fa0 up")
    ns.ip("link set fb0 up")
    # The markers of watch_test's ready() go on wa0.
    ns.ip("link add wa0 type veth peer name wb0")
    ns.ip("addr add 10.55.0.1/16 dev wa0")
    ns.ip("link set wa0 up")
    ns.ip("link set wb0 up")
    for unprivileged in (False, True):
        test_killed_in_storm(stack, ns, args.quistral, unprivileged)
        test_disk_full(stack, ns, args.quistral, unprivileged)
        test_read_only(stack, ns, args.quistral, unprivileged)
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
