"""quistral-cli --watch in a namespace of its own: new entries, a changed MAC flagged, a state change
that is no event, gone entries, entries without a MAC that make none, an overflow of the notification
socket made while the watcher is stopped and its resynchronisation that loses no entry, --count,
text lines and SIGINT; the names of links made or renamed while it runs; the station database that
a watch started again continues from, its schema version, its lock and the folders it refuses; the
program --exec runs for each event, its fields, its limits and its cool-down; as root and as an
unprivileged user. The tests of the table's events run with
--no-db, so that what one test leaves in the table or a database is no event of the next."""

import csv
import io
import json
import os
import queue
import signal
import sqlite3
import stat
import subprocess
import threading
import time

from cli_harness import Failure, Namespace, check, check_equal, main, temp_dir, write_vendor_data

BURST = 2000
MAX_BURST = 60000


def notifications_dropped(ns):
    """Whether a subscribed netlink socket of the namespace (the watcher's) lost notifications."""
    table = ns.exec(["cat", "/proc/net/netlink"]).stdout.splitlines()
    columns = table[0].split()
    rows = [dict(zip(columns, line.split())) for line in table[1:]]
    return any(int(r["Groups"], 16) != 0 and int(r["Drops"]) > 0 for r in rows)


class Watcher:
    """A running quistral-cli --watch whose output lines are read as they come."""

    def __init__(self, ns, binary, unprivileged, *args, db=None, env=None, live_errors=False, wrap=()):
        # wrap: a command that runs the rest (a mount namespace of the test's own).
        prefix = ["ip", "netns", "exec", ns.name, *wrap]
        if unprivileged:
            prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        memory = ["--no-db"] if db is None else [] if db == "default" else ["--db", db]
        self.process = subprocess.Popen(prefix + [binary, "-w", *memory, *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        # stderr's lines as they come, for the tests that wait for a message.
        self.errors = []
        if live_errors:
            threading.Thread(target=lambda: self.errors.extend(self.process.stderr), daemon=True).start()

    def error_lines(self, needle, count=1, timeout=5):
        """Waits until count lines of stderr hold needle; all of them."""
        deadline = time.monotonic() + timeout
        while True:
            found = [line for line in list(self.errors) if needle in line]
            if len(found) >= count or time.monotonic() > deadline:
                return found
            time.sleep(0.05)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def next(self, timeout=5):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"no watch line within {timeout} s")
        if line is None:
            raise Failure(f"the watcher ended: {self.process.wait()} {self.process.stderr.read()!r}")
        return line

    def event(self, timeout=5):
        line = self.next(timeout)
        try:
            return json.loads(line)
        except ValueError:
            raise Failure(f"not a JSON line: {line!r}")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the watcher did not end on SIGINT")


def ready(ns, watcher, json_lines=True, block=1):
    """Makes marker entries (10.55.BLOCK.n) until the watcher reports one, so that it is surely
    subscribed."""
    for n in range(50):
        ns.ip(f"neigh replace 10.55.{block}.{n + 1} lladdr 02:00:00:00:{block:02x}:{n + 1:02x} dev wa0 nud permanent")
        try:
            line = watcher.next(timeout=0.2)
        except Failure:
            continue
        if json_lines:
            event = json.loads(line)
            check_equal((event["event"], event["dst"]), ("new", f"10.55.{block}.{n + 1}"), "the marker's event")
        # An earlier marker's line may follow late: take it too.
        return 1 + len(drain(watcher))
    raise Failure("the watcher never reported a marker entry")


def drain(watcher, quiet=0.3):
    lines = []
    while True:
        try:
            line = watcher.lines.get(timeout=quiet)
        except queue.Empty:
            return lines
        if line is None:
            return lines
        lines.append(line)


def test_events(ns, binary, unprivileged, data):
    # gone is off by default; --gone-after 0 tells it when the kernel removes a host's entry, as
    # these removals assert.
    w = Watcher(ns, binary, unprivileged, "-j", "--vendor-data", data, "--gone-after", "0")
    try:
        ready(ns, w)
        # (change, expected event members) in order; a state change with the same MAC makes none,
        # which the next event shows.
        steps = [
            ("neigh replace 10.55.0.10 lladdr 00:1a:2b:00:00:10 dev wa0 nud permanent",
             {"event": "new", "dst": "10.55.0.10", "lladdr": "00:1a:2b:00:00:10", "vendor": "Quote Co",
              "dev": "wa0", "state": ["PERMANENT"], "family": "inet"}),
            ("neigh replace 10.55.0.10 lladdr 00:1a:2b:00:00:10 dev wa0 nud stale", None),
            ("neigh replace 10.55.0.10 lladdr 02:00:00:00:00:99 dev wa0 nud permanent",
             {"event": "changed", "dst": "10.55.0.10", "lladdr": "02:00:00:00:00:99",
              "old_lladdr": "00:1a:2b:00:00:10"}),
            ("-6 neigh replace fd55::10 lladdr 00:1a:2b:00:06:10 dev wa0 nud reachable",
             {"event": "new", "dst": "fd55::10", "family": "inet6", "vendor": "Quote Co"}),
            ("neigh del 10.55.0.10 dev wa0", {"event": "gone", "dst": "10.55.0.10", "lladdr": "02:00:00:00:00:99"}),
        ]
        for change, expected in steps:
            ns.ip(change)
            if expected is None:
                continue
            event = w.event()
            check_equal({k: event.get(k) for k in expected}, expected, f"event of {change!r}")
            check(event["time"].endswith("Z") and "T" in event["time"], f"time of the event: {event['time']}")
            if event["event"] == "changed":
                check("ARP spoofing" in event.get("warning", ""), f"a changed MAC is flagged: {event}")
        # Entries without a MAC are no hosts and make no events (this asserted a "failed" event and
        # a "gone" one for its removal before the one rule): a failed resolution (the kernel tries
        # twice, 100 ms apart, for an address nobody holds), its removal, and a NOARP entry; the
        # next event is the marker made after them.
        ns.exec(["sh", "-c", "echo 100 > /proc/sys/net/ipv4/neigh/wa0/retrans_time_ms;"
                             " echo 2 > /proc/sys/net/ipv4/neigh/wa0/mcast_solicit"])
        ns.exec([binary, "--no-vendor", "-p", "-t", "0.1", "10.55.0.77"])
        deadline = time.monotonic() + 5
        while not any(e["dst"] == "10.55.0.77" and "FAILED" in e.get("state", []) for e in ns.ip_json("neigh show nud all")):
            check(time.monotonic() < deadline, "the probed entry never failed")
            time.sleep(0.05)
        ns.ip("neigh del 10.55.0.77 dev wa0")
        ns.ip("neigh replace 10.55.0.78 lladdr 02:00:00:00:00:78 dev wa0 nud noarp")
        ns.ip("neigh replace 10.55.0.79 lladdr 02:00:00:00:00:79 dev wa0 nud permanent")
        event = w.event()
        check_equal((event["event"], event["dst"]), ("new", "10.55.0.79"), "the event after entries without a MAC")
        # A host whose entry fails is still that host until the entry goes: no event then, and its
        # removal is gone, with the MAC it held.
        ns.ip("neigh replace 10.55.0.79 dev wa0 nud failed")
        ns.ip("neigh del 10.55.0.79 dev wa0")
        event = w.event()
        check_equal((event["event"], event["dst"], event.get("lladdr")), ("gone", "10.55.0.79", "02:00:00:00:00:79"),
                    "a host's failed entry removed")
        check_equal(drain(w), [], "no other events")
        test_overflow(ns, w)
    finally:
        status = w.stop()
        for family in ("-4", "-6"):
            ns.ip(f"{family} neigh flush dev wa0 nud all")
    check_equal(status, 0, f"exit status on SIGINT ({w.process.stderr.read().strip()})")


def test_overflow(ns, w):
    ns.batch(["neigh replace 10.55.0.20 lladdr 02:00:00:00:00:20 dev wa0 nud permanent",
              "neigh replace 10.55.0.21 lladdr 02:00:00:00:00:21 dev wa0 nud permanent"])
    check_equal(sorted(w.event()["dst"] for _ in range(2)), ["10.55.0.20", "10.55.0.21"], "entries before the stop")
    check(not notifications_dropped(ns), "no notification dropped before the burst")
    w.process.send_signal(signal.SIGSTOP)
    # The socket has as much room as rmem_max gives: entries are added until the kernel says that
    # it dropped notifications for it.
    burst = []
    while not notifications_dropped(ns):
        check(len(burst) < MAX_BURST, f"no notification dropped after {len(burst)} entries")
        more = [f"10.{96 + n // 62500}.{n // 250 % 250}.{n % 250 + 1}" for n in range(len(burst), len(burst) + BURST)]
        ns.batch([f"neigh replace {a} lladdr 02:00:01:{n // 65536:02x}:{n // 256 % 256:02x}:{n % 256:02x}"
                  f" dev wa0 nud permanent" for n, a in enumerate(more, start=len(burst))])
        burst += more
    ns.batch(["neigh del 10.55.0.20 dev wa0",
              "neigh replace 10.55.0.21 lladdr 02:00:00:00:00:77 dev wa0 nud permanent"])
    w.process.send_signal(signal.SIGCONT)
    events = []
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        events.append(w.event(timeout=10))
        if len([e for e in events if e["event"] == "new"]) >= len(burst) and any(e["event"] == "resync" for e in events):
            break
    events += [json.loads(line) for line in drain(w)]
    kinds = [e["event"] for e in events]
    check("resync" in kinds, f"an overflow is said: {kinds[:5]}...")
    resync = next(e for e in events if e["event"] == "resync")
    check("lost" in resync["warning"], f"the resync line: {resync}")
    new = [e["dst"] for e in events if e["event"] == "new"]
    missing, extra = set(burst) - set(new), set(new) - set(burst)
    check(not missing and not extra and len(new) == len(burst),
          f"every entry of the burst is new exactly once: {len(new)} new, {len(missing)} missing"
          f" ({sorted(missing)[:3]}), {len(extra)} others ({sorted(extra)[:3]})")
    check_equal([(e["event"], e.get("lladdr"), e.get("old_lladdr")) for e in events if e.get("dst") == "10.55.0.21"],
                [("changed", "02:00:00:00:00:77", "02:00:00:00:00:21")], "a change made during the overflow")
    check_equal([e["event"] for e in events if e.get("dst") == "10.55.0.20"], ["gone"],
                "an entry removed during the overflow")
    ns.ip("neigh flush dev wa0 nud permanent")


def test_text(ns, binary, unprivileged, data):
    w = Watcher(ns, binary, unprivileged, "--vendor-data", data)
    try:
        ready(ns, w, json_lines=False)
        ns.ip("neigh replace 10.55.0.30 lladdr 00:1a:2b:00:00:30 dev wa0 nud permanent")
        line = w.next()
        fields = line.split()
        # The reverse name comes before the address ("-": the namespace resolves none).
        check_equal(fields[1:7], ["new", "-", "10.55.0.30", "00:1a:2b:00:00:30", "PERMANENT", "wa0"],
                    f"text line {line!r}")
        check(line.rstrip("\n").endswith("Quote Co"), f"vendor ends the text line: {line!r}")
        ns.ip("neigh replace 10.55.0.30 lladdr 00:1a:2b:00:00:31 dev wa0 nud permanent")
        line = w.next()
        check(line.split()[1:5] == ["changed", "-", "10.55.0.30", "00:1a:2b:00:00:31"] and "was 00:1a:2b:00:00:30" in line
              and "ARP spoofing" in line, f"text line of a changed MAC: {line!r}")
    finally:
        status = w.stop()
    check_equal(status, 0, "exit status on SIGINT")
    ns.ip("neigh flush dev wa0 nud permanent")


def test_link_names(ns, binary, unprivileged):
    """The interface an event names is the one of the moment: a link made, then renamed, while the
    watch runs."""
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor")
    try:
        ready(ns, w, block=10)
        ns.ip("link add wc0 type veth peer name wd0")
        ns.ip("link set wc0 up")
        ns.ip("neigh replace 10.56.0.1 lladdr 02:00:00:00:56:01 dev wc0 nud permanent")
        expect(w, {"event": "new", "dst": "10.56.0.1", "dev": "wc0"}, "an entry on a link made while watching")
        ns.ip("link set wc0 down")
        ns.ip("link set wc0 name we0")
        ns.ip("link set we0 up")
        ns.ip("neigh replace 10.56.0.2 lladdr 02:00:00:00:56:02 dev we0 nud permanent")
        expect(w, {"event": "new", "dst": "10.56.0.2", "dev": "we0"}, "an entry on a renamed link")
    finally:
        ns.ip("link del we0", check_rc=False)
        status = w.stop()
    check_equal(status, 0, "exit status on SIGINT")
    ns.ip("neigh flush dev wa0 nud permanent")


def test_count(ns, binary, unprivileged):
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--count", "3")
    try:
        seen = ready(ns, w)
        for n in range(10):
            if w.process.poll() is not None:
                break
            ns.ip(f"neigh replace 10.55.2.{n + 1} lladdr 02:00:00:00:02:{n + 1:02x} dev wa0 nud permanent")
            try:
                w.event(timeout=2)
                seen += 1
            except Failure:
                break
        w.process.wait(timeout=5)
        seen += len(drain(w))
    finally:
        status = w.stop()
    check_equal((status, seen), (0, 3), "exit status and events with --count 3")
    ns.ip("neigh flush dev wa0 nud permanent")


def watch_until_done(ns, binary, unprivileged, args, stdout):
    """Runs quistral-cli -w ARGS, making new entries (MACs of the 00:00:5e block) until it ends."""
    prefix = ["ip", "netns", "exec", ns.name]
    if unprivileged:
        prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    # SIGPIPE stays ignored, as this test's own is, so that a closed pipe shows as a write error.
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(ns.cache, "nobody" if unprivileged else "root"))
    process = subprocess.Popen(prefix + [binary, "-w", "--no-db", *args], stdout=stdout, stderr=subprocess.PIPE,
                               restore_signals=False, env=env)
    deadline = time.monotonic() + 20
    n = 0
    try:
        while time.monotonic() < deadline:
            n += 1
            ns.ip(f"neigh replace 10.55.3.{n % 250 + 1} lladdr 00:00:5e:00:03:{n % 250 + 1:02x} dev wa0 nud permanent")
            try:
                out, err = process.communicate(timeout=0.2)
                return process.returncode, out, err.decode()
            except subprocess.TimeoutExpired:
                continue
        raise Failure(f"quistral-cli -w {' '.join(args)} did not end within 20 s")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        ns.ip("neigh flush dev wa0 nud permanent")


