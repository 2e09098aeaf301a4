"""quistral-cli --scan in namespaces of its own: a LAN namespace with a bridge, peers in namespaces
of their own and silent addresses; a /24 against `arp-scan -l` and `ip neigh`, an interface with its
IPv6 neighbours, link-local and global (by the raw socket as root, by echo sockets as nobody where
the system allows them, and a note where it does not), names and -n, the ranges
that are refused, the end at -t, and a host that answers while the notification socket overflows; as
root and as an unprivileged user."""

import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import time

from cli_harness import Failure, Namespace, Skip, check, check_equal, link_mac, main, run, temp_dir, temp_dir

# Root without CAP_NET_RAW, so that root too runs the kernel's IPv4 sweep (raw ARP has a test of its
# own); an interface's IPv6 neighbours are asked with the capability, through the raw ICMPv6 socket.
KERNEL_WAY = ["setpriv", "--bounding-set=-net_raw", "--inh-caps=-net_raw", "--"]

PEERS = [["10.70.0.2"], ["10.70.0.3", "10.70.0.40"], ["10.70.0.9"], ["10.70.0.254"]]
# Global IPv6 addresses, in two prefixes of ours: a peer answers the echo from each of our sources
# with its own address of that prefix; the third peer has none and answers from its link-local one.
OURS6 = ["2001:db8:70::1", "2001:db8:71::1"]
PEERS6 = [["2001:db8:70::2", "2001:db8:71::2"], ["2001:db8:70::3"], [], ["2001:db8:71::254"]]
HOSTS = "10.70.0.2 two.test\n10.70.0.40 forty.test\n"


def setup(stack):
    lan = Namespace(stack, "lan")
    # The switch is no host: it would answer the echo to all nodes.
    lan.sysctl("net.ipv6.conf.default.disable_ipv6", 1)
    lan.ip("link add br0 type bridge")
    lan.ip("link set br0 up")
    ours = Namespace(stack, "s", HOSTS)
    ours.ip(f"link add sa0 type veth peer name port0 netns {lan.name}")
    ours.ip("addr add 10.70.0.1/24 dev sa0")
    for address in OURS6:
        ours.ip(f"addr add {address}/64 dev sa0 nodad")
    ours.ip("link set sa0 up")
    lan.ip("link set port0 master br0")
    lan.ip("link set port0 up")
    peers = []
    for i, (addresses, addresses6) in enumerate(zip(PEERS, PEERS6), 1):
        peer = Namespace(stack, f"p{i}")
        peer.ip(f"link add eth0 type veth peer name port{i} netns {lan.name}")
        for address in addresses:
            peer.ip(f"addr add {address}/24 dev eth0")
        for address in addresses6:
            peer.ip(f"addr add {address}/64 dev eth0 nodad")
        peer.ip("link set eth0 up")
        lan.ip(f"link set port{i} master br0")
        lan.ip(f"link set port{i} up")
        peers.append(peer)
    ours.ip("route add 10.88.0.0/24 via 10.70.0.2")
    # A second link inside a range whose two ends are on the first, and an interface of 64 subnets
    # that are each below the size rule and together above it.
    far = Namespace(stack, "far")
    for dev, peer in (("sb0", "fb0"), ("sc0", "fc0")):
        ours.ip(f"link add {dev} type veth peer name {peer} netns {far.name}")
        ours.ip(f"link set {dev} up")
        far.ip(f"link set {peer} up")
    ours.ip("addr add 10.71.1.1/24 dev sb0")
    ours.ip("route add 10.71.0.0/22 dev sa0")
    ours.batch([f"addr add 172.{20 + i // 32}.{8 * (i % 32)}.1/21 dev sc0" for i in range(64)])
    # The peers' link-local addresses, once their duplicate detection is done.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        tentative = [p for p in peers if any("tentative" in a.get("flags", []) or a.get("tentative")
                                             for link in p.ip_json("-6 addr show dev eth0")
                                             for a in link.get("addr_info", []))]
        ours_tentative = any(a.get("tentative") for link in ours.ip_json("-6 addr show dev sa0")
                             for a in link.get("addr_info", []))
        if not tentative and not ours_tentative:
            break
        time.sleep(0.2)
    return ours, peers


def expected_v4(peers):
    return sorted((a, link_mac(p, "eth0")) for p, addresses in zip(peers, PEERS) for a in addresses)


def scan(ours, binary, unprivileged, *args, keep_raw=False, **kw):
    started = time.monotonic()
    p = ours.exec(([] if keep_raw else way(unprivileged)) + [binary, "--no-vendor", *args], unprivileged=unprivileged,
                  **kw)
    return p, time.monotonic() - started


def way(unprivileged):
    return [] if unprivileged else KERNEL_WAY


