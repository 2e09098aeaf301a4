"""An SNMPv2c agent that misbehaves on purpose, by community: "toobig" answers tooBig to a GETBULK of
more than four repetitions, "loop" answers every request with the same OID, "early" ends its
answer with endOfMibView inside a table. Each serves ten ipNetToMediaPhysAddress rows otherwise.
Run as `fake_agent.py PORT` inside a namespace of the test's own; it prints "ready"."""

import socket
import sys

MEDIA = (1, 3, 6, 1, 2, 1, 4, 22, 1, 2)
ROWS = [(MEDIA + (3, 10, 9, 0, n), bytes([2, 0, 0, 0, 0, n])) for n in range(1, 11)]
TOO_BIG, END_OF_MIB = 1, 0x82


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + length + body


def integer(v):
    return tlv(0x02, v.to_bytes(max(1, (v.bit_length() + 8) // 8), "big", signed=True))


def oid(parts):
    body = bytes([40 * parts[0] + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7f]
        p >>= 7
        while p:
            chunk.insert(0, 0x80 | (p & 0x7f))
            p >>= 7
        body += bytes(chunk)
    return tlv(0x06, body)


def read(data, at):
    """The tag, the body and the offset after one TLV at data[at]."""
    tag, n = data[at], data[at + 1]
    at += 2
    if n & 0x80:
        count = n & 0x7f
        n = int.from_bytes(data[at:at + count], "big")
        at += count
    return tag, data[at:at + n], at + n


def items(body):
    at, out = 0, []
    while at < len(body):
        tag, inner, at = read(body, at)
        out.append((tag, inner))
    return out


def parse_oid(body):
    parts = [body[0] // 40, body[0] % 40]
    value = 0
    for b in body[1:]:
        value = value << 7 | (b & 0x7f)
        if not b & 0x80:
            parts.append(value)
            value = 0
    return tuple(parts)


def answer(request):
    _, message, _ = read(request, 0)
    (_, version), (_, community), (pdu_tag, pdu) = items(message)
    fields = items(pdu)
    request_id = int.from_bytes(fields[0][1], "big", signed=True)
    repetitions = int.from_bytes(fields[2][1], "big") if pdu_tag == 0xA5 else 1
    asked = [parse_oid(items(vb)[0][1]) for _, vb in items(fields[3][1])]
    community = community.decode()
    status, bindings = 0, []
    if community == "toobig" and repetitions > 4:
        status = TOO_BIG
        bindings = [tlv(0x30, oid(a) + b"\x05\x00") for a in asked]
    else:
        for start in asked:
            if community == "loop":
                bindings.append(tlv(0x30, oid(MEDIA + (3, 10, 9, 0, 1)) + tlv(0x04, ROWS[0][1])))
                continue
            following = [r for r in ROWS if r[0] > start][:repetitions]
            if community == "early":
                following = [r for r in following if r[0][-1] <= 3]
            for name, value in following:
                bindings.append(tlv(0x30, oid(name) + tlv(0x04, value)))
            if len(following) < repetitions:
                bindings.append(tlv(0x30, oid(start) + bytes([END_OF_MIB, 0])))
    pdu = integer(request_id) + integer(status) + integer(0) + tlv(0x30, b"".join(bindings))
    return tlv(0x30, tlv(0x02, version) + tlv(0x04, community.encode()) + tlv(0xA2, pdu))


def main():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", int(sys.argv[1])))
    print("ready", flush=True)
    while True:
        data, peer = s.recvfrom(65535)
        try:
            s.sendto(answer(data), peer)
        except (IndexError, ValueError):
            pass


if __name__ == "__main__":
    main()
