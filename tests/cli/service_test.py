"""The station watch's systemd unit: systemd-analyze verify on it, then its command line run as the
unit runs it, in namespaces of the test's own: an unprivileged user with CAP_NET_RAW as its only
capability, the unit's umask, its state folder (in a private mount namespace, over /var/lib), and
its standard output the journal's stream, so that each event goes to a journal socket of the
test's as an entry with its fields, and its settings file naming a hook. A member of the unit's group reads the history from the
database while the watch runs; a user outside the group cannot."""

import os
import shlex
import shutil
import signal
import socket
import stat
import struct
import subprocess
import time

from cli_harness import Failure, Namespace, Skip, check, check_equal, main, temp_dir

UNIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "cli", "systemd",
                    "quistral-nembrin-watch.service")
# Numeric ids that no account of this machine needs: the service's user and group, a member of
# the group, and a user outside it.
WATCH_UID, WATCH_GID, MEMBER_UID, OTHER_UID = 64990, 64990, 64991, 64992
CAP_NET_RAW = 13
MAC_A, MAC_B = "02:00:00:00:20:01", "02:00:00:00:20:02"


def unit_settings():
    """The unit's [Service] settings, each key with its values in order."""
    settings = {}
    section = None
    with open(UNIT) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
                continue
            if section == "[Service]":
                key, value = line.split("=", 1)
                settings.setdefault(key, []).append(value)
    return settings


def verify(binary, stack):
    """systemd-analyze verify on the unit, its program put where this build has it; None when the
    tool is absent."""
    tool = shutil.which("systemd-analyze")
    if tool is None:
        return "systemd-analyze is absent: the unit was not verified"
    folder = temp_dir(stack)
    with open(UNIT) as f:
        text = f.read()
    check("/usr/bin/quistral-cli " in text, "the unit runs /usr/bin/quistral-cli")
    path = os.path.join(folder, os.path.basename(UNIT))
    with open(path, "w") as f:
        f.write(text.replace("/usr/bin/quistral-cli ", os.path.abspath(binary) + " "))
    p = subprocess.run([tool, "verify", "--man=no", path], capture_output=True, text=True)
    check_equal((p.returncode, p.stdout + p.stderr), (0, ""), "systemd-analyze verify")
    return None


def journal_entries(sock, wanted, timeout=5):
    """Entries from the journal's native protocol: NAME=value lines, or NAME, a 64-bit length and
    the bytes for a value with a newline."""
    entries = []
    deadline = time.monotonic() + timeout
    while len(entries) < wanted:
        left = deadline - time.monotonic()
        check(left > 0, f"{wanted} journal entries within {timeout} s: {entries}")
        sock.settimeout(left)
        try:
            data = sock.recv(1 << 16)
        except socket.timeout:
            continue
        fields = {}
        while data:
            end = data.index(b"\n")
            line, data = data[:end], data[end + 1:]
            if b"=" in line:
                name, value = line.split(b"=", 1)
            else:
                size = struct.unpack("<Q", data[:8])[0]
                name, value, data = line, data[8:8 + size], data[9 + size:]
            fields[name.decode()] = value.decode()
        entries.append(fields)
    return entries


def as_unit(ns, lib, journal, cmd, uid, gid, groups, caps):
    """cmd in the namespace, with lib over /var/lib and journal at /run/systemd/journal in a mount
    namespace of its own, as uid with the unit's umask."""
    groups_args = [f"--groups={','.join(map(str, groups))}"] if groups else ["--clear-groups"]
    caps_args = ([f"--inh-caps=-all,+{caps}", f"--ambient-caps=-all,+{caps}", f"--bounding-set=-all,+{caps}"]
                 if caps else ["--inh-caps=-all", "--bounding-set=-all"])
    script = ('mount --bind "$1" /var/lib && mount -t tmpfs -o mode=0755 tmpfs /run/systemd'
              ' && mkdir /run/systemd/journal && mount --bind "$2" /run/systemd/journal && umask "$3"'
              ' && shift 3 && exec "$@"')
    return (["ip", "netns", "exec", ns.name, "unshare", "--mount", "--propagation", "private", "sh", "-c", script,
             "sh", lib, journal, unit_settings()["UMask"][0],
             "setpriv", f"--reuid={uid}", f"--regid={gid}", *groups_args, *caps_args, "--no-new-privs", "--"] + cmd)


