#!/usr/bin/env python3
"""Captures real rtnetlink replies as the fuzzers' seed corpus, in network namespaces it makes and removes.

Run as root: tests/fuzz/capture/capture.py tests/fuzz/corpus
Writes every received datagram to <corpus>/datagrams, each record message alone to
<corpus>/{neighbour,link,address,route}, and whole dump replies framed for the module harness to
<corpus>/module. Files are named after what was asked and a hash of their content.
"""

import hashlib
import os
import socket
import struct
import subprocess
import sys
import time

NLMSG_ERROR, NLMSG_DONE = 2, 3
NLM_F_REQUEST, NLM_F_MULTI, NLM_F_ACK, NLM_F_DUMP = 0x1, 0x2, 0x4, 0x300
RTM_NEWLINK, RTM_GETLINK = 16, 18
RTM_NEWADDR, RTM_GETADDR = 20, 22
RTM_NEWROUTE, RTM_GETROUTE = 24, 26
RTM_NEWNEIGH, RTM_GETNEIGH = 28, 30
AF_UNSPEC, AF_INET, AF_INET6, AF_BRIDGE = 0, 2, 10, 7
IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS = 29, 1 << 3
RTA_DST, NDA_DST = 1, 1
SOL_NETLINK, NETLINK_EXT_ACK, NETLINK_GET_STRICT_CHK = 270, 11, 12

# The module harness's input: a flags byte, a buffer-size byte, then datagrams as
# [u16 little-endian length][bytes]. Keep in step with module_fuzzer.cpp.
MODULE_ADAPTERS, MODULE_REWRITE, MODULE_CALL_AGAIN, MODULE_RESTART_SCRIPT = 0x01, 0x04, 0x08, 0x10

RECORD_FOLDERS = {RTM_NEWNEIGH: "neighbour", RTM_NEWLINK: "link", RTM_NEWADDR: "address", RTM_NEWROUTE: "route"}


