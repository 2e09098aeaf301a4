"""An ARP responder on one interface, as a misbehaving device would be: for each request for an
address it knows, it sends the replies it was told to (twice, for another address, with another
MAC in the packet). Prints "ready" once it listens; runs until killed.

  arp_responder.py IFACE ASKED=SENDER_IP/SENDER_MAC[,SENDER_IP/SENDER_MAC...] ..."""

import socket
import struct
import sys

ETH_P_ARP = 0x0806


def mac_bytes(text):
    return bytes(int(part, 16) for part in text.split(":"))


def main():
    iface = sys.argv[1]
    rules = {}
    for rule in sys.argv[2:]:
        asked, replies = rule.split("=")
        rules[socket.inet_aton(asked)] = [(socket.inet_aton(ip), mac_bytes(mac))
                                          for ip, mac in (r.split("/") for r in replies.split(","))]
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ARP))
    s.bind((iface, ETH_P_ARP))
    own = s.getsockname()[4]
    print("ready", flush=True)
    while True:
        frame = s.recv(2048)
        if len(frame) < 42 or frame[12:14] != b"\x08\x06" or struct.unpack("!H", frame[20:22])[0] != 1:
            continue
        requester_mac, requester_ip, target_ip = frame[22:28], frame[28:32], frame[38:42]
        for sender_ip, sender_mac in rules.get(target_ip, []):
            reply = (requester_mac + own + b"\x08\x06" + struct.pack("!HHBBH", 1, 0x0800, 6, 4, 2)
                     + sender_mac + sender_ip + requester_mac + requester_ip)
            s.send(reply.ljust(60, b"\0"))


if __name__ == "__main__":
    main()