def host_lines(text):
    """The rows of a scan's text, without the summary line after them."""
    return text.split("\n\n")[0].splitlines()


def scan_json(ours, binary, unprivileged, *args, status=0, keep_raw=False, **kw):
    p, elapsed = scan(ours, binary, unprivileged, "-j", *args, keep_raw=keep_raw, **kw)
    check_equal(p.returncode, status, f"exit status of --scan {' '.join(args)} ({p.stderr.strip()})")
    try:
        return json.loads(p.stdout), p, elapsed
    except ValueError:
        raise Failure(f"--scan {' '.join(args)} printed no JSON: {p.stdout!r} {p.stderr!r}")


def arp_scan(ours):
    p = ours.exec(["arp-scan", "-I", "sa0", "-l", "-q", "-x", "-r", "2"])
    check_equal(p.returncode, 0, f"arp-scan ({p.stderr.strip()})")
    # A retry sent before a slow reply came brings a second reply (arp-scan's DUP): one host still.
    return sorted({tuple(line.split()[:2]) for line in p.stdout.splitlines() if line.strip()})


def reachable(ours, family):
    return sorted((n["dst"], n["lladdr"]) for n in ours.ip_json(f"{family} neigh show dev sa0")
                  if "lladdr" in n and set(n.get("state", [])) & {"REACHABLE", "STALE", "DELAY", "PROBE"})


def test_range(ours, peers, binary, unprivileged):
    expected = expected_v4(peers)
    ours.ip("neigh flush dev sa0")
    check_equal(arp_scan(ours), expected, "arp-scan -l")
    ours.ip("neigh flush dev sa0")
    hosts, _, elapsed = scan_json(ours, binary, unprivileged, "-s", "10.70.0.0/24", "-t", "1")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in hosts), expected, "hosts of --scan 10.70.0.0/24")
    check_equal(reachable(ours, "-4"), expected, "entries of ip neigh after the scan")
    check_equal([h["dst"] for h in hosts], sorted((h["dst"] for h in hosts), key=lambda a: tuple(map(int, a.split(".")))),
                "hosts in address order")
    for h in hosts:
        check_equal((h["dev"], h["state"], h["family"]), ("sa0", ["REACHABLE"], "inet"), f"host {h['dst']}")
    names = {h["dst"]: h.get("name") for h in hosts}
    check_equal((names["10.70.0.2"], names["10.70.0.40"], names["10.70.0.9"]), ("two.test", "forty.test", None),
                "reverse names of the hosts")
    # 250 silent addresses end the scan at -t, not at the kernel's three seconds of asking.
    check(elapsed < 2.5, f"a /24 scan with -t 1 took {elapsed:.2f} s")
    ours.ip("neigh flush dev sa0")
    hosts, _, _ = scan_json(ours, binary, unprivileged, "-n", "--scan", "10.70.0.0/28", "-t", "1")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in hosts), [e for e in expected if e[0] in
                ("10.70.0.2", "10.70.0.3", "10.70.0.9")], "hosts of a /28")
    check(all("name" not in h for h in hosts), "no names with -n")
    text, _ = scan(ours, binary, unprivileged, "-s", "10.70.0.0/24", "-t", "1")
    check_equal([line.split()[:3] for line in host_lines(text.stdout)],
                [["two.test" if a == "10.70.0.2" else "forty.test" if a == "10.70.0.40" else "-", a, m]
                 for a, m in sorted(expected, key=lambda e: tuple(map(int, e[0].split("."))))], "text lines")


def test_deadline(ours, peers, binary, unprivileged):
    """-t is the scan's deadline: it ends there with what it found, before the last addresses are
    even asked for; without it the scan waits until the kernel has given up on each silent one."""
    expected = expected_v4(peers)
    ours.ip("neigh flush dev sa0")
    # One address a millisecond: 10.70.0.200 and up would be asked for after 0.2 s.
    p, elapsed = scan(ours, binary, unprivileged, "-j", "-n", "-s", "10.70.0.0/24", "-t", "0.15")
    check_equal(p.returncode, 0, f"exit status of a scan cut at -t 0.15 ({p.stderr.strip()})")
    found = sorted((h["dst"], h["lladdr"]) for h in json.loads(p.stdout))
    check(("10.70.0.2", link_mac(peers[0], "eth0")) in found and set(found) <= set(expected),
          f"hosts of a scan cut at -t 0.15: {found}")
    asked = {n["dst"] for n in ours.ip_json("neigh show nud all dev sa0")}
    check(not asked & {f"10.70.0.{n}" for n in range(200, 255)}, f"asked for after the deadline: {sorted(asked)}")
    check(elapsed < 1.5, f"a scan with -t 0.15 took {elapsed:.2f} s")
    ours.ip("neigh flush dev sa0")
    hosts, p, _ = scan_json(ours, binary, unprivileged, "-n", "-s", "10.70.0.0/28")
    # Over a second, but standard error is no terminal: no progress line.
    check_equal(p.stderr, "", "standard error of a scan without a terminal")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in hosts),
                [e for e in expected if e[0] in ("10.70.0.2", "10.70.0.3", "10.70.0.9")], "hosts of a /28 without -t")
    failed = {n["dst"] for n in ours.ip_json("neigh show nud failed dev sa0")}
    silent = {f"10.70.0.{n}" for n in range(4, 15)} - {"10.70.0.9"}
    check(silent <= failed, f"silent addresses the kernel had not given up on when the scan ended: {sorted(silent - failed)}")