def ip(ns, *args, check=True):
    cmd = ["ip"] + (["-n", ns] if ns else []) + list(args)
    result = subprocess.run(cmd, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {result.stderr.strip()}")
    return result.returncode == 0


def bridge(ns, *args):
    cmd = ["ip", "netns", "exec", ns, "bridge"] + list(args)
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {result.stderr.strip()}")


def set_up(a, b):
    """Two namespaces joined by a veth pair; every link kind this kernel has on a's side."""
    for ns in (a, b):
        ip(None, "netns", "add", ns)
    ip(a, "link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", b)
    ip(a, "link", "set", "lo", "up")
    ip(a, "link", "set", "v0", "up", "mtu", "1400")
    ip(a, "address", "add", "10.77.0.1/24", "dev", "v0")
    ip(a, "address", "add", "10.77.0.11/24", "dev", "v0", "label", "v0:sec")
    ip(a, "address", "add", "fd00:77::1/64", "dev", "v0", "nodad")
    ip(a, "address", "add", "fd00:77::11/64", "dev", "v0")  # stays tentative a while
    ip(a, "link", "property", "add", "dev", "v0", "altname", "uplink-alternative-name", check=False)
    ip(b, "link", "set", "v1", "up")
    ip(b, "address", "add", "10.77.0.2/24", "dev", "v1")
    ip(b, "address", "add", "fd00:77::2/64", "dev", "v1", "nodad")

    # A bridge with a veth port and a tap port, for AF_BRIDGE (fdb) neighbours.
    ip(a, "link", "add", "br0", "type", "bridge")
    ip(a, "link", "add", "p0", "type", "veth", "peer", "name", "p1")
    ip(a, "tuntap", "add", "dev", "tap0", "mode", "tap")
    for port in ("p0", "tap0"):
        ip(a, "link", "set", port, "master", "br0")
        ip(a, "link", "set", port, "up")
    ip(a, "link", "set", "p1", "up")
    ip(a, "link", "set", "br0", "up", "address", "02:42:ac:11:00:01")
    ip(a, "address", "add", "10.78.0.1/24", "dev", "br0")
    bridge(a, "fdb", "add", "02:00:00:00:0b:01", "dev", "tap0", "master", "static")
    bridge(a, "fdb", "add", "02:00:00:00:0b:02", "dev", "p0", "master", "dynamic")
    bridge(a, "fdb", "add", "33:33:00:00:00:99", "dev", "p1", "self", "permanent")

    # Links without an Ethernet address, and the other kinds that exist here.
    ip(a, "tuntap", "add", "dev", "tun0", "mode", "tun")
    ip(a, "link", "set", "tun0", "up")
    ip(a, "address", "add", "10.79.0.1", "peer", "10.79.0.2", "dev", "tun0")
    ip(a, "link", "add", "link", "v0", "name", "mv0", "type", "macvlan", "mode", "bridge")
    ip(a, "link", "add", "link", "p1", "name", "mvt0", "type", "macvtap", check=False)
    ip(a, "link", "add", "vx0", "type", "vxlan", "id", "42", "dstport", "4789", "dev", "v0", check=False)
    ip(a, "link", "add", "link", "v0", "name", "v0.10", "type", "vlan", "id", "10", check=False)
    ip(a, "link", "add", "d0", "type", "dummy", check=False)

    # Neighbours of every state, with and without link-layer addresses.
    neighbours = [
        ("10.77.0.20", "lladdr", "02:1a:0b:ff:00:7e", "nud", "permanent"),
        ("10.77.0.21", "lladdr", "02:1a:0b:ff:00:7f", "nud", "reachable"),
        ("10.77.0.22", "lladdr", "02:1a:0b:ff:00:80", "nud", "stale"),
        ("10.77.0.23", "lladdr", "02:1a:0b:ff:00:81", "nud", "delay"),
        ("10.77.0.24", "lladdr", "02:1a:0b:ff:00:82", "nud", "probe"),
        ("10.77.0.25", "nud", "failed"),
        ("10.77.0.26", "nud", "incomplete"),
        ("10.77.0.28", "lladdr", "02:1a:0b:ff:00:83", "nud", "noarp"),
        ("10.77.0.29", "lladdr", "02:1a:0b:ff:00:84", "nud", "stale", "extern_learn"),
        ("fd00:77::20", "lladdr", "02:1a:0b:ff:01:7e", "nud", "permanent"),
        ("fd00:77::21", "lladdr", "02:1a:0b:ff:01:7f", "router", "nud", "reachable"),
        ("fd00:77::22", "lladdr", "02:1a:0b:ff:01:80", "nud", "stale"),
        ("fd00:77::25", "nud", "failed"),
        ("fe80::1:20", "lladdr", "02:1a:0b:ff:01:81", "router", "nud", "stale"),
    ]
    for entry in neighbours:
        ip(a, "neigh", "add", entry[0], "dev", "v0", *entry[1:])
    ip(a, "neigh", "add", "10.78.0.20", "lladdr", "02:00:00:00:0b:01", "dev", "br0", "nud", "reachable")
    ip(a, "neigh", "add", "proxy", "10.77.0.99", "dev", "v0")
    ip(a, "neigh", "add", "10.79.0.2", "dev", "tun0", "nud", "noarp", check=False)

    # Routes for the gets: direct, via a gateway, and the kinds that answer with an error.
    ip(a, "route", "add", "10.77.9.0/24", "via", "10.77.0.2", "src", "10.77.0.11")
    ip(a, "route", "add", "unreachable", "10.97.0.0/16")
    ip(a, "route", "add", "prohibit", "10.98.0.0/16")
    ip(a, "route", "add", "blackhole", "10.99.0.0/16")
    ip(a, "route", "add", "fd00:99::/64", "via", "fd00:77::2")
    ip(a, "route", "add", "10.77.8.0/24", "nexthop", "via", "10.77.0.2", "weight", "1",
       "nexthop", "via", "10.77.0.3", "weight", "2", check=False)


class Rtnl:
    def __init__(self, ext_ack):
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)
        self.sock.bind((0, 0))
        self.sock.setsockopt(SOL_NETLINK, NETLINK_GET_STRICT_CHK, 1)
        self.sock.setsockopt(SOL_NETLINK, NETLINK_EXT_ACK, 1 if ext_ack else 0)
        self.sequence = int(time.time()) & 0xFFFF0000

    def ask(self, msg_type, flags, payload):
        """Sends one request; returns the reply's datagrams as the kernel sent them."""
        self.sequence += 1
        header = struct.pack("=IHHII", 16 + len(payload), msg_type, flags | NLM_F_REQUEST, self.sequence, 0)
        self.sock.send(header + payload)
        datagrams = []
        while True:
            data = self.sock.recv(1 << 16)
            datagrams.append(data)
            if self._ends(data, flags):
                return datagrams

    @staticmethod
    def _ends(data, flags):
        offset = 0
        while offset + 16 <= len(data):
            length, msg_type, msg_flags = struct.unpack_from("=IHH", data, offset)
            if length < 16:
                return True
            if msg_type in (NLMSG_DONE, NLMSG_ERROR):
                return True
            if not (msg_flags & NLM_F_MULTI) and not (flags & NLM_F_ACK):
                return True
            offset += (length + 3) & ~3
        return False


