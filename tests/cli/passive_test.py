"""The watch's passive listening, in namespaces of the test's own: a peer that never talks to the
watching machine sends gratuitous ARP and an unsolicited neighbour advertisement from a packet
socket of its own, and a root watch tells them as stations seen on the wire, which the kernel's
table never holds; ARP probes from 0.0.0.0, duplicate address probes from ::, a frame from this
machine's own MAC and a frame it sends itself make none; two MACs for one address at once are a
conflict; an interface added while watching is listened on; a VLAN's tagged frames are told on
the VLAN's link and a bridge port's frames on the bridge, once each. As nobody there is no passive listening, and -v says which way each runs."""

import json
import os
import queue
import signal
import socket
import struct
import subprocess
import threading
import time

from cli_harness import Failure, Namespace, check, check_equal, link_mac, main

# Sends the frames the test gives it, one hex string a line, out of the link given, from the peer.
SENDER = r"""
import socket, sys
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind((sys.argv[1], 0))
for line in sys.stdin:
    s.send(bytes.fromhex(line.strip()))
"""


def mac_bytes(mac):
    return bytes.fromhex(mac.replace(":", ""))


def arp(sender_mac, sender_ip, target_ip, source_mac=None):
    """A broadcast ARP request; gratuitous when sender_ip is target_ip, a probe when it is 0.0.0.0."""
    mac = mac_bytes(sender_mac)
    return (b"\xff" * 6 + mac_bytes(source_mac or sender_mac) + b"\x08\x06"
            + struct.pack("!HHBBH", 1, 0x0800, 6, 4, 1) + mac + socket.inet_aton(sender_ip)
            + b"\x00" * 6 + socket.inet_aton(target_ip))


def icmp6_checksum(source, destination, message):
    data = source + destination + struct.pack("!I3xB", len(message), 58) + message
    total = sum(struct.unpack(f"!{len(data) // 2}H", data + b"\x00" * (len(data) % 2)))
    while total >> 16:
        total = (total & 0xffff) + (total >> 16)
    return ~total & 0xffff


def nd(source_mac, source_ip, icmp_type, flags, target, option=None):
    """A neighbour solicitation (135) or advertisement (136) to ff02::1 with hop limit 255 and an
    optional link-layer address option (type, MAC)."""
    src, dst = socket.inet_pton(socket.AF_INET6, source_ip), socket.inet_pton(socket.AF_INET6, "ff02::1")
    body = struct.pack("!BBHI", icmp_type, 0, 0, flags) + socket.inet_pton(socket.AF_INET6, target)
    if option:
        body += struct.pack("!BB", option[0], 1) + mac_bytes(option[1])
    body = body[:2] + struct.pack("!H", icmp6_checksum(src, dst, body)) + body[4:]
    ip6 = struct.pack("!IHBB", 6 << 28, len(body), 58, 255) + src + dst
    return b"\x33\x33\x00\x00\x00\x01" + mac_bytes(source_mac) + b"\x86\xdd" + ip6 + body


class Watcher:
    def __init__(self, ns, binary, unprivileged):
        prefix = ["ip", "netns", "exec", ns.name]
        if unprivileged:
            prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        self.process = subprocess.Popen(prefix + [binary, "-w", "-v", "-j", "--no-db", "-n", "--no-vendor"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))
        self.lines.put(None)

    def event(self, timeout=5):
        try:
            event = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"no watch event within {timeout} s")
        if event is None:
            raise Failure(f"the watcher ended: {self.process.wait()} {self.process.stderr.read()!r}")
        return event

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            status = self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the watcher did not end on SIGINT")
        return status, self.process.stderr.read()


def send(ns, dev, *frames):
    p = ns.exec(["python3", "-c", SENDER, dev], input="".join(f.hex() + "\n" for f in frames))
    check_equal(p.returncode, 0, f"frames sent from {dev}: {p.stderr}")


def wire_ready(w, peer, dev, block):
    """Sends gratuitous ARP (10.55.BLOCK.n) until the watch tells one, so that it surely listens."""
    for n in range(1, 40):
        send(peer, dev, arp(f"02:00:00:{block:02x}:00:{n:02x}", f"10.55.{block}.{n}", f"10.55.{block}.{n}"))
        try:
            event = w.event(timeout=0.25)
        except Failure:
            continue
        check_equal((event["event"], event["dst"], event["source"]), ("new", f"10.55.{block}.{n}", "wire"),
                    "the first wire event")
        # An earlier one may follow late.
        while True:
            try:
                w.lines.get(timeout=0.3)
            except queue.Empty:
                return
    raise Failure("the watch never told a gratuitous ARP")


def expect(w, expected, what):
    event = w.event()
    check_equal({k: event.get(k) for k in expected}, expected, what)


def tagged(frame, vid):
    """The frame with an 802.1Q tag for VLAN vid after its two addresses."""
    return frame[:12] + struct.pack("!HH", 0x8100, vid) + frame[12:]