def test_unwritable(ns, binary, unprivileged):
    """An output that refuses every write ends the watch with status 2 and one message."""
    for what, reason in (("/dev/full", "No space left on device"), ("a pipe closed by its reader", "Broken pipe")):
        if what == "/dev/full":
            out = os.open("/dev/full", os.O_WRONLY)
        else:
            reader, out = os.pipe()
            os.close(reader)
        try:
            status, _, err = watch_until_done(ns, binary, unprivileged, ["--no-vendor"], out)
        finally:
            os.close(out)
        check_equal((status, err), (2, f"quistral-cli: cannot write the output: {reason}\n"), f"-w on {what}")


def test_csv(ns, binary, unprivileged, data):
    """CSV events parse with the header's field count whatever the vendor's name holds."""
    status, out, err = watch_until_done(ns, binary, unprivileged, ["--csv", "--count", "2", "--vendor-data", data],
                                        subprocess.PIPE)
    check_equal((status, err), (0, ""), "-w --csv --count 2")
    rows = list(csv.reader(io.StringIO(out.decode(), newline="")))
    check_equal(len(rows), 3, f"a header and two events: {out!r}")
    header = rows[0]
    check(all(k in header for k in ("time", "event", "dev", "dst", "lladdr", "vendor", "name", "old_lladdr",
                                    "randomized", "source", "last_seen")), f"the CSV header: {header}")
    for row in rows[1:]:
        check_equal(len(row), len(header), f"fields of {row}")
        event = dict(zip(header, row))
        check_equal((event["event"], event["vendor"], event["local"]), ("new", "Google, Inc.", "false"),
                    f"CSV event {event}")


