"""Text from outside on every sink of quistral-cli and nembrin-cli: vendor names from an index that
was edited after it was built (so that whatever the builder noted about a name no longer holds), an
interface name holding ESC, and the messages that quote them. Text output, CSV and stderr show what
a terminal would act on as \\xNN; JSON keeps valid Unicode but escapes C0, C1 and bidirectional
controls as \\u; CSV parses with the header's field count; "local" is true or false in every row."""

import csv
import io
import json
import os
import subprocess

from cli_harness import Namespace, check, check_equal, main, temp_dir, write_vendor_data

DEV = b"esc\x1b[1m"
DEV_SHOWN = "esc\\x1b[1m"
OTHER = "qplain0"
# (OUI, the name the edited index holds, how text and CSV show it)
HOSTILE = [
    ("080000", b"Esc\x1b[2JCo", "Esc\\x1b[2JCo"),
    ("080001", b"Bel\x07Co", "Bel\\x07Co"),
    ("080002", b'Quote"Co\\', 'Quote"Co\\x5c'),
    ("080003", b"Ctl\x01\x08\x0b\x7fCo", "Ctl\\x01\\x08\\x0b\\x7fCo"),
    ("080004", b"Cr\r\nLfCo", "Cr\\x0d\\x0aLfCo"),
    ("080005", b"Csi\xc2\x9bCo", "Csi\\xc2\\x9bCo"),
    ("080006", b"Rlo\xe2\x80\xaeCo", "Rlo\\xe2\\x80\\xaeCo"),
]
GOOGLE = ("00005E", "Google, Inc.")


def placeholder(n, name):
    """A name of the same length that the registry file gives, plain ASCII, found once in the index."""
    text = f"P{n}q".encode()
    return text + b"z" * (len(name) - len(text))


def mac(oui, n):
    return ":".join([oui[0:2], oui[2:4], oui[4:6], "00", "00", f"{n:02x}"]).lower()


def terminal_active(output, separators):
    """The first character of output that a terminal acts on, other than the separators; None if none."""
    try:
        text = output.decode("utf-8")
    except UnicodeDecodeError as e:
        return f"invalid UTF-8 at {e.start}"
    for c in text:
        point = ord(c)
        if c in separators:
            continue
        if point < 0x20 or 0x7f <= point <= 0x9f or point in (0x061c, 0x200e, 0x200f) \
                or 0x202a <= point <= 0x202e or 0x2066 <= point <= 0x2069:
            return f"U+{point:04X}"
    return None


def check_safe(what, p, separators="\n"):
    found = terminal_active(p.stdout, separators)
    check(found is None, f"{what}: {found} reaches stdout: {p.stdout!r}")
    found = terminal_active(p.stderr, "\n")
    check(found is None, f"{what}: {found} reaches stderr: {p.stderr!r}")


def csv_rows(what, p):
    check_safe(what, p, "\r\n")
    check(b"\r\n" not in p.stdout.replace(b"\r\n", b"") and b"\n" not in p.stdout.replace(b"\r\n", b""),
          f"{what}: a line break that is no record end: {p.stdout!r}")
    rows = list(csv.reader(io.StringIO(p.stdout.decode(), newline="")))
    check(len(rows) >= 2, f"{what}: a header and rows: {p.stdout!r}")
    for row in rows[1:]:
        check_equal(len(row), len(rows[0]), f"{what}: fields of {row}")
    return [dict(zip(rows[0], row)) for row in rows[1:]]


def run(ns, cmd, unprivileged=False):
    """cmd in the namespace; its output as bytes, since what reaches a terminal is judged byte by byte."""
    prefix = ["ip", "netns", "exec", ns.name]
    if unprivileged:
        prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(ns.cache, "nobody" if unprivileged else "root"))
    return subprocess.run(prefix + cmd, capture_output=True, env=env, timeout=30)