def attribute(kind, payload):
    return struct.pack("=HH", 4 + len(payload), kind) + payload + b"\0" * (-len(payload) % 4)


def ndmsg(family, ifindex=0, flags=0):
    return struct.pack("=BxxxiHBB", family, ifindex, 0, flags, 0)


def ifinfomsg(family=AF_UNSPEC):
    return struct.pack("=BxHiII", family, 0, 0, 0, 0)


def ifaddrmsg(family):
    return struct.pack("=BBBBi", family, 0, 0, 0, 0)


def rtmsg(family, dst_len=0):
    return struct.pack("=BBBBBBBBI", family, dst_len, 0, 0, 0, 0, 0, 0, 0)


def address_bytes(text):
    family = AF_INET6 if ":" in text else AF_INET
    return family, socket.inet_pton(socket.AF_INET6 if family == AF_INET6 else socket.AF_INET, text)


class Corpus:
    def __init__(self, root):
        self.root = root
        self.seen = set()

    def save(self, folder, name, data):
        # Replies that differ only in sequence number and port are one seed.
        digest = hashlib.sha1(data[:8] + data[16:] if len(data) >= 16 else data).hexdigest()[:12]
        if (folder, digest) in self.seen:
            return
        self.seen.add((folder, digest))
        path = os.path.join(self.root, folder)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, f"{name}-{digest}"), "wb") as out:
            out.write(data)

    def reply(self, name, datagrams, module_flags=None, module_size=16):
        for number, data in enumerate(datagrams):
            self.save("datagrams", f"{name}-{number}", data)
            offset = 0
            while offset + 16 <= len(data):
                length, msg_type = struct.unpack_from("=IH", data, offset)
                if length < 16:
                    break
                folder = RECORD_FOLDERS.get(msg_type)
                if folder:
                    self.save(folder, name, data[offset:offset + length])
                offset += (length + 3) & ~3
        if module_flags is not None:
            framed = bytes([module_flags | MODULE_REWRITE, module_size])
            for data in datagrams:
                framed += struct.pack("<H", len(data)) + data
            self.save("module", name, framed)