def own_folder(stack, unprivileged):
    """A folder of the watching user's own that nobody else can write."""
    folder = temp_dir(stack)
    os.chmod(folder, 0o711)
    mine = os.path.join(folder, "state")
    os.mkdir(mine, 0o700)
    if unprivileged:
        os.chown(mine, 65534, 65534)
    return mine


def expect(w, expected, what):
    event = w.event()
    check_equal({k: event.get(k) for k in expected}, expected, what)


A, B, C, D = "02:00:00:00:04:01", "02:00:00:00:04:03", "02:00:00:00:04:0c", "02:00:00:00:04:0d"


def test_memory(stack, ns, binary, unprivileged):
    """A watch started again continues from its database: nothing it knows is new again, a known
    MAC at another address is new-address, and an address at another MAC is changed, with the MAC
    the database had for it even when the table no longer does."""
    ns.ip("neigh flush dev wa0 nud all")
    ns.ip(f"neigh replace 10.55.4.1 lladdr {A} dev wa0 nud permanent")
    path = os.path.join(own_folder(stack, unprivileged), "stations.db")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", db=path)
    try:
        # Unknown to an empty database, the table's host at start is new.
        expect(w, {"event": "new", "dst": "10.55.4.1", "lladdr": A}, "a host of the table at start")
        ready(ns, w, block=5)
        ns.ip(f"neigh replace 10.55.4.2 lladdr {A} dev wa0 nud permanent")
        expect(w, {"event": "new-address", "dst": "10.55.4.2", "lladdr": A}, "a known MAC at another address")
        ns.ip(f"neigh replace 10.55.4.3 lladdr {B} dev wa0 nud permanent")
        expect(w, {"event": "new", "dst": "10.55.4.3", "lladdr": B}, "a MAC never seen")
    finally:
        check_equal(w.stop(), 0, "exit status of the first watch")
    ns.ip("neigh del 10.55.4.2 dev wa0")
    ns.ip("neigh del 10.55.4.3 dev wa0")

    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--gone-after", "0", db=path)
    try:
        # The table's hosts at start (10.55.4.1 and the first run's markers) are known: the first
        # line is this run's marker.
        ready(ns, w, block=6)
        # Known stations back in the table make no line: the next one is the change after them.
        ns.ip(f"neigh replace 10.55.4.3 lladdr {B} dev wa0 nud permanent")
        ns.ip(f"neigh replace 10.55.4.2 lladdr {A} dev wa0 nud permanent")
        ns.ip(f"neigh replace 10.55.4.3 lladdr {C} dev wa0 nud permanent")
        expect(w, {"event": "changed", "dst": "10.55.4.3", "lladdr": C, "old_lladdr": B}, "a change in the table")
        ns.ip("neigh del 10.55.4.2 dev wa0")
        expect(w, {"event": "gone", "dst": "10.55.4.2", "lladdr": A}, "a removal")
        ns.ip(f"neigh replace 10.55.4.2 lladdr {D} dev wa0 nud permanent")
        expect(w, {"event": "changed", "dst": "10.55.4.2", "lladdr": D, "old_lladdr": A},
               "a change that only the database remembers")
        # sqlite3 reads what is committed while the watch runs: within a second of the event.
        deadline = time.monotonic() + 3
        while True:
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
                committed = db.execute("SELECT count(*) FROM events WHERE mac=?", (D,)).fetchone()[0]
            if committed or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        check_equal(committed, 1, "the last event committed while the watch runs")
    finally:
        check_equal(w.stop(), 0, "exit status of the second watch")
    ns.ip("neigh flush dev wa0 nud all")

    with sqlite3.connect(path) as db:
        check_equal(db.execute("PRAGMA user_version").fetchone()[0], 2, "schema version")
        check_equal(db.execute("PRAGMA journal_mode").fetchone()[0], "wal", "journal mode")
        stations = db.execute("SELECT mac, address, interface, first_seen <= last_seen FROM stations"
                              " WHERE address LIKE '10.55.4.%' ORDER BY address, mac").fetchall()
        check_equal(stations, [(A, "10.55.4.1", "wa0", 1), (A, "10.55.4.2", "wa0", 1), (D, "10.55.4.2", "wa0", 1),
                               (B, "10.55.4.3", "wa0", 1), (C, "10.55.4.3", "wa0", 1)], "stations kept")
        events = db.execute("SELECT event, mac, address, old_mac FROM events WHERE address LIKE '10.55.4.%'"
                            " ORDER BY id").fetchall()
        check_equal(events, [("new", A, "10.55.4.1", None), ("new-address", A, "10.55.4.2", None),
                             ("new", B, "10.55.4.3", None), ("changed", C, "10.55.4.3", B),
                             ("gone", A, "10.55.4.2", None), ("changed", D, "10.55.4.2", A)], "events kept")
        twice = db.execute("SELECT mac FROM events WHERE event='new' GROUP BY mac HAVING count(*) > 1").fetchall()
        check_equal(twice, [], "MACs told new more than once over both runs")
    # The group may read it as the umask (022 here) lets it, and SQLite's files (the connection
    # above still holds them) follow.
    check_equal({suffix: stat.S_IMODE(os.stat(path + suffix).st_mode) for suffix in ("", "-wal", "-shm")},
                {"": 0o640, "-wal": 0o640, "-shm": 0o640}, "the database's modes")
    test_history(ns, binary, unprivileged, path)


