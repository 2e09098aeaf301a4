"""quistral-cli --scan by raw ARP (root, CAP_NET_RAW) in namespaces of its own: a LAN bridge with
peers on a /21, the same hosts as arp-scan on a /24 and on the /21, no entry left in the kernel's
neighbour table, a device that answers twice, one that answers for an address outside the range,
one that answers with our own MAC, a range not on the interface asked with -I, SIGINT and
SIGTERM in the middle, and --stream; as nobody, the kernel's sweep instead, which -v names."""

import json
import os
import signal
import subprocess
import sys
import time

from cli_harness import Failure, Namespace, Skip, check, check_equal, link_mac, main

import shutil

PEERS = [["10.80.0.2"], ["10.80.0.3", "10.80.3.7"], ["10.80.0.9", "192.168.77.5"], ["10.80.7.254"]]
RESPONDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "arp_responder.py")


def order(address):
    return tuple(map(int, address.split(".")))


def setup(stack):
    lan = Namespace(stack, "rlan")
    lan.sysctl("net.ipv6.conf.default.disable_ipv6", 1)
    lan.ip("link add br0 type bridge")
    lan.ip("link set br0 up")
    ours = Namespace(stack, "rs")
    ours.ip(f"link add sa0 type veth peer name port0 netns {lan.name}")
    ours.ip("addr add 10.80.0.1/21 dev sa0")
    ours.ip("link set sa0 up")
    lan.ip("link set port0 master br0")
    lan.ip("link set port0 up")
    peers = []
    for i, addresses in enumerate(PEERS + [[]], 1):
        peer = Namespace(stack, f"r{i}")
        peer.ip(f"link add eth0 type veth peer name port{i} netns {lan.name}")
        for address in addresses:
            peer.ip(f"addr add {address}/21 dev eth0")
        peer.ip("link set eth0 up")
        lan.ip(f"link set port{i} master br0")
        lan.ip(f"link set port{i} up")
        peers.append(peer)
    # The last peer has no address: only its responder answers there.
    return ours, peers[:-1], peers[-1]


def expected(peers, within):
    return sorted(((a, link_mac(p, "eth0")) for p, addresses in zip(peers, PEERS) for a in addresses
                   if a.startswith(within)), key=lambda e: order(e[0]))


def quistral(ours, binary, *args, unprivileged=False):
    return ours.exec([binary, "--no-vendor", "-n", *args], unprivileged=unprivileged)


def scan_json(ours, binary, *args, unprivileged=False, status=0):
    p = quistral(ours, binary, "-j", *args, unprivileged=unprivileged)
    check_equal(p.returncode, status, f"exit status of --scan {' '.join(args)} ({p.stderr.strip()})")
    return json.loads(p.stdout), p


def arp_scan(ours, target):
    p = ours.exec(["arp-scan", "-I", "sa0", "-q", "-x", "-r", "2", "--interval=500u", target])
    check_equal(p.returncode, 0, f"arp-scan {target} ({p.stderr.strip()})")
    return sorted((tuple(line.split()[:2]) for line in p.stdout.splitlines() if line.strip()),
                  key=lambda e: order(e[0]))


def neighbour_entries(ours):
    return ours.ip_json("-4 neigh show nud all")


def test_same_hosts(ours, peers, binary):
    for target, within, rate in (("10.80.0.0/24", "10.80.0.", "500"), ("10.80.0.0/21", "10.80.", "2000")):
        want = expected(peers, within)
        check_equal(arp_scan(ours, target), want, f"arp-scan {target}")
        ours.ip("neigh flush all")
        before = neighbour_entries(ours)
        hosts, p = scan_json(ours, binary, "-v", "--rate", rate, "-s", target)
        check_equal([(h["dst"], h["lladdr"]) for h in hosts], want, f"hosts of --scan {target}")
        check("by raw ARP on sa0" in p.stderr, f"-v names the raw way: {p.stderr!r}")
        check(all("warning" not in h and h["dev"] == "sa0" for h in hosts), f"plain rows: {hosts}")
        check_equal(neighbour_entries(ours), before, f"the kernel's IPv4 entries after a raw scan of {target}")
    # Text closes with the summary line, as arp-scan's does.
    p = quistral(ours, binary, "-s", "10.80.0.0/24")
    lines = p.stdout.splitlines()
    rows, summary = lines[:-2], lines[-1]
    check_equal(([line.split()[1] for line in rows], lines[-2]),
                ([a for a, _ in expected(peers, "10.80.0.")], ""), "text rows")
    check(summary.startswith("253 addresses scanned in ") and summary.endswith(": 2 answered")
          or summary.endswith(f": {len(rows)} answered"), f"summary line: {summary!r}")


