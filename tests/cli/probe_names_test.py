"""quistral-cli --probe with many HOSTs and reverse names, in namespaces of their own: every HOST probed
at once with one wait, the probe answering through a notification overflow, reverse names of one,
several and no addresses, looked up side by side with a silent name server, and -n; as root and as an
unprivileged user."""

import json
import os
import signal
import subprocess
import time

from cli_harness import Failure, Namespace, check, check_equal, link_mac, main

PEERS = ["10.77.0.2", "10.77.0.3", "10.77.0.4", "10.77.0.5"]
SILENT = ["10.77.0.60", "10.77.0.61", "10.77.0.62"]
HOSTS = "".join(f"{a} peer{a.split('.')[-1]}.test\n" for a in PEERS)
# Nothing holds this address: queries to it go unanswered, as to a name server that is down.
SILENT_SERVER = "10.77.0.53"


def setup(stack):
    ours = Namespace(stack, "pn", HOSTS)
    peer = Namespace(stack, "pp")
    ours.ip(f"link add qa0 type veth peer name qb0 netns {peer.name}")
    ours.ip("addr add 10.77.0.1/24 dev qa0")
    ours.ip("link set qa0 up")
    for address in PEERS:
        peer.ip(f"addr add {address}/24 dev qb0")
    peer.ip("link set qb0 up")
    with open(os.path.join(ours.etc, "resolv.conf"), "w") as f:
        f.write(f"nameserver {SILENT_SERVER}\noptions timeout:1 attempts:1\n")
    return ours, peer


def quistral(ours, binary, unprivileged, *args):
    started = time.monotonic()
    p = ours.exec([binary, "--no-vendor", *args], unprivileged=unprivileged)
    return p, time.monotonic() - started


def parsed(p, what):
    try:
        return json.loads(p.stdout)
    except ValueError:
        raise Failure(f"{what} printed no JSON: {p.stdout!r} {p.stderr!r}")


def test_parallel_probe(ours, binary, unprivileged, peer_mac):
    ours.ip("neigh flush dev qa0")
    p, elapsed = quistral(ours, binary, unprivileged, "-j", "-n", "-p", "-t", "1", *PEERS, *SILENT)
    check_equal(p.returncode, 1, f"exit status with silent hosts ({p.stderr.strip()})")
    answers = parsed(p, "the probe")
    check_equal([a["dst"] for a in answers], PEERS + SILENT, "answers in the order of the HOSTs")
    for a in answers[:len(PEERS)]:
        check_equal((a.get("lladdr"), a.get("error")), (peer_mac, None), f"answer of {a['dst']}")
    for a in answers[len(PEERS):]:
        check("no answer to the probe within 1 s" in a.get("error", ""), f"answer of silent {a['dst']}: {a}")
    # One wait for all: three silent hosts one after another would take three seconds.
    check(elapsed < 2.0, f"seven HOSTs probed at once took {elapsed:.2f} s")


def netlink_drops(ns):
    """Drops counted on the netlink sockets of the namespace, from /proc/net/netlink."""
    lines = ns.exec(["cat", "/proc/net/netlink"]).stdout.splitlines()
    column = lines[0].split().index("Drops")
    return sum(int(line.split()[column]) for line in lines[1:])


def test_probe_through_overflow(ours, peer, binary, unprivileged, peer_mac):
    ours.ip("neigh flush dev qa0")
    target = "10.77.0.7"
    prefix = ["ip", "netns", "exec", ours.name]
    if unprivileged:
        prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    probe = subprocess.Popen(prefix + [binary, "--no-vendor", "-j", "-n", "-p", "-t", "5", target],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        time.sleep(0.3)
        drops = netlink_drops(ours)
        probe.send_signal(signal.SIGSTOP)
        # More changes than the stopped probe's socket holds, then the answer behind them.
        ours.batch([f"neigh replace 10.{90 + n // 250}.{n % 250}.1 lladdr 02:00:00:00:{n // 256:02x}:{n % 256:02x} "
                    f"dev qa0 nud permanent" for n in range(6000)])
        peer.ip(f"addr add {target}/24 dev qb0")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            entry = [n for n in ours.ip_json("neigh show dev qa0") if n["dst"] == target]
            if entry and entry[0].get("lladdr"):
                break
            time.sleep(0.1)
        check(netlink_drops(ours) > drops, "the burst overflowed the probe's notification socket")
        probe.send_signal(signal.SIGCONT)
        out, err = probe.communicate(timeout=10)
    finally:
        if probe.poll() is None:
            probe.send_signal(signal.SIGCONT)
            probe.kill()
            probe.wait()
        ours.ip("neigh flush dev qa0 nud permanent")
    check_equal(probe.returncode, 0, f"exit status of the probe through an overflow ({err.strip()})")
    (a,) = json.loads(out)
    check_equal((a["dst"], a.get("lladdr")), (target, peer_mac), "the probe's answer through an overflow")


def test_reverse_names(ours, binary, unprivileged):
    ours.batch([f"neigh replace {a} lladdr 02:00:00:00:00:{i:02x} dev qa0 nud permanent"
                for i, a in enumerate(PEERS + SILENT, 1)])
    # One, several, none.
    for hosts, names in (([PEERS[0]], ["peer2.test"]),
                         (PEERS, [f"peer{a.split('.')[-1]}.test" for a in PEERS]),
                         ([SILENT[0]], [None])):
        p, _ = quistral(ours, binary, unprivileged, "-j", *hosts)
        check_equal(p.returncode, 0, f"exit status for {hosts}")
        check_equal([a.get("name") for a in parsed(p, "names")], names, f"names of {hosts}")
    text, _ = quistral(ours, binary, unprivileged, *PEERS[:2])
    check_equal([line.split()[:2] for line in text.stdout.splitlines()],
                [["peer2.test", PEERS[0]], ["peer3.test", PEERS[1]]], "name column")
    # Nameless addresses ask the silent server, each for a second: side by side, not one after another.
    p, elapsed = quistral(ours, binary, unprivileged, "-j", *SILENT, "10.77.0.63")
    check_equal(p.returncode, 1, "exit status with an address without entry")
    check(all("name" not in a for a in parsed(p, "silent names")), "no names from a silent server")
    check(elapsed < 2.5, f"four reverse lookups on a silent server took {elapsed:.2f} s")
    # -n asks nobody.
    for flag in ("-n", "--numeric"):
        p, elapsed = quistral(ours, binary, unprivileged, "-j", flag, *PEERS, *SILENT)
        check_equal(p.returncode, 0, f"exit status with {flag}")
        check(all("name" not in a for a in parsed(p, flag)), f"no names with {flag}")
        check(elapsed < 0.9, f"{flag} still waited on the name server: {elapsed:.2f} s")
    text, _ = quistral(ours, binary, unprivileged, "-n", PEERS[0])
    check_equal(text.stdout.split()[:2], ["-", PEERS[0]], "name column with -n")
    ours.ip("neigh flush dev qa0 nud permanent")


def body(stack, args):
    ours, peer = setup(stack)
    peer_mac = link_mac(peer, "qb0")
    for unprivileged in (False, True):
        test_parallel_probe(ours, args.quistral, unprivileged, peer_mac)
        test_reverse_names(ours, args.quistral, unprivileged)
        test_probe_through_overflow(ours, peer, args.quistral, unprivileged, peer_mac)
        peer.ip("addr del 10.77.0.7/24 dev qb0")
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