def history(ns, binary, unprivileged, path, *args):
    p = ns.exec([binary, "--history", *args, "--db", path], unprivileged=unprivileged)
    return p.returncode, p.stdout, p.stderr


def test_history(ns, binary, unprivileged, path):
    """--history shows what test_memory's two watches left: each address a MAC had, each MAC an
    address had, and their events, in every format."""
    status, out, err = history(ns, binary, unprivileged, path, A.upper().replace(":", "-"), "-j")
    check_equal((status, err), (0, ""), "--history of a MAC")
    records = json.loads(out)
    check_equal([(r["record"], r.get("event"), r["dst"], r.get("old_lladdr")) for r in records],
                [("station", None, "10.55.4.1", None), ("station", None, "10.55.4.2", None),
                 ("event", "new", "10.55.4.1", None), ("event", "new-address", "10.55.4.2", None),
                 ("event", "gone", "10.55.4.2", None), ("event", "changed", "10.55.4.2", A)],
                "the stations and events of a MAC, the change away from it included")
    check(all(r["dev"] == "wa0" and r["time"].endswith("Z") for r in records), f"where and when: {records}")
    check(all(r["time"] <= r["last_seen"] for r in records if r["record"] == "station"), f"first and last: {records}")
    status, out, err = history(ns, binary, unprivileged, path, "10.55.4.2", "--csv")
    check_equal((status, err), (0, ""), "--history of an address")
    rows = list(csv.DictReader(io.StringIO(out, newline="")))
    check_equal(sorted((r["record"], r["lladdr"]) for r in rows if r["record"] == "station"),
                [("station", A), ("station", D)], "each MAC the address had")
    status, out, err = history(ns, binary, unprivileged, path, "10.55.4.3")
    check_equal((status, err), (0, ""), "--history as text")
    lines = out.splitlines()
    check(len(lines) == 4 and all("10.55.4.3" in line and "wa0" in line for line in lines)
          and sum("changed" in line for line in lines) == 1, f"text lines of an address: {out!r}")
    for subject, expected in (("10.55.99.1", (1, "", "")),
                              # A literal refused as every mode refuses it ("not-an-address" was refused
                              # here before --history took host names; names are tested in test_arpwatch).
                              ("10.1", (2, "", "quistral-cli: 10.1: not an address in dotted-decimal form: it "
                                               "would mean 10.0.0.1\n"))):
        check_equal(history(ns, binary, unprivileged, path, subject), expected, f"--history {subject}")


def test_default_and_refusals(stack, ns, binary, unprivileged):
    """The database goes under XDG_STATE_HOME by default; a newer schema, a second watch and a folder
    that others can write are each said once, and the watch goes on without the database."""
    state = own_folder(stack, unprivileged)
    env = dict(os.environ, XDG_STATE_HOME=state)
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", db="default", env=env)
    try:
        ready(ns, w, block=7)
        # SQLite is loaded by the watch alone.
        with open(f"/proc/{w.process.pid}/maps") as maps:
            check("libsqlite3" in maps.read(), "the watch maps SQLite")
    finally:
        check_equal(w.stop(), 0, "exit status of a watch with the default database")
    made = os.path.join(state, "quistral-nembrin")
    check_equal((stat.S_IMODE(os.stat(made).st_mode), os.path.exists(os.path.join(made, "stations.db"))),
                (0o700, True), "the default database's folder")
    libraries = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    check("libsqlite3" not in libraries, f"quistral-cli itself links no SQLite: {libraries}")

    newer = os.path.join(own_folder(stack, unprivileged), "newer.db")
    with sqlite3.connect(newer) as db:
        db.execute("PRAGMA user_version=99")
    if unprivileged:
        os.chown(newer, 65534, 65534)
    open_to_all = temp_dir(stack)
    os.chmod(open_to_all, 0o777)
    held = os.path.join(own_folder(stack, unprivileged), "held.db")
    ns.ip("neigh flush dev wa0 nud all")
    holder = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", db=held)
    try:
        ready(ns, holder, block=8)
        for db, said in ((newer, "has schema version 99, which this program (version 2) does not know"),
                         (os.path.join(open_to_all, "stations.db"), "can be written by others"),
                         (held, "is in use by another watch")):
            # Without its database the watch knows only the table: each marker is new.
            ns.ip("neigh flush dev wa0 nud all")
            w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", db=db)
            try:
                ready(ns, w, block=9)
            finally:
                status = w.stop()
            err = w.process.stderr.read()
            check_equal((status, err.count("\n"), said in err, "watching without one" in err), (0, 1, True, True),
                        f"--db {db}: {err!r}")
    finally:
        check_equal(holder.stop(), 0, "exit status of the watch holding its database")
    with sqlite3.connect(newer) as db:
        check_equal(db.execute("PRAGMA user_version").fetchone()[0], 99, "a newer database left as it was")
    ns.ip("neigh flush dev wa0 nud all")