def build_edited_index(stack, ns, quistral):
    """Registry files with plain placeholders, the index the tool builds from them, and then the
    placeholders in the index overwritten with the hostile names, byte for byte."""
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    lines = "".join(f"MA-L,{oui},{placeholder(n, name).decode()},x\n" for n, (oui, name, _) in enumerate(HOSTILE))
    write_vendor_data(data, oui=lines + f'MA-L,{GOOGLE[0]},"{GOOGLE[1]}",x\n')
    cache = temp_dir(stack)
    p = run(ns, [quistral, "--vendor-data", data, "--vendor-cache", cache])
    check_equal((p.returncode, p.stderr), (0, b""), "the run that builds the index")
    kept = os.listdir(cache)
    check_equal(len(kept), 1, f"one index kept: {kept}")
    index = os.path.join(cache, kept[0])
    with open(index, "rb") as f:
        image = f.read()
    for n, (_, name, _) in enumerate(HOSTILE):
        check_equal(image.count(placeholder(n, name)), 1, f"placeholder {n} in the index")
        image = image.replace(placeholder(n, name), name)
    with open(index, "r+b") as f:
        f.write(image)
    return ["--vendor-data", data, "--vendor-cache", cache]


def test_vendor_names(ns, quistral, vendors):
    hosts = [f"10.61.0.{10 + n}" for n in range(len(HOSTILE))]
    # The whole table and the host answers, in each format.
    for what, operands in (("table", []), ("hosts", ["-n", *hosts])):
        p = run(ns, [quistral, *vendors, *operands])
        check_equal(p.returncode, 0, f"{what}, text: {p.stderr!r}")
        check_safe(f"{what}, text", p)
        for _, _, shown in HOSTILE:
            check(shown.encode() in p.stdout, f"{what}, text: {shown!r} shown: {p.stdout!r}")
        check(DEV_SHOWN.encode() in p.stdout, f"{what}, text: the interface shown as {DEV_SHOWN!r}")

        p = run(ns, [quistral, "-j", *vendors, *operands])
        check_safe(f"{what}, JSON", p)
        rows = {row["dst"]: row for row in json.loads(p.stdout)}
        for n, (_, name, _) in enumerate(HOSTILE):
            check_equal(rows[hosts[n]].get("vendor"), name.decode(), f"{what}, JSON vendor of {hosts[n]}")
            check_equal(rows[hosts[n]]["dev"], DEV.decode(), f"{what}, JSON dev of {hosts[n]}")
            check_equal(rows[hosts[n]].get("local"), False, f"{what}, JSON local of {hosts[n]}")

        p = run(ns, [quistral, "--csv", *vendors, *operands])
        rows = {row["dst"]: row for row in csv_rows(f"{what}, CSV", p)}
        for n, (_, _, shown) in enumerate(HOSTILE):
            check_equal((rows[hosts[n]]["vendor"], rows[hosts[n]]["dev"], rows[hosts[n]]["local"]),
                        (shown, DEV_SHOWN, "false"), f"{what}, CSV row of {hosts[n]}")


def test_one_meaning(ns, quistral, vendors):
    """A vendor name with a comma stays one field; local reads alike in table rows and host rows."""
    for operands in ([], ["-n", "10.61.1.20", "10.61.1.1"]):
        p = run(ns, [quistral, "--csv", *vendors, *operands])
        rows = {row["dst"]: row for row in csv_rows(f"CSV of {operands}", p)}
        check_equal((rows["10.61.1.20"]["vendor"], rows["10.61.1.20"]["local"]), (GOOGLE[1], "false"),
                    f"CSV of {operands}")
        p = run(ns, [quistral, "-j", *vendors, *operands])
        rows = {row["dst"]: row for row in json.loads(p.stdout)}
        check_equal(rows["10.61.1.20"].get("local"), False, f"JSON local of {operands}")
    check_equal(rows["10.61.1.1"].get("local"), True, "JSON local of this machine's own address")