def entries6(ns):
    """The IPv6 entries of sa0 for addresses (the kernel's entries for multicast groups left out),
    as (address, MAC or None, states)."""
    return sorted((n["dst"], n.get("lladdr"), tuple(n.get("state", []))) for n in ns.ip_json("-6 neigh show nud all dev sa0")
                  if not n["dst"].startswith("ff"))


def flush6(ns, dev):
    ns.ip(f"-6 neigh flush dev {dev} nud all")


PROGRESS = re.compile(r"\r\x1b\[Kquistral-cli: (\d+) sent, (\d+) answered, (\d+) left \((\d+\.\d) s\)")


def test_progress(ours, peers, binary, unprivileged):
    """With standard error on a terminal, a scan of over a second keeps a progress line there and
    erases it at the end."""
    expected = expected_v4(peers)
    ours.ip("neigh flush dev sa0")
    master, terminal = pty.openpty()
    try:
        scan = scan_process(ours, binary, unprivileged, "-j", "-s", "10.70.0.0/24", stderr=terminal)
        os.close(terminal)
        terminal = -1
        seen = b""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if not select.select([master], [], [], 0.5)[0]:
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the scan has closed its side
                break
            if not chunk:
                break
            seen += chunk
        out = scan.communicate(timeout=10)[0]
    finally:
        if terminal >= 0:
            os.close(terminal)
        os.close(master)
    check_equal(scan.returncode, 0, "exit status of a scan with standard error on a terminal")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in json.loads(out)), expected, "hosts of that scan")
    text = seen.decode()
    lines = [tuple(int(n) for n in m.groups()[:3]) + (float(m.group(4)),) for m in PROGRESS.finditer(text)]
    check(lines, f"no progress line on the terminal: {text!r}")
    check_equal(PROGRESS.sub("", text), "\r\x1b[K", "the terminal holds only progress lines, erased at the end")
    check(all(t >= 1.0 for *_, t in lines), f"a progress line within the first second: {lines}")
    # Each address is sent to within the first second; the answers are in, the silent ones left.
    sent, answered, left, _ = lines[-1]
    check_equal((sent, answered), (253, len(expected)), f"the last progress line {lines[-1]}")
    check(left <= 253 - len(expected) and lines[0][2] > 0, f"addresses left in {lines}")
    check(all(a[2] >= b[2] for a, b in zip(lines, lines[1:])), f"addresses left grow: {lines}")


def test_all_at_once(ours, binary):
    """The kernel sweep asks for every address of a silent /22 (1021) before the kernel has given
    up on the first: each datagram waits in the kernel, charged to its socket, until its address
    fails, and no one socket holds that many."""
    ours.ip("neigh flush dev sc0")
    scan = scan_process(ours, binary, True, "-j", "-s", "172.20.0.0/22", "-t", "20")
    try:
        started = time.monotonic()
        wanted = 1021
        asked = 0
        while time.monotonic() - started < 2.5 and asked < wanted:
            asked = sum(n["dst"].startswith(("172.20.0.", "172.20.1.", "172.20.2.", "172.20.3."))
                        for n in ours.ip_json("neigh show nud all dev sc0"))
            time.sleep(0.05)
        failed = sum("FAILED" in n.get("state", []) for n in ours.ip_json("neigh show nud all dev sc0"))
    finally:
        scan.send_signal(signal.SIGINT)
        scan.communicate(timeout=10)
        ours.ip("neigh flush dev sc0")
    check_equal(scan.returncode, 130, "exit status of the interrupted /22 scan")
    check_equal(asked, wanted, f"addresses asked for within 2.5 s (failed by then: {failed})")