def hook_folder(stack, unprivileged):
    """A folder for hooks and what they leave, which the watching user can write."""
    folder = temp_dir(stack)
    os.chmod(folder, 0o755)
    if unprivileged:
        os.chown(folder, 65534, 65534)
    return folder


def write_hook(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return path


def wait_for(what, found, timeout=5):
    deadline = time.monotonic() + timeout
    while not found():
        check(time.monotonic() < deadline, f"{what} within {timeout} s")
        time.sleep(0.05)


def test_hook_fields(stack, ns, binary, unprivileged):
    """The program gets each printed event in its variables and the printed JSON object on its
    stdin, in an environment of nothing else; its output and its failing status are told, escaped."""
    out = hook_folder(stack, unprivileged)
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui="MA-L,001A2C,Esc\x1bCo,x\n")
    hook = write_hook(out, "hook", f'env > "{out}/env.$$.part"; cat > "{out}/json.$$"; mv "{out}/env.$$.part" "{out}/env.$$"\n'
                                   'printf "hook said \\033[31m\\n"; exit 3\n')
    env = dict(os.environ, QN_WATCH_ONLY="secret")
    w = Watcher(ns, binary, unprivileged, "-j", "--vendor-data", data, "--exec", hook, "--exec-cooldown", "0",
                env=env, live_errors=True)
    try:
        markers = ready(ns, w, block=10)
        ns.ip("neigh replace 10.55.11.1 lladdr 00:1a:2c:00:00:01 dev wa0 nud permanent")
        ns.ip("neigh replace 10.55.11.1 lladdr 00:1a:2c:00:00:02 dev wa0 nud permanent")
        printed = [w.event(), w.event()]
        wait_for("a run per event", lambda: len([n for n in os.listdir(out) if n.startswith("env.")
                                                 and not n.endswith(".part")]) == markers + 2)
        runs = []
        for name in os.listdir(out):
            if name.startswith("env.") and not name.endswith(".part"):
                pid = name.split(".")[1]
                with open(os.path.join(out, name)) as f:
                    variables = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
                with open(os.path.join(out, f"json.{pid}")) as f:
                    runs.append((variables, json.loads(f.read())))
        by_mac = {variables.get("QUISTRAL_MAC"): (variables, stdin) for variables, stdin in runs}
        for event in printed:
            variables, stdin = by_mac[event["lladdr"]]
            check_equal(stdin, event, "the JSON on the program's stdin")
            expected = {"QUISTRAL_EVENT": event["event"], "QUISTRAL_ADDRESS": "10.55.11.1",
                        "QUISTRAL_INTERFACE": "wa0", "QUISTRAL_TIME": event["time"], "QUISTRAL_FAMILY": "inet",
                        "QUISTRAL_VENDOR": "Esc\\x1bCo", "QUISTRAL_OLD_MAC": event.get("old_lladdr")}
            check_equal({k: variables.get(k) for k in expected}, expected, f"variables of {event['event']}")
            others = sorted(k for k in variables if not k.startswith("QUISTRAL_") and k not in ("PATH", "PWD", "SHLVL", "_"))
            check_equal(others, [], "variables that are not the event's")
        check_equal(printed[1]["old_lladdr"], "00:1a:2c:00:00:01", "the change's old MAC")
        said = w.error_lines("hook said", markers + 2)
        check(len(said) == markers + 2 and all(line.endswith("hook said \\x1b[31m\n") for line in said),
              f"the program's output, escaped: {said}")
        check_equal(len(w.error_lines("exited with status 3", markers + 2)), markers + 2, "a failing status told")
    finally:
        check_equal(w.stop(), 0, "exit status of a watch with a hook")
    ns.ip("neigh flush dev wa0 nud permanent")


def test_hook_limits(stack, ns, binary, unprivileged):
    """A program that hangs is killed at its limit with what it started, while the watch goes on
    printing; a missing one is told once; a MAC's events in its cool-down run nothing; events
    beyond the jobs and the queue are dropped and counted."""
    out = hook_folder(stack, unprivileged)
    hang = write_hook(out, "hang", f'sleep 60 & echo $! > "{out}/sleeper"; wait\n')
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--exec", hang, "--exec-timeout", "500ms",
                "--exec-cooldown", "0", live_errors=True)
    try:
        markers = ready(ns, w, block=12)
        for n in range(3):
            ns.ip(f"neigh replace 10.55.13.{n + 1} lladdr 02:00:00:00:13:{n + 1:02x} dev wa0 nud permanent")
            check_equal(w.event(timeout=0.4)["dst"], f"10.55.13.{n + 1}", "an event while programs hang")
        check_equal(len(w.error_lines("killed", markers + 3)), markers + 3, "each hanging program killed")
        with open(os.path.join(out, "sleeper")) as f:
            sleeper = int(f.read())
        wait_for("the hanging program's child gone", lambda: not os.path.exists(f"/proc/{sleeper}")
                 or open(f"/proc/{sleeper}/stat").read().split()[2] == "Z")
    finally:
        check_equal(w.stop(), 0, "exit status after hanging programs")
    ns.ip("neigh flush dev wa0 nud permanent")

    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--exec", os.path.join(out, "missing"),
                live_errors=True)
    try:
        markers = ready(ns, w, block=14)
        for n in range(3):
            ns.ip(f"neigh replace 10.55.15.{n + 1} lladdr 02:00:00:00:15:{n + 1:02x} dev wa0 nud permanent")
            w.event()
    finally:
        check_equal(w.stop(), 0, "exit status with a missing program")
    check_equal([line.split(": ", 2)[2] for line in w.errors], ["cannot run the hook: No such file or directory\n"],
                f"a missing program told once over {markers + 3} events")
    ns.ip("neigh flush dev wa0 nud permanent")

    count = write_hook(out, "count", f'echo "$QUISTRAL_MAC" >> "{out}/runs"\n')
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--exec", count, "--exec-cooldown", "1500ms",
                live_errors=True)
    runs = os.path.join(out, "runs")
    try:
        ready(ns, w, block=16)
        mac = "02:00:00:00:17:01"
        started = time.monotonic()
        for n in range(5):
            ns.ip(f"neigh replace 10.55.17.{n + 1} lladdr {mac} dev wa0 nud permanent")
            w.event()
        check(time.monotonic() - started < 1.5, "the storm within the cool-down")
        wait_for("the cool-down's end told", lambda: w.error_lines("4 more events of " + mac, timeout=0))
        ns.ip(f"neigh replace 10.55.17.9 lladdr {mac} dev wa0 nud permanent")
        w.event()
        wait_for("a run after the cool-down", lambda: open(runs).read().count(mac) == 2)
    finally:
        check_equal(w.stop(), 0, "exit status with a cool-down")
    with open(runs) as f:
        check_equal(f.read().count(mac), 2, "runs for a MAC's storm and its event after the cool-down")
    ns.ip("neigh flush dev wa0 nud permanent")

    slow = write_hook(out, "slow", f'sleep 1; echo "$QUISTRAL_ADDRESS" >> "{out}/slow-runs"\n')
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--exec", slow, "--exec-jobs", "1",
                "--exec-queue", "1", live_errors=True)
    try:
        ns.ip("neigh flush dev wa0 nud permanent")
        time.sleep(0.3)
        ns.batch([f"neigh replace 10.55.18.{n + 1} lladdr 02:00:00:00:18:{n + 1:02x} dev wa0 nud permanent"
                  for n in range(5)])
        check_equal(sorted(w.event()["dst"] for _ in range(5)), [f"10.55.18.{n + 1}" for n in range(5)],
                    "every event printed")
        dropped = w.error_lines("events ran no hook", timeout=5)
        check(len(dropped) == 1 and "3 events ran no hook: 1 were running and 1 waiting" in dropped[0],
              f"the dropped events counted: {w.errors}")
        wait_for("the running and the waiting run", lambda: os.path.exists(os.path.join(out, "slow-runs"))
                 and len(open(os.path.join(out, "slow-runs")).read().split()) == 2)
    finally:
        check_equal(w.stop(), 0, "exit status with a full queue")
    ns.ip("neigh flush dev wa0 nud permanent")