def test_messages(ns, quistral, nembrin):
    """Refusals and notes that name the interface, as root and as nobody."""
    for unprivileged in (False, True):
        who = "nobody" if unprivileged else "root"
        cases = [
            ("a range across two links", [quistral, "--no-vendor", "-s", "10.61.0.0/23"], 2),
            ("a link-local address on two links", [quistral, "--no-vendor", "-n", "fe80::99"], 1),
            ("a link-local address on two links, CSV", [quistral, "--no-vendor", "-n", "--csv", "fe80::99"], 1),
            ("an interface that is not there", [nembrin, b"no\x1bsuch0"], 1),
        ]
        for what, cmd, status in cases:
            p = run(ns, cmd, unprivileged)
            check_equal(p.returncode, status, f"{what}, as {who}: {p.stderr!r}")
            check_safe(f"{what}, as {who}", p, "\r\n" if "--csv" in cmd else "\n")
            shown = b"no\\x1bsuch0" if cmd[0] == nembrin else DEV_SHOWN.encode()
            check(shown in p.stderr + p.stdout, f"{what}, as {who}: {shown!r} named: {p.stderr!r} {p.stdout!r}")
        # An unprivileged scan of the interface cannot ask for its IPv6 neighbours (this namespace
        # gives no group ICMP echo sockets): the note names it.
        p = run(ns, [quistral, "--no-vendor", "-n", "-t", "0.2", "-s", DEV], unprivileged)
        check_safe(f"a scan of the interface, as {who}", p)
        if unprivileged:
            check(b"IPv6 neighbours of " + DEV_SHOWN.encode() + b" not scanned" in p.stderr,
                  f"the scan's note names the interface: {p.stderr!r}")
        for fmt in ([], ["-j"], ["--csv"]):
            p = run(ns, [nembrin, "--no-vendor", *fmt], unprivileged)
            check_equal(p.returncode, 0, f"nembrin-cli {fmt}, as {who}: {p.stderr!r}")
            check_safe(f"nembrin-cli {fmt}, as {who}", p, "\r\n" if fmt == ["--csv"] else "\n")
        rows = csv_rows("nembrin-cli --csv", p)
        check(any(row["ifname"] == DEV_SHOWN for row in rows), f"nembrin-cli --csv names: {[r['ifname'] for r in rows]}")


def body(stack, args):
    ns = Namespace(stack, "esc")
    subprocess.run(["ip", "-n", ns.name, "link", "add", DEV, "type", "veth", "peer", "name", "qpeer1"], check=True)
    ns.batch([f"link add {OTHER} type veth peer name qpeer2"])
    lines = [f"link set {OTHER} up", "link set qpeer1 up", "link set qpeer2 up",
             f"address add 10.61.1.1/24 dev {OTHER}",
             f"neigh replace 10.61.1.20 lladdr {mac(GOOGLE[0], 0x20)} dev {OTHER} nud permanent",
             f"neigh replace fe80::99 lladdr 02:00:00:00:00:99 dev {OTHER} nud permanent"]
    ns.batch(lines)
    # The ESC in the interface's name cannot pass through ip -batch's words: each command by itself.
    for words in (["link", "set", DEV, "up"], ["address", "add", "10.61.0.1/24", "dev", DEV],
                  ["-6", "neigh", "replace", "fe80::99", "lladdr", "02:00:00:00:01:99", "dev", DEV, "nud", "permanent"]):
        subprocess.run(["ip", "-n", ns.name, *words], check=True)
    for n, (oui, _, _) in enumerate(HOSTILE):
        subprocess.run(["ip", "-n", ns.name, "neigh", "replace", f"10.61.0.{10 + n}", "lladdr", mac(oui, n), "dev",
                        DEV, "nud", "permanent"], check=True)
    vendors = build_edited_index(stack, ns, args.quistral)
    test_vendor_names(ns, args.quistral, vendors)
    test_one_meaning(ns, args.quistral, vendors)
    test_messages(ns, args.quistral, args.nembrin)


if __name__ == "__main__":
    main(body)