def capture(out):
    corpus = Corpus(out)
    # A neighbour that the kernel resolves itself, and one that it tries to.
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.sendto(b"x", ("10.77.0.2", 9))
    probe.sendto(b"x", ("10.77.0.3", 9))
    probe6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    probe6.sendto(b"x", ("fd00:77::2", 9))
    time.sleep(0.5)

    nl = Rtnl(ext_ack=False)
    for family, label in ((AF_INET, "inet"), (AF_INET6, "inet6"), (AF_BRIDGE, "bridge"), (AF_UNSPEC, "both")):
        corpus.reply(f"neigh-dump-{label}", nl.ask(RTM_GETNEIGH, NLM_F_DUMP, ndmsg(family)),
                     module_flags=0 if family == AF_INET else None)
    corpus.reply("neigh-dump-inet-small", nl.ask(RTM_GETNEIGH, NLM_F_DUMP, ndmsg(AF_INET)),
                 module_flags=MODULE_CALL_AGAIN, module_size=2)
    corpus.reply("neigh-dump-proxy", nl.ask(RTM_GETNEIGH, NLM_F_DUMP, ndmsg(AF_INET, flags=0x08)))
    skip_stats = attribute(IFLA_EXT_MASK, struct.pack("=I", RTEXT_FILTER_SKIP_STATS))
    corpus.reply("link-dump", nl.ask(RTM_GETLINK, NLM_F_DUMP, ifinfomsg() + skip_stats),
                 module_flags=MODULE_ADAPTERS)
    corpus.reply("link-dump-small", nl.ask(RTM_GETLINK, NLM_F_DUMP, ifinfomsg() + skip_stats),
                 module_flags=MODULE_ADAPTERS | MODULE_CALL_AGAIN | MODULE_RESTART_SCRIPT, module_size=2)
    corpus.reply("link-dump-stats", nl.ask(RTM_GETLINK, NLM_F_DUMP, ifinfomsg()))
    for family, label in ((AF_INET, "inet"), (AF_INET6, "inet6"), (AF_UNSPEC, "both")):
        corpus.reply(f"addr-dump-{label}", nl.ask(RTM_GETADDR, NLM_F_DUMP, ifaddrmsg(family)))
    corpus.reply("route-dump-inet", nl.ask(RTM_GETROUTE, NLM_F_DUMP, rtmsg(AF_INET)))

    v0 = socket.if_nametoindex("v0")
    for ext_ack in (False, True):
        nl = Rtnl(ext_ack)
        suffix = "-extack" if ext_ack else ""
        for destination in ("10.77.0.2", "10.77.9.9", "10.77.0.1", "127.0.0.1", "10.97.0.1", "10.98.0.1",
                            "10.99.0.1", "10.77.8.1", "fd00:77::2", "fd00:99::1", "::1", "203.0.113.1"):
            family, raw = address_bytes(destination)
            request = rtmsg(family, len(raw) * 8) + attribute(RTA_DST, raw)
            corpus.reply(f"route-get-{destination.replace(':', '_')}{suffix}", nl.ask(RTM_GETROUTE, 0, request))
        for destination in ("10.77.0.2", "10.77.0.20", "fd00:77::21", "10.77.0.200"):
            family, raw = address_bytes(destination)
            request = ndmsg(family, v0) + attribute(NDA_DST, raw)
            corpus.reply(f"neigh-get-{destination.replace(':', '_')}{suffix}", nl.ask(RTM_GETNEIGH, 0, request))
        # With an acknowledgement after the record, and a get the kernel cannot take.
        family, raw = address_bytes("10.77.0.20")
        corpus.reply(f"neigh-get-ack{suffix}",
                     nl.ask(RTM_GETNEIGH, NLM_F_ACK, ndmsg(family, v0) + attribute(NDA_DST, raw)))
        corpus.reply(f"neigh-get-noindex{suffix}", nl.ask(RTM_GETNEIGH, 0, ndmsg(AF_INET) + attribute(NDA_DST, raw)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        capture(sys.argv[2])
        return 0
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = os.path.abspath(sys.argv[1])
    a, b = f"qn-fuzzcap-{os.getpid()}-a", f"qn-fuzzcap-{os.getpid()}-b"
    try:
        set_up(a, b)
        subprocess.run(["ip", "netns", "exec", a, sys.executable, os.path.abspath(__file__), "--inside", out],
                       check=True)
    finally:
        for ns in (a, b):
            ip(None, "netns", "del", ns, check=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