M1, M2, M3, M4, M5, M6, M7 = (f"00:1a:2b:00:10:0{n}" for n in range(1, 8))
R1, R2 = "02:00:00:00:10:01", "9a:00:00:00:10:02"


def events_until(w, wanted, what, timeout=5):
    """The events up to and with the first for which wanted(event) holds."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        seen.append(w.event(timeout=max(0.1, deadline - time.monotonic())))
        if wanted(seen[-1]):
            return seen
    raise Failure(f"{what}: not among {seen}")


def test_kinds(stack, ns, binary, unprivileged):
    """The events beyond new and changed, weighed against a database: flip-flop, a bogon beside a
    link-local address, the reverse name in each event, and returned after an absence the test
    writes into the database; then gone after an absence."""
    ns.ip("neigh flush dev wa0 nud all")
    path = os.path.join(own_folder(stack, unprivileged), "stations.db")
    w = Watcher(ns, binary, unprivileged, "-j", "--vendor-data", ns.vendors, db=path)
    try:
        ready(ns, w, block=10)
        steps = [
            (f"neigh replace 10.55.10.2 lladdr {M1} dev wa0 nud permanent",
             {"event": "new", "dst": "10.55.10.2", "lladdr": M1, "name": "station2.test", "vendor": "Quote Co",
              "randomized": False, "source": "kernel"}),
            (f"neigh replace 10.55.10.2 lladdr {M2} dev wa0 nud permanent",
             {"event": "changed", "lladdr": M2, "old_lladdr": M1, "name": "station2.test"}),
            (f"neigh replace 10.55.10.2 lladdr {M1} dev wa0 nud permanent",
             {"event": "flip-flop", "lladdr": M1, "old_lladdr": M2}),
            # Outside 10.55.0.0/16 and 10.96.0.0/11: a bogon, kept as no station.
            (f"neigh replace 10.56.0.1 lladdr {M3} dev wa0 nud permanent",
             {"event": "bogon", "dst": "10.56.0.1", "lladdr": M3}),
            (f"neigh replace 169.254.7.7 lladdr {M3} dev wa0 nud permanent",
             {"event": "new", "dst": "169.254.7.7", "lladdr": M3}),
            (f"neigh replace 10.55.10.3 lladdr {R1} dev wa0 nud permanent",
             {"event": "new", "lladdr": R1, "randomized": True}),
        ]
        for change, expected in steps:
            ns.ip(change)
            expect(w, expected, f"event of {change!r}")
        # A subnet added while the watch runs is one of the interface's from then on (the subnets
        # are read again at most once a second).
        ns.ip("addr add 10.56.0.254/24 dev wa0")
        time.sleep(1.1)
        ns.ip(f"neigh replace 10.56.0.2 lladdr {M3} dev wa0 nud permanent")
        expect(w, {"event": "new-address", "dst": "10.56.0.2", "lladdr": M3}, "a station in the added subnet")
        ns.ip("addr del 10.56.0.254/24 dev wa0")
        check("flip-flop" not in drain(w), "no other events")
    finally:
        check_equal(w.stop(), 0, "exit status of the watch")
    with sqlite3.connect(path) as db:
        check_equal(db.execute("SELECT name, randomized FROM stations WHERE mac=?", (M1,)).fetchall(),
                    [("station2.test", 0)], "the name and mark kept with the station")
        check_equal(db.execute("SELECT count(*) FROM stations WHERE address='10.56.0.1'").fetchone()[0], 0,
                    "a bogon kept as no station")
        check_equal(db.execute("SELECT randomized FROM stations WHERE mac=?", (R1,)).fetchall(), [(1,)],
                    "a randomized MAC marked")
        # Both MACs of 10.55.10.2 last seen long ago, M1 the later.
        db.execute("UPDATE stations SET last_seen='2020-01-02T00:00:00.000Z' WHERE mac=?", (M1,))
        db.execute("UPDATE stations SET last_seen='2020-01-01T00:00:00.000Z' WHERE mac=?", (M2,))
    ns.ip("neigh flush dev wa0 nud all")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", db=path)
    try:
        ready(ns, w, block=11)
        ns.ip(f"neigh replace 10.55.10.2 lladdr {M1} dev wa0 nud permanent")
        expect(w, {"event": "returned", "lladdr": M1, "last_seen": "2020-01-02T00:00:00.000Z"},
               "a station back after years")
    finally:
        check_equal(w.stop(), 0, "exit status of the second watch")
    ns.ip("neigh flush dev wa0 nud all")

    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--gone-after", "1s")
    try:
        ready(ns, w, block=12)
        ns.ip(f"neigh replace 10.55.10.4 lladdr {M4} dev wa0 nud permanent")
        started = time.monotonic()
        seen = events_until(w, lambda e: e["event"] == "gone" and e["dst"] == "10.55.10.4", "gone after 1 s")
        check(time.monotonic() - started >= 0.9, f"gone only after the absence: {seen}")
        check_equal([e["event"] for e in seen if e["dst"] == "10.55.10.4"], ["new", "gone"], "the station's events")
        check(seen[-1]["last_seen"] < seen[-1]["time"], f"when it was last seen: {seen[-1]}")
    finally:
        check_equal(w.stop(), 0, "exit status of the watch with --gone-after")
    ns.ip("neigh flush dev wa0 nud all")


def test_choosing(stack, ns, binary, unprivileged):
    """--events and watch.conf choose what is printed: muted MACs and addresses, randomized MACs
    grouped; a bad line stops the watch with its number."""
    folder = own_folder(stack, unprivileged)
    config = os.path.join(folder, "watch.conf")
    with open(config, "w") as f:
        f.write(f"# muted\nmute-mac {M4}\nmute-address 10.55.13.9\nrandomized group\n")
    if unprivileged:
        os.chown(config, 65534, 65534)
    ns.ip("neigh flush dev wa0 nud all")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "-n", "--events", "changed,bogon",
                "--config", config)
    try:
        # Only bogons and changes are printed: a bogon marker says the watch is subscribed.
        for n in range(50):
            ns.ip(f"neigh replace 10.58.0.{n + 1} lladdr 00:1a:2b:00:13:{n + 1:02x} dev wa0 nud permanent")
            try:
                check_equal(json.loads(w.next(timeout=0.2))["event"], "bogon", "the marker's event")
                break
            except Failure:
                continue
        drain(w)
        for change in (f"10.55.13.5 lladdr {M5}",  # new: not chosen
                       f"10.55.13.5 lladdr {M4}",  # changed to a muted MAC
                       f"10.55.13.9 lladdr {M5}",  # new-address
                       f"10.55.13.9 lladdr {M6}",  # changed at a muted address
                       f"10.55.13.6 lladdr {R1}",
                       f"10.55.13.6 lladdr {R2}",  # one randomized MAC after another: one station
                       f"10.55.13.6 lladdr {M7}"):
            ns.ip(f"neigh replace {change} dev wa0 nud permanent")
        expect(w, {"event": "changed", "dst": "10.55.13.6", "lladdr": M7, "old_lladdr": R2},
               "the first event chosen and not muted")
        check_equal(drain(w), [], "no other events")
    finally:
        check_equal(w.stop(), 0, "exit status of the watch with --events and --config")
    ns.ip("neigh flush dev wa0 nud all")
    with open(config, "a") as f:
        f.write("gone-after soon\n")
    p = ns.exec([binary, "-w", "--no-db", "--config", config], unprivileged=unprivileged)
    check_equal((p.returncode, p.stdout, p.stderr),
                (2, "", f"quistral-cli: {config}:5: 'soon' is no duration (give 90s, 10m, 12h, 30d) or off\n"),
                "a bad line of watch.conf")


PEER, PEER_MAC = "10.55.20.2", "00:1a:2b:00:20:02"


def arpwatch_file(stack):
    """An arp.dat that arpwatch itself wrote: it listens in a namespace of its own while a peer
    namespace sends a datagram to it (an ARP request first), and writes its file when stopped."""
    folder = temp_dir(stack)
    path = os.path.join(folder, "arp.dat")
    open(path, "w").close()
    listener = Namespace(stack, "aw", f"{PEER} peer-two.test\n")
    peer = Namespace(stack, "ap")
    listener.ip(f"link add wa0 type veth peer name wb0 netns {peer.name}")
    peer.ip(f"link set wb0 address {PEER_MAC}")
    listener.ip("addr add 10.55.20.1/16 dev wa0")
    peer.ip(f"addr add {PEER}/16 dev wb0")
    listener.ip("link set wa0 up")
    peer.ip("link set wb0 up")
    arpwatch = subprocess.Popen(["ip", "netns", "exec", listener.name, "arpwatch", "-d", "-Q", "-f", path, "-i", "wa0"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in arpwatch.stdout], daemon=True).start()
    out = ""
    try:
        # Each datagram after a flush of the peer's table starts with an ARP request, until arpwatch,
        # which says so with -d, has seen one.
        deadline = time.monotonic() + 10
        while f"new station ({PEER})" not in out and time.monotonic() < deadline:
            peer.ip("neigh flush dev wb0")
            peer.exec(["python3", "-c", "import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM);"
                                        f" s.bind(('{PEER}', 0)); s.sendto(b'x', ('10.55.20.1', 9))"])
            try:
                while True:
                    out += lines.get(timeout=0.3)
            except queue.Empty:
                pass
        arpwatch.send_signal(signal.SIGTERM)
        arpwatch.wait(timeout=10)
    finally:
        if arpwatch.poll() is None:
            arpwatch.kill()
            arpwatch.wait()
    with open(path) as f:
        text = f.read()
    check(PEER in text and PEER_MAC in text, f"arpwatch saw the peer: {text!r} {out!r}")
    return text


def test_arpwatch(stack, ns, binary, unprivileged, arp_dat):
    """--import-arpwatch takes what arpwatch wrote: a station it knew is no new one to the watch;
    a bad line is said with its number, escaped; --history finds a host by name; --retention prunes
    what is older."""
    folder = own_folder(stack, unprivileged)
    path = os.path.join(folder, "stations.db")
    dat = os.path.join(folder, "arp.dat")
    with open(dat, "w") as f:
        f.write(arp_dat + "00:1a:2b:00:20:09\t10.55.20.9\t1799121901\tbad\x1b[2Jname\twa0\textra\n"
                + "00:1a:2b:00:20:08\t10.55.20.8\t1799121901\tcontrol\x1b[2Jname\twa0\n")
    if unprivileged:
        os.chown(dat, 65534, 65534)
    p = ns.exec([binary, "--import-arpwatch", dat, "--db", path], unprivileged=unprivileged)
    lines = arp_dat.count("\n")
    check_equal((p.returncode, p.stdout, p.stderr),
                (1, f"{lines + 1} stations imported, 1 lines refused\n",
                 f"quistral-cli: {dat}:{lines + 1}: more than five fields\n"), "--import-arpwatch")
    with sqlite3.connect(path) as db:
        check_equal(db.execute("SELECT name FROM stations WHERE mac=?", (PEER_MAC,)).fetchall(), [("peer-two",)],
                    "arpwatch's name kept")
        db.execute("INSERT INTO stations(mac, address, interface, first_seen, last_seen) VALUES"
                   " ('00:1a:2b:00:20:07', '10.55.20.7', 'wa0', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')")
        db.execute("INSERT INTO events(time, event, mac, address, interface) VALUES"
                   " ('2020-01-01T00:00:00.000Z', 'new', '00:1a:2b:00:20:07', '10.55.20.7', 'wa0')")
    p = ns.exec([binary, "--history", "10.55.20.8", "--db", path], unprivileged=unprivileged)
    check(p.returncode == 0 and "\x1b" not in p.stdout and "control\\x1b[2Jname" in p.stdout,
          f"a name from the file escaped in text: {p.stdout!r}")

    ns.ip("neigh flush dev wa0 nud all")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor", "--retention", "30d", db=path)
    try:
        ready(ns, w, block=21)
        # The station arpwatch knew makes no event: the next one is the new station after it.
        ns.ip(f"neigh replace {PEER} lladdr {PEER_MAC} dev wa0 nud permanent")
        ns.ip("neigh replace 10.55.20.3 lladdr 00:1a:2b:00:20:03 dev wa0 nud permanent")
        expect(w, {"event": "new", "dst": "10.55.20.3"}, "the event after a station arpwatch knew")
    finally:
        check_equal(w.stop(), 0, "exit status of the watch after the import")
    ns.ip("neigh flush dev wa0 nud all")
    with sqlite3.connect(path) as db:
        check_equal(db.execute("SELECT count(*) FROM stations WHERE last_seen < '2021'").fetchone()[0], 0,
                    "a station unseen for years pruned")
        check_equal(db.execute("SELECT count(*) FROM events WHERE time < '2021'").fetchone()[0], 0,
                    "an event of years ago pruned")
    for fmt in ("-j", "--csv", None):
        p = ns.exec([binary, "--history", "peer-two.test", "--db", path] + ([fmt] if fmt else []),
                    unprivileged=unprivileged)
        check_equal((p.returncode, p.stderr), (0, ""), f"--history of a host name ({fmt})")
        if fmt == "-j":
            records = json.loads(p.stdout)
            check_equal([(r["record"], r["dst"], r["lladdr"], r.get("name")) for r in records],
                        [("station", PEER, PEER_MAC, "peer-two")], "the host's station")
        elif fmt == "--csv":
            rows = list(csv.DictReader(io.StringIO(p.stdout, newline="")))
            check_equal([(r["dst"], r["name"]) for r in rows], [(PEER, "peer-two")], "the host's station in CSV")
        else:
            check(PEER in p.stdout and "peer-two" in p.stdout, f"the host's station in text: {p.stdout!r}")
    p = ns.exec([binary, "--history", "nowhere.test", "--db", path], unprivileged=unprivileged)
    check(p.returncode == 2 and p.stderr.startswith("quistral-cli: nowhere.test: "), f"a name without address: {p}")


def test_silent_names(ns, binary, unprivileged):
    """A name server that never answers holds no event past its wait of a second: two stations at
    once come out without names, well before the resolver's own timeout of 5 s."""
    resolv = os.path.join(ns.etc, "resolv.conf")
    with open(resolv, "w") as f:
        f.write("nameserver 10.55.99.53\noptions timeout:5 attempts:1\n")
    # The server's queries leave wa0 for a MAC that nothing on the link holds: they go unanswered.
    ns.ip("neigh replace 10.55.99.53 lladdr 02:00:00:00:99:53 dev wa0 nud permanent")
    w = Watcher(ns, binary, unprivileged, "-j", "--no-vendor")
    try:
        # Markers until one is told, each a second late; then the later markers' lines.
        for n in range(50):
            ns.ip(f"neigh replace 10.55.14.{n + 1} lladdr 02:00:00:00:14:{n + 1:02x} dev wa0 nud permanent")
            try:
                w.next(timeout=0.2)
                break
            except Failure:
                continue
        drain(w, quiet=1.5)
        started = time.monotonic()
        ns.batch(["neigh replace 10.55.14.100 lladdr 00:1a:2b:00:14:64 dev wa0 nud permanent",
                  "neigh replace 10.55.14.101 lladdr 00:1a:2b:00:14:65 dev wa0 nud permanent"])
        seen = events_until(w, lambda e: e["dst"] == "10.55.14.101", "the second station", timeout=10)
        elapsed = time.monotonic() - started
        ours = [e for e in seen if e["dst"] in ("10.55.14.100", "10.55.14.101")]
        check_equal([(e["event"], e["dst"], "name" in e) for e in ours],
                    [("new", "10.55.14.100", False), ("new", "10.55.14.101", False)], "events without names")
        check(elapsed < 3, f"the events waited {elapsed:.1f} s for the names")
    finally:
        check_equal(w.stop(), 0, "exit status of the watch beside a silent name server")
        with open(resolv, "w") as f:
            f.write("nameserver 127.0.0.1\n")
    ns.ip("neigh flush dev wa0 nud all")