def told_once(w, peer, dev, frame, expected, what, marker):
    """Sends frame from the peer's dev until the watch tells it (a link just made may not be followed
    yet), checks what it says, then that the next event is an untagged marker on wa0, told there."""
    deadline = time.monotonic() + 5
    while True:
        send(peer, dev, frame)
        try:
            event = w.event(timeout=0.3)
            break
        except Failure:
            check(time.monotonic() < deadline, f"{what}: never told")
    check_equal({k: event.get(k) for k in expected}, expected, what)
    send(peer, "wb0", arp(f"00:1a:2b:00:99:{marker:02x}", f"10.55.9.{marker}", f"10.55.9.{marker}"))
    expect(w, {"event": "new", "dst": f"10.55.9.{marker}", "dev": "wa0", "source": "wire"},
           f"the next event after {what}: an untagged frame, on wa0")


def test_vlan_and_bridge(ours, peer, w):
    # Tagged frames belong to their VLAN's link, though wa0 carries them too: with no such link
    # they are none of wa0's, and the next event is the marker.
    frame = tagged(arp("00:1a:2b:00:07:07", "10.56.7.7", "10.56.7.7"), 7)
    send(peer, "wb0", frame)
    send(peer, "wb0", arp("00:1a:2b:00:99:00", "10.55.9.100", "10.55.9.100"))
    expect(w, {"event": "new", "dst": "10.55.9.100", "dev": "wa0", "source": "wire"},
           "the next event after a frame tagged for VLAN 7, with no VLAN 7 link: an untagged one, on wa0")
    if ours.ip("link add link wa0 name wa0.7 type vlan id 7", check_rc=False).returncode == 0:
        ours.ip("link set wa0.7 addrgenmode none")
        ours.ip("addr add 10.56.7.1/24 dev wa0.7")
        ours.ip("link set wa0.7 up")
        told_once(w, peer, "wb0", frame,
                  {"event": "new", "dst": "10.56.7.7", "lladdr": "00:1a:2b:00:07:07", "dev": "wa0.7",
                   "source": "wire"}, "a gratuitous ARP tagged for VLAN 7", 1)
    else:
        print("this kernel has no VLAN links: a tagged frame told on its VLAN's link is not tried", flush=True)
    # A bridge: a frame through its port is the bridge's, and the port's own copy is no second one.
    ours.ip("link add br0 type bridge")
    ours.ip(f"link add wp0 type veth peer name wq0 netns {peer.name}")
    for link in ("br0", "wp0"):
        ours.ip(f"link set {link} addrgenmode none")
    peer.ip("link set wq0 addrgenmode none")
    ours.ip("link set wp0 master br0")
    ours.ip("addr add 10.58.0.1/24 dev br0")
    for link in ("br0", "wp0"):
        ours.ip(f"link set {link} up")
    peer.ip("link set wq0 up")
    told_once(w, peer, "wq0", arp("00:1a:2b:00:58:05", "10.58.0.5", "10.58.0.5"),
              {"event": "new", "dst": "10.58.0.5", "lladdr": "00:1a:2b:00:58:05", "dev": "br0", "source": "wire"},
              "a gratuitous ARP through a bridge's port", 2)