def test_target_file(folder, ours, peers, binary, unprivileged):
    """-f reads the targets from a file or standard input, a line each, every line checked as a
    range of the command line is; a refused line is named by its number, its text escaped."""
    macs = dict(expected_v4(peers))

    def write(name, text):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        os.chmod(path, 0o644)
        return path

    good = write("good", "# the first peers\n\n10.70.0.2\n  10.70.0.0/29   # and around\n10.70.0.9\n10.70.0.254/32\n")
    want = sorted((a, macs[a]) for a in ("10.70.0.2", "10.70.0.3", "10.70.0.9", "10.70.0.254"))
    ours.ip("neigh flush dev sa0")
    hosts, _, _ = scan_json(ours, binary, unprivileged, "-n", "-f", good, "-t", "1.5")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in hosts), want, "hosts of -f FILE")
    asked = {n["dst"] for n in ours.ip_json("neigh show nud all dev sa0")}
    check("10.70.0.40" not in asked, f"an address of no line was asked for: {sorted(asked)}")
    with open(good) as f:
        hosts, _, _ = scan_json(ours, binary, unprivileged, "-n", "-f", "-", "-t", "1.5", stdin=f)
    check_equal(sorted((h["dst"], h["lladdr"]) for h in hosts), want, "hosts of -f - (standard input)")

    cases = [
        ("bad", "10.70.0.2\n# fine so far\n10.70.0.300\n",
         "{path}:3: not an IPv4 address or range (such as 10.0.0.0/24): 10.70.0.300"),
        ("hostile", "10.70.0.2\n\x1b[31mred\x07\n", "{path}:2: not an IPv4 address or range"),
        ("two_links", "10.70.0.0/28\n10.71.1.0/24\n", "cannot scan {path}:2: 10.71.1.0/24: it is on sb0, {path}:1 on sa0"),
        ("gateway", "10.70.0.0/28\n10.88.0.0/24\n",
         "cannot scan {path}:2: 10.88.0.0/24: not on a directly connected network: 10.88.0.1 is reached through"),
        # Each line below the size rule, all three above it.
        ("large", "10.72.0.0/17\n10.72.128.0/17\n10.73.0.0/17\n",
         "cannot scan {path}: its ranges hold 98298 addresses, more than a /16 (65536); give --force"),
        ("empty", "# nothing\n\n", "cannot scan {path}: no address or range in it"),
        ("nul", b"10.70.0.2\n10.70\x000.3\n", "{path}:2: a NUL byte"),
    ]
    for name, text, message in cases:
        path = write(name, text)
        p, _ = scan(ours, binary, unprivileged, "-f", path)
        check_equal((p.returncode, p.stdout), (2, ""), f"-f with the {name} file")
        check(message.format(path=path) in p.stderr, f"message for the {name} file: {p.stderr!r}")
        check("\x1b" not in p.stderr and "\x07" not in p.stderr, f"raw control bytes in the message: {p.stderr!r}")
    p, _ = scan(ours, binary, unprivileged, "-f", os.path.join(folder, "missing"))
    check(p.returncode == 2 and "missing: No such file or directory" in p.stderr, f"a missing file: {p.stderr!r}")
    p, _ = scan(ours, binary, unprivileged, "-s", "10.70.0.0/24", "-f", good)
    check(p.returncode == 2 and "--scan and --file exclude each other" in p.stderr, f"-s with -f: {p.stderr!r}")