def start_responder(stack, peer, *rules):
    p = subprocess.Popen(["ip", "netns", "exec", peer.name, sys.executable, RESPONDER, "eth0", *rules],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    stack.callback(lambda: (p.kill(), p.wait()))
    if p.stdout.readline().strip() != "ready":
        raise Failure(f"the responder did not start: {p.stderr.read()}")
    return p


def test_odd_answers(stack, ours, peers, forger, binary):
    own = link_mac(ours, "sa0")
    fake_a, fake_b, fake_c = "02:00:00:00:50:0a", "02:00:00:00:50:0b", "02:00:00:00:60:0c"
    responder = start_responder(stack, forger, f"10.80.0.50=10.80.0.50/{fake_a},10.80.0.50/{fake_b}",
                                f"10.80.0.60=10.99.0.1/{fake_c}", f"10.80.0.70=10.80.0.70/{own}")
    hosts, p = scan_json(ours, binary, "-s", "10.80.0.0/24")
    rows = {}
    for h in hosts:
        rows.setdefault(h["dst"], []).append(h)
    check_equal([(h["lladdr"], "warning" in h) for h in rows.get("10.80.0.50", [])],
                [(fake_a, False), (fake_b, True)], "the two replies for 10.80.0.50")
    check("reply 2" in rows["10.80.0.50"][1]["warning"], f"the duplicate's warning: {rows['10.80.0.50'][1]}")
    # 10.80.0.60 itself never answers, so it is asked twice, and answered for twice.
    check_equal([h["lladdr"] for h in rows.get("10.99.0.1", [])], [fake_c, fake_c], "the replies from outside the range")
    check(all("outside the range" in h["warning"] for h in rows["10.99.0.1"])
          and "reply 2" in rows["10.99.0.1"][1]["warning"], f"their warnings: {rows['10.99.0.1']}")
    check_equal([h["lladdr"] for h in rows.get("10.80.0.70", [])], [own], "the reply with our own MAC")
    check("ARP spoofing" in rows["10.80.0.70"][0]["warning"], f"its warning: {rows['10.80.0.70'][0]}")
    check_equal([(h["dst"], h["lladdr"]) for h in hosts if h["dst"] not in ("10.80.0.50", "10.80.0.60", "10.80.0.70",
                                                                             "10.99.0.1")],
                expected(peers, "10.80.0."), "the other hosts")
    text = quistral(ours, binary, "-s", "10.80.0.0/24").stdout
    check("(DUP: 2)" in text and "(not in the range)" in text and "(this machine's own MAC)" in text,
          f"the marks in text: {text!r}")
    # arp-scan marks the same duplicate (given a range, so that it still listens when it comes).
    # arp-scan stops listening at its own timeout, which a loaded machine's late second reply can
    # miss: it is the reference here, so it gets three chances.
    for _ in range(3):
        a = ours.exec(["arp-scan", "-I", "sa0", "-x", "10.80.0.0/24"]).stdout
        if "(DUP: 2)" in a:
            break
    check("(DUP: 2)" in a, f"arp-scan's duplicate: {a!r}")
    responder.kill()
    responder.wait()


def test_named_interface(ours, peers, binary):
    refused = quistral(ours, binary, "-s", "192.168.77.0/24")
    check_equal(refused.returncode, 2, f"a range on no link, without -I ({refused.stderr.strip()})")
    hosts, p = scan_json(ours, binary, "-I", "sa0", "-s", "192.168.77.0/24")
    check_equal([(h["dst"], h["lladdr"]) for h in hosts], expected(peers, "192.168."), "hosts of -I sa0")
    check("note: 192.168.77.0/24 is not on sa0" in p.stderr, f"the note: {p.stderr!r}")
    p = quistral(ours, binary, "-I", "sa0", "-s", "192.168.77.0/24", unprivileged=True)
    check(p.returncode == 2 and "only raw ARP asks there" in p.stderr, f"-I as nobody: {p.returncode} {p.stderr!r}")
    p = quistral(ours, binary, "-I", "nosuch0", "-s", "10.80.0.0/24")
    check(p.returncode == 1 and "nosuch0: no such interface" in p.stderr, f"-I nosuch0: {p.returncode} {p.stderr!r}")


def test_interrupted(ours, peers, binary):
    """Early peers answer within the first tenth of a second at 100 a second; the /21 takes 40 s."""
    want = expected(peers, "10.80.0.")
    for sig, fmt, status in ((signal.SIGINT, "-j", 130), (signal.SIGTERM, "--csv", 143)):
        scan = subprocess.Popen(["ip", "netns", "exec", ours.name, binary, "--no-vendor", "-n", fmt, "--rate", "100",
                                 "-s", "10.80.0.0/21"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(1.0)
            check(scan.poll() is None, "the scan still runs")
            scan.send_signal(sig)
            out, err = scan.communicate(timeout=5)
        finally:
            if scan.poll() is None:
                scan.kill()
                scan.wait()
        check_equal(scan.returncode, status, f"exit status after {sig.name} ({err.strip()})")
        if fmt == "-j":
            found = [(h["dst"], h["lladdr"]) for h in json.loads(out)]
        else:
            lines = out.splitlines()
            header = lines[0].split(",")
            rows = [dict(zip(header, line.split(","))) for line in lines[1:]]
            found = [(r["dst"].strip('"'), r["lladdr"].strip('"')) for r in rows]
        check_equal(found, want, f"hosts printed after {sig.name}")


def test_stream(ours, peers, binary):
    """--stream prints each reply as it comes, long before the /21 is asked."""
    want = expected(peers, "10.80.0.")
    scan = subprocess.Popen(["ip", "netns", "exec", ours.name, binary, "--no-vendor", "-n", "--stream", "--rate", "100",
                             "-s", "10.80.0.0/21"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        first = scan.stdout.readline()
        check(scan.poll() is None, "the scan still runs when its first host is printed")
        time.sleep(0.5)
        scan.send_signal(signal.SIGINT)
        out, err = scan.communicate(timeout=5)
    finally:
        if scan.poll() is None:
            scan.kill()
            scan.wait()
    check_equal(scan.returncode, 130, f"exit status of an interrupted stream ({err.strip()})")
    rows = (first + out).split("\n\n")[0].splitlines()
    check_equal([tuple(line.split()[1:3]) for line in rows], want, "the hosts streamed, in the order asked")
    check("addresses scanned in" in out.split("\n\n")[-1], f"the summary line after the stream: {out!r}")


def test_unprivileged(ours, peers, binary):
    want = expected(peers, "10.80.0.")
    ours.ip("neigh flush all")
    hosts, p = scan_json(ours, binary, "-v", "-s", "10.80.0.0/24", "-t", "1", unprivileged=True)
    check_equal([(h["dst"], h["lladdr"]) for h in hosts], want, "hosts of the sweep as nobody")
    check("through the kernel's neighbour table" in p.stderr and "no CAP_NET_RAW" in p.stderr,
          f"-v names the sweep: {p.stderr!r}")


def body(stack, args):
    if shutil.which("arp-scan") is None:
        raise Skip("needs arp-scan (scripts/setup installs it)")
    ours, peers, forger = setup(stack)
    test_same_hosts(ours, peers, args.quistral)
    test_odd_answers(stack, ours, peers, forger, args.quistral)
    test_named_interface(ours, peers, args.quistral)
    test_interrupted(ours, peers, args.quistral)
    test_stream(ours, peers, args.quistral)
    test_unprivileged(ours, peers, args.quistral)


if __name__ == "__main__":
    main(body)