def test_root(ours, peer, binary):
    own = link_mac(ours, "wa0")
    w = Watcher(ours, binary, False)
    try:
        wire_ready(w, peer, "wb0", 1)
        # A gratuitous ARP from a peer that never talks to us: a station, which the table lacks.
        send(peer, "wb0", arp("00:1a:2b:00:00:07", "10.55.0.7", "10.55.0.7"))
        expect(w, {"event": "new", "dst": "10.55.0.7", "lladdr": "00:1a:2b:00:00:07", "dev": "wa0",
                   "source": "wire", "family": "inet"}, "a peer's gratuitous ARP")
        check_equal([e for e in ours.ip_json("neigh show") if e["dst"] == "10.55.0.7"], [],
                    "the kernel's table holds none of it")
        # None of these is a station: the next event is the marker after them.
        send(peer, "wb0",
             arp("00:1a:2b:00:00:08", "0.0.0.0", "10.55.0.8"),                   # an RFC 5227 probe
             arp(own, "10.55.0.9", "10.55.0.9"),                                  # our own MAC
             nd("00:1a:2b:00:00:0a", "::", 135, 0, "fd55::a"),                   # duplicate address probe
             nd("00:1a:2b:00:00:0b", "fd55::b", 136, 0, "fd55::b"))               # no link-layer address, no O
        send(ours, "wa0", arp(own, "10.55.0.12", "10.55.0.12"))                  # a frame we send
        send(peer, "wb0", arp("00:1a:2b:00:00:0d", "10.55.0.13", "10.55.0.13"))
        expect(w, {"event": "new", "dst": "10.55.0.13", "source": "wire"},
               "the marker after probes, our own frames and an advertisement without an address")
        # An unsolicited neighbour advertisement, as a host sends when it comes up or moves.
        send(peer, "wb0", nd("00:1a:2b:00:06:01", "fd55::61", 136, 0x20000000, "fd55::61", (2, "00:1a:2b:00:06:61")))
        expect(w, {"event": "new", "dst": "fd55::61", "lladdr": "00:1a:2b:00:06:61", "family": "inet6",
                   "source": "wire"}, "an unsolicited neighbour advertisement")
        # A solicitation from a real address says who sent it (for an address not ours, so that the
        # kernel makes no entry of it).
        send(peer, "wb0", nd("00:1a:2b:00:06:02", "fd55::62", 135, 0, "fd55::63", (1, "00:1a:2b:00:06:62")))
        expect(w, {"event": "new", "dst": "fd55::62", "lladdr": "00:1a:2b:00:06:62", "source": "wire"},
               "a neighbour solicitation's sender")
        # Two MACs on the wire for one address within moments of each other: a conflict, which only
        # listening can see (the kernel's entry holds one MAC at a time).
        send(peer, "wb0", arp("00:1a:2b:00:00:31", "10.55.0.31", "10.55.0.31"))
        expect(w, {"event": "new", "dst": "10.55.0.31", "lladdr": "00:1a:2b:00:00:31", "source": "wire"},
               "the first of two MACs for one address")
        send(peer, "wb0", arp("00:1a:2b:00:00:32", "10.55.0.31", "10.55.0.31"))
        expect(w, {"event": "conflict", "dst": "10.55.0.31", "lladdr": "00:1a:2b:00:00:32",
                   "old_lladdr": "00:1a:2b:00:00:31", "source": "wire"}, "a second MAC for it at once")
        test_vlan_and_bridge(ours, peer, w)
        # A link made while watching is listened on, under its name.
        ours.ip(f"link add wx0 type veth peer name wy0 netns {peer.name}")
        ours.ip("link set wx0 addrgenmode none")
        peer.ip("link set wy0 addrgenmode none")
        ours.ip("link set wx0 up")
        peer.ip("link set wy0 up")
        deadline = time.monotonic() + 5
        while True:
            send(peer, "wy0", arp("00:1a:2b:00:57:05", "10.57.0.5", "10.57.0.5"))
            try:
                event = w.event(timeout=0.3)
                break
            except Failure:
                check(time.monotonic() < deadline, "no event from a link made while watching")
        check_equal({k: event.get(k) for k in ("event", "dst", "dev", "source")},
                    {"event": "new", "dst": "10.57.0.5", "dev": "wx0", "source": "wire"},
                    "a gratuitous ARP on a link made while watching")
    finally:
        for link in ("wx0", "wa0.7", "wp0", "br0"):
            ours.ip(f"link del {link}", check_rc=False)
        status, err = w.stop()
    check_equal((status, err.strip()), (0, "quistral-cli: watching the kernel's neighbour notifications and listening"
                                           " passively for ARP and neighbour discovery on every interface"),
                "exit status and -v of a root watch")


def test_nobody(ours, peer, binary):
    w = Watcher(ours, binary, True)
    try:
        # The kernel's notifications are all an unprivileged watch has: a marker entry says it runs.
        for n in range(1, 40):
            ours.ip(f"neigh replace 10.55.3.{n} lladdr 02:00:00:03:00:{n:02x} dev wa0 nud permanent")
            try:
                w.event(timeout=0.25)
                break
            except Failure:
                continue
        while True:
            try:
                w.lines.get(timeout=0.3)
            except queue.Empty:
                break
        send(peer, "wb0", arp("00:1a:2b:00:00:21", "10.55.0.21", "10.55.0.21"))
        time.sleep(0.3)
        ours.ip("neigh replace 10.55.3.100 lladdr 02:00:00:03:01:00 dev wa0 nud permanent")
        expect(w, {"event": "new", "dst": "10.55.3.100", "source": "kernel"},
               "the next event after a gratuitous ARP, as nobody")
    finally:
        status, err = w.stop()
        ours.ip("neigh flush dev wa0 nud permanent")
    check_equal((status, err.strip()), (0, "quistral-cli: watching the kernel's neighbour notifications only: no passive"
                                           " listening without CAP_NET_RAW"), "exit status and -v as nobody")


def body(stack, args):
    ours = Namespace(stack, "ours")
    peer = Namespace(stack, "peer")
    ours.ip(f"link add wa0 type veth peer name wb0 netns {peer.name}")
    # No addresses of their own on the links: nothing but what the test sends goes over them.
    ours.ip("link set wa0 addrgenmode none")
    peer.ip("link set wb0 addrgenmode none")
    ours.ip("addr add 10.55.0.1/16 dev wa0")
    ours.ip("-6 addr add fd55::1/64 dev wa0 nodad")
    ours.ip("link set wa0 up")
    peer.ip("link set wb0 up")
    test_root(ours, peer, args.quistral)
    print("passed as root", flush=True)
    test_nobody(ours, peer, args.quistral)
    print("passed as nobody", flush=True)


if __name__ == "__main__":
    main(body)