def body(stack, args):
    ns = Namespace(stack, "w", f"10.55.10.2 station2.test\n{PEER} peer-two.test\n")
    # Names no file holds are asked of the namespace's own loopback, which refuses at once.
    with open(os.path.join(ns.etc, "resolv.conf"), "w") as f:
        f.write("nameserver 127.0.0.1\n")
    ns.ip("link add wa0 type veth peer name wb0")
    # The addresses the tests use lie in the interface's subnets, so that none is a bogon.
    ns.ip("addr add 10.55.0.1/16 dev wa0")
    ns.ip("addr add 10.96.0.1/11 dev wa0")
    ns.ip("-6 addr add fd55::1/64 dev wa0 nodad")
    ns.ip("link set wa0 up")
    ns.ip("link set wb0 up")
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui='MA-L,001A2B,Quote Co,x\nMA-L,00005E,"Google, Inc.",x\n')
    ns.vendors = data
    arp_dat = arpwatch_file(stack)
    for unprivileged in (False, True):
        test_events(ns, args.quistral, unprivileged, data)
        test_text(ns, args.quistral, unprivileged, data)
        test_count(ns, args.quistral, unprivileged)
        test_link_names(ns, args.quistral, unprivileged)
        test_unwritable(ns, args.quistral, unprivileged)
        test_csv(ns, args.quistral, unprivileged, data)
        test_memory(stack, ns, args.quistral, unprivileged)
        test_default_and_refusals(stack, ns, args.quistral, unprivileged)
        test_hook_fields(stack, ns, args.quistral, unprivileged)
        test_hook_limits(stack, ns, args.quistral, unprivileged)
        test_kinds(stack, ns, args.quistral, unprivileged)
        test_choosing(stack, ns, args.quistral, unprivileged)
        test_arpwatch(stack, ns, args.quistral, unprivileged, arp_dat)
        test_silent_names(ns, args.quistral, unprivileged)
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