def test_interface(ours, peers, binary, unprivileged, capable_dir):
    expected = expected_v4(peers)
    link_local = sorted((a["local"], link_mac(p, "eth0")) for p in peers for link in p.ip_json("-6 addr show dev eth0")
                        for a in link["addr_info"] if a["local"].startswith("fe80:"))
    check_equal(len(link_local), len(peers), "a link-local address for each peer")
    six = sorted(link_local + [(a, link_mac(p, "eth0")) for p, addresses in zip(peers, PEERS6) for a in addresses])

    def fresh():
        """Every table of the link emptied: each peer must ask for our address before it answers."""
        ours.ip("neigh flush dev sa0")
        flush6(ours, "sa0")
        for peer in peers:
            flush6(peer, "eth0")

    # Two seconds: as root, raw ARP's second try of the last addresses of the /24 comes after one.
    def scan6(*args, status=0):
        hosts, p, _ = scan_json(ours, binary, unprivileged, "-n", "-s", "sa0", "-t", "2", *args, status=status,
                                    keep_raw=True)
        return (sorted((h["dst"], h["lladdr"]) for h in hosts if h["family"] == "inet"),
                sorted((h["dst"], h["lladdr"]) for h in hosts if h["family"] == "inet6"), p.stderr)

    # The echo socket forbidden to every group: the raw socket needs no such leave; without it, IPv4
    # alone, one line that says why and what to do, and status 2 with the IPv4 hosts printed.
    ours.sysctl("net.ipv4.ping_group_range", "1 0")
    fresh()
    found4, found6, stderr = scan6(status=2 if unprivileged else 0)
    check_equal(found4, expected, "IPv4 hosts of sa0")
    if unprivileged:
        check_equal(found6, [], "no IPv6 hosts without an ICMPv6 socket")
        lines = stderr.splitlines()
        check(len(lines) == 1 and lines[0].startswith("quistral-cli: IPv6 neighbours of sa0 not scanned: ")
              and "ping_group_range" in lines[0] and "CAP_NET_RAW" in lines[0] and "-4" in lines[0],
              f"the note without an ICMPv6 socket: {stderr!r}")
        _, p, _ = scan_json(ours, binary, unprivileged, "-n", "-6", "-s", "sa0", "-t", "1", status=2, keep_raw=True)
        check("not scanned" in p.stderr, f"-6 without an ICMPv6 socket: {p.stderr!r}")
        # -4 asks for no IPv6: nothing left out, nothing to say.
        hosts, p, _ = scan_json(ours, binary, unprivileged, "-n", "-4", "-s", "sa0", "-t", "2", keep_raw=True)
        check_equal((sorted((h["dst"], h["lladdr"]) for h in hosts), p.stderr), (expected, ""), "-4 as nobody")
        # The capability, not the user, opens the raw socket: a copy of the program with CAP_NET_RAW as
        # a file capability finds the IPv6 neighbours as nobody.
        fresh()
        capable = os.path.join(capable_dir, "quistral-cli")
        p, _ = scan(ours, capable, unprivileged, "-j", "-n", "-6", "-s", "sa0", "-t", "1", keep_raw=True)
        check_equal((p.returncode, p.stderr), (0, ""), "a scan as nobody with the capability")
        check_equal(sorted((h["dst"], h["lladdr"]) for h in json.loads(p.stdout)), six,
                    "IPv6 neighbours as nobody with the capability")
        ours.sysctl("net.ipv4.ping_group_range", "0 2147483647")
        fresh()
        found4, found6, stderr = scan6()
    check_equal(stderr, "", "no message with an ICMPv6 socket")
    check_equal(found4, expected, "IPv4 hosts of sa0 beside IPv6")
    check_equal(found6, six, "IPv6 neighbours of sa0, link-local and global")
    _, _, stderr = scan6("-6", "-v")
    check_equal(stderr, "quistral-cli: asking the IPv6 neighbours of sa0 through "
                + ("ICMPv6 echo sockets (no raw ICMPv6 socket)\n" if unprivileged else "a raw ICMPv6 socket\n"),
                "-v on the IPv6 way")
    # The peers' solicitations made an entry for each address that answered, and the scan none for
    # an address that did not.
    entries = entries6(ours)
    check(all(mac is not None for _, mac, _ in entries), f"IPv6 entries without a MAC after the scan: {entries}")
    check_equal(sorted({(a, m) for a, m, _ in entries} - set(six)), [], "IPv6 entries of addresses that did not answer")

    # The peers hold our addresses now and answer without asking for them: the raw socket's own
    # solicitations find their MACs and leave the table as it was; the echo socket leaves the asking
    # to the kernel, one entry for each address that answered.
    flush6(ours, "sa0")
    found4, found6, stderr = scan6()
    check_equal((found6, stderr), (six, ""), "IPv6 neighbours of peers that hold our addresses")
    entries = entries6(ours)
    if unprivileged:
        check_equal(sorted((a, m) for a, m, _ in entries), six, "entries the kernel made for the echo socket")
    else:
        check_equal(entries, [], "IPv6 entries after a raw scan of peers that did not ask")

    if not unprivileged:
        # A peer that answers no echo is found where the table knows it (with its true MAC, where
        # the entry held another), and an address the table knows that nobody holds is no host and
        # keeps its entry as it was.
        silent_peer = peers[2]
        silent_peer.sysctl("net.ipv6.icmp.echo_ignore_all", 1)
        try:
            flush6(ours, "sa0")
            known = next(address for address, mac in link_local if mac == link_mac(silent_peer, "eth0"))
            ours.ip(f"-6 neigh add {known} lladdr 02:00:00:00:00:09 dev sa0 nud stale")
            ours.ip("-6 neigh add 2001:db8:70::99 lladdr 02:00:00:00:00:98 dev sa0 nud stale")
            # The entry changes while the scan waits for its answer: still none.
            process = scan_process(ours, binary, unprivileged, "-j", "-s", "sa0", "-t", "2", keep_raw=True)
            try:
                time.sleep(0.5)
                ours.ip("-6 neigh replace 2001:db8:70::99 lladdr 02:00:00:00:00:99 dev sa0 nud stale")
                out, err = process.communicate(timeout=10)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            check_equal((process.returncode, err), (0, ""), "exit status of a scan with a silent address known")
            found6 = sorted((h["dst"], h["lladdr"]) for h in json.loads(out) if h["family"] == "inet6")
            check_equal(found6, six, "IPv6 neighbours with one that answers solicitations alone")
            check(("2001:db8:70::99", "02:00:00:00:00:99", ("STALE",)) in entries6(ours),
                  f"the silent address's entry after the scan: {entries6(ours)}")
            flush6(ours, "sa0")
            _, found6, _ = scan6()
            check_equal(found6, [x for x in six if x[1] != link_mac(silent_peer, "eth0")],
                        "IPv6 neighbours when the one that answers no echo is unknown")
        finally:
            silent_peer.sysctl("net.ipv6.icmp.echo_ignore_all", 0)
    ours.sysctl("net.ipv4.ping_group_range", "1 0")
    # -4 leaves IPv6 out.
    hosts, _, _ = scan_json(ours, binary, unprivileged, "-n", "-4", "-s", "sa0", "-t", "1")
    check(all(h["family"] == "inet" for h in hosts), "-4 scans IPv4 only")