def capabilities(pid):
    with open(f"/proc/{pid}/status") as f:
        return {k: int(v, 16) for k, v in (line.split(":\t") for line in f) if k.startswith("Cap")}


def body(stack, args):
    unverified = verify(args.quistral, stack)
    ns = Namespace(stack, "svc")
    ns.ip("link add sv0 type veth peer name sv1")
    ns.ip("addr add 10.56.0.1/24 dev sv0")
    ns.ip("link set sv0 up")
    ns.ip("link set sv1 up")

    settings = unit_settings()
    check_equal((settings["AmbientCapabilities"], settings["CapabilityBoundingSet"], settings["StateDirectoryMode"],
                 settings["UMask"]), (["CAP_NET_RAW"], ["CAP_NET_RAW"], ["0750"], ["0027"]),
                "the unit's capabilities, folder mode and umask")
    command = shlex.split(settings["ExecStart"][0])
    check_equal(command[0], "/usr/bin/quistral-cli", "the unit's program")
    command = [os.path.abspath(args.quistral)] + command[1:]
    check_equal(settings["Environment"], ["XDG_CONFIG_HOME=/etc"], "the unit's settings folder")
    db = "/var/lib/quistral-nembrin/stations.db"
    check(db in command, f"the unit's database: {command}")

    # /var/lib as the watch sees it, with the folder that StateDirectory= makes.
    lib = temp_dir(stack)
    os.chmod(lib, 0o755)
    state = os.path.join(lib, "quistral-nembrin")
    os.mkdir(state, 0o750)
    os.chown(state, WATCH_UID, WATCH_GID)
    journal = temp_dir(stack)
    os.chmod(journal, 0o755)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    stack.callback(sock.close)
    sock.bind(os.path.join(journal, "socket"))
    os.chmod(os.path.join(journal, "socket"), 0o666)

    # The settings file, in a folder of the test's that stands for /etc: the hook it names runs
    # for each event, as the service's user, within the service's capabilities.
    etc = temp_dir(stack)
    os.chmod(etc, 0o755)
    os.mkdir(os.path.join(etc, "quistral-nembrin"), 0o755)
    hooks = os.path.join(state, "hooks")
    hook = os.path.join(etc, "quistral-nembrin", "hook")
    with open(hook, "w") as f:
        f.write(f'#!/bin/sh\necho "$QUISTRAL_EVENT $QUISTRAL_MAC $(id -u)" >> {hooks}\n')
    os.chmod(hook, 0o755)
    with open(os.path.join(etc, "quistral-nembrin", "watch.conf"), "w") as f:
        f.write(f"# the service's settings\nexec {hook}\nexec-cooldown 0\nevents new,changed\n")

    # Standard output is the journal's stream, as JOURNAL_STREAM names it.
    reader, writer = os.pipe()
    stream = os.fstat(writer)
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "JOURNAL_STREAM": f"{stream.st_dev}:{stream.st_ino}",
           "XDG_CONFIG_HOME": etc}
    watch = subprocess.Popen(as_unit(ns, lib, journal, command, WATCH_UID, WATCH_GID, [], "net_raw"),
                             stdout=writer, stderr=subprocess.PIPE, env=env)
    os.close(writer)
    try:
        ns.ip(f"neigh replace 10.56.0.9 lladdr {MAC_A} dev sv0 nud permanent")
        # The watch may subscribe after the first entry: entries come until one is told.
        deadline = time.monotonic() + 10
        first = None
        while first is None:
            check(watch.poll() is None and time.monotonic() < deadline,
                  f"the watch as the unit runs it told no event: {watch.poll()}")
            ns.ip(f"neigh replace 10.56.0.10 lladdr {MAC_B} dev sv0 nud permanent")
            try:
                first = journal_entries(sock, 1, timeout=0.3)[0]
            except Failure:
                ns.ip("neigh del 10.56.0.10 dev sv0")
        ns.ip(f"neigh replace 10.56.0.10 lladdr {MAC_A} dev sv0 nud permanent")
        entries = [first]
        while not any(e.get("QUISTRAL_EVENT") == "changed" for e in entries) and len(entries) < 5:
            entries += journal_entries(sock, 1)
        changed = [e for e in entries if e.get("QUISTRAL_EVENT") == "changed"]
        check(len(changed) == 1, f"the change as a journal entry: {entries}")
        entry = changed[0]
        expected = {"QUISTRAL_ADDRESS": "10.56.0.10", "QUISTRAL_MAC": MAC_A, "QUISTRAL_OLD_MAC": MAC_B,
                    "QUISTRAL_INTERFACE": "sv0", "PRIORITY": "4", "SYSLOG_IDENTIFIER": "quistral-cli"}
        check_equal({k: entry.get(k) for k in expected}, expected, "the change's fields")
        check(all(e["QUISTRAL_EVENT"] == "new" and e["PRIORITY"] == "6" for e in entries if e is not entry),
              f"the other entries: {entries}")
        words = entry["MESSAGE"].split()
        check(words[1] == "changed" and {"10.56.0.10", MAC_A} <= set(words) and "ARP spoofing" in entry["MESSAGE"],
              f"the change's message: {entry['MESSAGE']!r}")

        # What the watch holds: nothing but CAP_NET_RAW, and no way to gain another (quistral-cli
        # opens its raw sockets with it, then drops it).
        raw = 1 << CAP_NET_RAW
        # ip netns exec, unshare, sh and setpriv each run the next in their place, as the watch
        # program does quistral-cli's.
        pid = watch.pid
        caps = capabilities(pid)
        check(caps["CapBnd"] == raw and all(caps[k] & ~raw == 0 for k in ("CapEff", "CapPrm", "CapAmb", "CapInh")),
              f"the watch's capabilities: {caps}")
        check_equal(os.stat(f"/proc/{pid}").st_uid, WATCH_UID, "the watch's user")

        wait_runs = time.monotonic() + 5
        while not (os.path.exists(hooks) and f"changed {MAC_A} {WATCH_UID}" in open(hooks).read()):
            check(time.monotonic() < wait_runs, "the settings file's hook ran for the change")
            time.sleep(0.05)
        os.unlink(hooks)

        # Committed within a second; the database and SQLite's files readable by the group alone.
        time.sleep(1.2)
        modes = {name: (stat.S_IMODE(os.stat(os.path.join(state, name)).st_mode), os.stat(os.path.join(state, name)).st_uid)
                 for name in os.listdir(state)}
        check_equal(modes, {f"stations.db{s}": (0o640, WATCH_UID) for s in ("", "-wal", "-shm")},
                    "the database's files while the watch runs")
        history = [os.path.abspath(args.quistral), "--history", MAC_A, "--db", db]
        member = subprocess.run(as_unit(ns, lib, journal, history, MEMBER_UID, MEMBER_UID, [WATCH_GID], None),
                                capture_output=True, text=True, env=env, timeout=20)
        check_equal((member.returncode, member.stderr), (0, ""), "--history by a member of the group")
        check(any("changed" in line and "10.56.0.10" in line for line in member.stdout.splitlines()),
              f"the history holds the change: {member.stdout!r}")
        other = subprocess.run(as_unit(ns, lib, journal, history, OTHER_UID, OTHER_UID, [], None),
                               capture_output=True, text=True, env=env, timeout=20)
        check(other.returncode == 2 and "unable to open database file" in other.stderr,
              f"--history by a user outside the group: {other.returncode} {other.stderr!r}")
    finally:
        if watch.poll() is None:
            watch.send_signal(signal.SIGTERM)
        try:
            status = watch.wait(timeout=10)
        except subprocess.TimeoutExpired:
            watch.kill()
            raise
        printed = os.read(reader, 1 << 16)
        os.close(reader)
    check_equal((status, printed, watch.stderr.read()), (0, b"", b""),
                "exit status, standard output and messages of the watch on SIGTERM")
    if unverified:
        raise Skip(unverified)


if __name__ == "__main__":
    main(body)