def netlink_drops(ns):
    """Drops counted on the netlink sockets of the namespace, from /proc/net/netlink."""
    lines = ns.exec(["cat", "/proc/net/netlink"]).stdout.splitlines()
    column = lines[0].split().index("Drops")
    return sum(int(line.split()[column]) for line in lines[1:])


def test_overflow(ours, peers, binary, unprivileged):
    """A host that answers while the scan's notification socket overflows is found all the same."""
    late = "10.70.0.77"
    expected = sorted(expected_v4(peers) + [(late, link_mac(peers[0], "eth0"))])
    ours.ip("neigh flush dev sa0")
    prefix = ["ip", "netns", "exec", ours.name]
    if unprivileged:
        prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    scan = subprocess.Popen(prefix + way(unprivileged) + [binary, "--no-vendor", "-n", "-j", "-s", "10.70.0.0/24", "-t", "5"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        # Wait until every datagram is out: each address of the range but ours has an entry in the
        # table, the late one still being asked for.
        wanted = {f"10.70.0.{n}" for n in range(2, 255)}
        deadline = time.monotonic() + 4
        while True:
            asked = {n["dst"] for n in ours.ip_json("neigh show nud all dev sa0")}
            if wanted <= asked:
                break
            if time.monotonic() > deadline or scan.poll() is not None:
                raise Failure(f"the scan asked for only {len(wanted & asked)} of {len(wanted)} addresses")
            time.sleep(0.05)
        late_entry = [n for n in ours.ip_json("neigh show nud all dev sa0") if n["dst"] == late]
        check(late_entry and "lladdr" not in late_entry[0], "the late address is still being asked for")
        drops = netlink_drops(ours)
        scan.send_signal(signal.SIGSTOP)
        ours.batch([f"neigh replace 10.{100 + n // 250}.{n % 250}.1 lladdr 02:00:00:02:{n // 256:02x}:{n % 256:02x} "
                    "dev sa0 nud permanent" for n in range(6000)])
        peers[0].ip(f"addr add {late}/24 dev eth0")
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            if any(n["dst"] == late and "lladdr" in n for n in ours.ip_json("neigh show dev sa0")):
                break
            time.sleep(0.1)
        check(netlink_drops(ours) > drops, "the burst overflowed the scan's notification socket")
        scan.send_signal(signal.SIGCONT)
        out, err = scan.communicate(timeout=20)
    finally:
        if scan.poll() is None:
            scan.send_signal(signal.SIGCONT)
            scan.kill()
            scan.wait()
        peers[0].ip(f"addr del {late}/24 dev eth0")
        ours.ip("neigh flush dev sa0 nud permanent")
    check_equal(scan.returncode, 0, f"exit status of a scan through an overflow ({err.strip()})")
    check_equal(sorted((h["dst"], h["lladdr"]) for h in json.loads(out)), expected,
                "hosts of a scan through an overflow")


def memory_limit(binary, ours, unprivileged, megabytes):
    """Arguments for Namespace.exec that hold the program to megabytes of memory: an address space
    limit, or under AddressSanitizer (whose shadow needs far more address space) its own limit."""
    with open(binary, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    if sanitized:
        user = "nobody" if unprivileged else "root"
        options = os.environ.get("ASAN_OPTIONS", "")
        return {"env": dict(os.environ, XDG_CACHE_HOME=os.path.join(ours.cache, user),
                            ASAN_OPTIONS=f"{options}:malloc_limit_mb={megabytes}".lstrip(":"))}
    limit = megabytes << 20
    return {"preexec_fn": lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))}

def test_refusals(ours, binary, unprivileged):
    cases = [
        (["-s", "10.0.0.0/8"], "10.0.0.0/8: it has 16777214 addresses, more than a /16 (65536); give --force"),
        (["-s", "10.70.0.0/15"], "10.70.0.0/15: it has 131070 addresses"),
        # --force passes the size, never the rule that the range is on a link of ours.
        (["--force", "-s", "10.70.0.0/15"], "10.70.0.0/15: not on a directly connected network: no route to 10.70.1.0"),
        (["-s", "10.88.0.0/24"],
         "10.88.0.0/24: not on a directly connected network: 10.88.0.1 is reached through 10.70.0.2 (sa0)"),
        # Both ends on sa0, the middle on sb0.
        (["-s", "10.71.0.0/22"], "10.71.0.0/22: it spans more than one link (sa0, sb0 from 10.71.1.0)"),
        # Every subnet of sc0 is below the rule, all of them above it.
        (["-s", "sc0"], "sc0: its subnets hold 130944 addresses, more than a /16 (65536); give --force"),
        (["-s", "10.70.0.0/33"], "10.70.0.0/33: neither an IPv4 range"),
        (["-s", "010.70.0.0/24"], "010.70.0.0/24: neither an IPv4 range"),
        (["-6", "-s", "10.70.0.0/24"], "10.70.0.0/24: an IPv4 range, but -6 asks for IPv6 only"),
        (["-s", "10.70.0.1/32"], "10.70.0.1/32: no address to ask for but this machine's own"),
    ]
    # A range whose two ends are direct and whose middle goes through a gateway.
    ours.ip("route add 10.70.0.128/26 via 10.70.0.2")
    try:
        p, _ = scan(ours, binary, unprivileged, "-s", "10.70.0.0/24")
    finally:
        ours.ip("route del 10.70.0.128/26 via 10.70.0.2")
    check_equal((p.returncode, p.stdout), (2, ""), "a range split by a more specific route")
    check("10.70.0.0/24: not on a directly connected network: 10.70.0.128 is reached through 10.70.0.2" in p.stderr,
          f"message for a range split by a route: {p.stderr!r}")
    # A policy rule with a prefix of its own sends the upper half to a table whose only route is a
    # default one through a gateway: no route of any table begins inside the range, the rule does.
    ours.ip("route add default via 10.70.0.2 table 100")
    ours.ip("rule add to 10.70.0.128/25 lookup 100 priority 100")
    try:
        p, _ = scan(ours, binary, unprivileged, "-s", "10.70.0.0/24")
    finally:
        ours.ip("rule del to 10.70.0.128/25 lookup 100 priority 100")
        ours.ip("route flush table 100")
    check_equal((p.returncode, p.stdout), (2, ""), "a range split by a policy rule")
    check("10.70.0.0/24: not on a directly connected network: 10.70.0.128 is reached through 10.70.0.2" in p.stderr,
          f"message for a range split by a rule: {p.stderr!r}")
    # The whole address space is refused as soon as its first piece is, in bounded memory.
    p = ours.exec(way(unprivileged) + [binary, "--no-vendor", "--force", "-s", "0.0.0.0/0"], unprivileged=unprivileged,
                  **memory_limit(binary, ours, unprivileged, 256))
    check_equal((p.returncode, p.stdout, p.stderr),
                (2, "", "quistral-cli: cannot scan 0.0.0.0/0: not on a directly connected network: no route to 0.0.0.1\n"),
                "0.0.0.0/0 --force in 256 MiB")
    for args, message in cases:
        started = time.monotonic()
        p, _ = scan(ours, binary, unprivileged, *args)
        check_equal(p.returncode, 2, f"exit status of {args}")
        check(p.stderr.startswith("quistral-cli: cannot scan ") and message in p.stderr,
              f"message for {args}: {p.stderr!r}")
        check_equal(p.stdout, "", f"nothing printed for {args}")
    # A name that no interface has is answered as nembrin-cli answers it, status 1; what cannot be
    # a name stays a refusal above.
    p, _ = scan(ours, binary, unprivileged, "-s", "nosuch0")
    check_equal((p.returncode, p.stdout, p.stderr),
                (1, "", "quistral-cli: nosuch0: no such interface (nor an IPv4 range such as 10.0.0.0/24)\n"),
                "a scan of an interface that does not exist")
    for args, message in ((["-s", "sa0", "10.70.0.2"], "--scan takes no HOST"),
                          (["-p", "-s", "sa0"], "--probe and --scan exclude each other"),
                          (["--force", "10.70.0.2"], "--force goes with --scan")):
        p, _ = scan(ours, binary, unprivileged, *args)
        check_equal(p.returncode, 2, f"exit status of {args}")
        check(message in p.stderr, f"message for {args}: {p.stderr!r}")
    # A range without any answer: exit status 1, nothing printed.
    p, _ = scan(ours, binary, unprivileged, "-j", "-s", "10.70.0.128/29", "-t", "0.5")
    check_equal((p.returncode, json.loads(p.stdout)), (1, []), "a range where nobody answers")


def scan_process(ours, binary, unprivileged, *args, stderr=subprocess.PIPE, keep_raw=False):
    """A scan started from Python, with default signal handling (a shell's background job would
    ignore SIGINT)."""
    prefix = ["ip", "netns", "exec", ours.name]
    if unprivileged:
        prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    return subprocess.Popen(prefix + ([] if keep_raw else way(unprivileged)) + [binary, "--no-vendor", "-n", *args],
                            stdout=subprocess.PIPE, stderr=stderr, text=True)


def wait_for_hosts(ours, scan, expected):
    """Waits until the kernel holds every expected host while the scan still runs."""
    deadline = time.monotonic() + 4
    while set(expected) - set(reachable(ours, "-4")):
        if time.monotonic() > deadline or scan.poll() is not None:
            raise Failure(f"the hosts were not found while the scan ran: {reachable(ours, '-4')}")
        time.sleep(0.05)


def test_interrupted(ours, peers, binary, unprivileged):
    """SIGINT and SIGTERM end a scan with the hosts found so far, in a whole document."""
    expected = expected_v4(peers)
    for sig, fmt, status in ((signal.SIGINT, "-j", 130), (signal.SIGTERM, "--csv", 143)):
        ours.ip("neigh flush dev sa0")
        scan = scan_process(ours, binary, unprivileged, fmt, "-s", "10.70.0.0/24", "-t", "20")
        try:
            wait_for_hosts(ours, scan, expected)
            started = time.monotonic()
            scan.send_signal(sig)
            out, err = scan.communicate(timeout=10)
            stopped = time.monotonic() - started
        finally:
            if scan.poll() is None:
                scan.kill()
                scan.wait()
        check_equal(scan.returncode, status, f"exit status after {sig.name} ({err.strip()})")
        check(stopped < 2, f"the scan took {stopped:.2f} s to stop after {sig.name}")
        if fmt == "-j":
            found = sorted((h["dst"], h["lladdr"]) for h in json.loads(out))
        else:
            lines = out.splitlines()
            header = lines[0].split(",")
            check("dst" in header and "lladdr" in header, f"CSV header after {sig.name}: {lines[:1]}")
            rows = [dict(zip(header, line.split(","))) for line in lines[1:]]
            found = sorted((r["dst"].strip('"'), r["lladdr"].strip('"')) for r in rows)
        check_equal(found, expected, f"hosts printed after {sig.name}")


def test_stream(ours, peers, binary, unprivileged):
    """--stream prints each host as it answers, long before the silent addresses time out."""
    expected = expected_v4(peers)
    ours.ip("neigh flush dev sa0")
    scan = scan_process(ours, binary, unprivileged, "--stream", "-s", "10.70.0.0/24", "-t", "20")
    try:
        first = scan.stdout.readline()
        check(scan.poll() is None, "the scan still runs when its first host is printed")
        check(first.split()[1:3] and tuple(first.split()[1:3]) in expected, f"first streamed line: {first!r}")
        wait_for_hosts(ours, scan, expected)
        time.sleep(0.3)
        scan.send_signal(signal.SIGINT)
        out, err = scan.communicate(timeout=10)
    finally:
        if scan.poll() is None:
            scan.kill()
            scan.wait()
    check_equal(scan.returncode, 130, f"exit status of an interrupted stream ({err.strip()})")
    check_equal(sorted(tuple(line.split()[1:3]) for line in host_lines(first + out)), expected,
                "every host streamed once")


def body(stack, args):
    if shutil.which("arp-scan") is None:
        raise Skip("needs arp-scan (scripts/setup installs it)")
    ours, peers = setup(stack)
    folder = temp_dir(stack)
    os.chmod(folder, 0o755)
    if shutil.which("setcap") is None:
        raise Skip("needs setcap (scripts/setup installs libcap2-bin)")
    capable_dir = temp_dir(stack)
    os.chmod(capable_dir, 0o755)
    shutil.copy(args.quistral, capable_dir)
    run(["setcap", "cap_net_raw+ep", os.path.join(capable_dir, "quistral-cli")])
    for unprivileged in (False, True):
        test_range(ours, peers, args.quistral, unprivileged)
        test_deadline(ours, peers, args.quistral, unprivileged)
        test_progress(ours, peers, args.quistral, unprivileged)
        test_interface(ours, peers, args.quistral, unprivileged, capable_dir)
        test_refusals(ours, args.quistral, unprivileged)
        test_target_file(folder, ours, peers, args.quistral, unprivileged)
        test_overflow(ours, peers, args.quistral, unprivileged)
        test_interrupted(ours, peers, args.quistral, unprivileged)
        test_stream(ours, peers, args.quistral, unprivileged)
        if unprivileged:
            test_all_at_once(ours, args.quistral)
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
