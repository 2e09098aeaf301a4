"""Names that a terminal would act on, from every place the tools take names: an interface name, a
reverse name from the hosts file and a vendor name from the data files, each holding a C1 control
(CSI, U+009B), a bidirectional override or invalid UTF-8. The text output and CSV show them
escaped; JSON keeps the valid ones, their controls as \\u escapes, so that no raw one reaches a
terminal that shows it."""

import json
import os
import subprocess

from cli_harness import Namespace, check, check_equal, main, temp_dir, write_vendor_data

CSI = "\u009b"
RLO = "\u202e"
DEV = f"q{CSI}0"
NAME = f"evil{CSI}2J.test"
VENDOR = f"Evil{RLO}Corp"
# The bytes that must never reach a terminal raw, and how they are shown instead.
RAW = [CSI.encode(), RLO.encode(), b"\xff"]
SHOWN = {"dev": "q\\xc2\\x9b0", "name": "evil\\xc2\\x9b2J.test", "vendor": "Evil\\xe2\\x80\\xaeCorp"}


def run(ns, *cmd):
    return subprocess.run(["ip", "netns", "exec", ns.name, *cmd], capture_output=True)


def check_escaped(what, p, fields):
    check(all(raw not in p.stdout + p.stderr for raw in RAW), f"{what}: raw control bytes: {p.stdout!r}")
    text = p.stdout.decode()
    for field in fields:
        check(SHOWN[field] in text, f"{what}: {field} shown as {SHOWN[field]!r}: {text!r}")


def body(stack, args):
    ns = Namespace(stack, "names")
    # The hosts file holds one name that is not UTF-8 at all.
    with open(f"{ns.etc}/hosts", "wb") as f:
        f.write(b"127.0.0.1 localhost\n" + f"192.0.2.10 {NAME}\n".encode() + b"192.0.2.11 bad\xff.test\n")
    subprocess.run(["ip", "-n", ns.name, "link", "add", DEV.encode(), "address", "00:00:5e:00:53:0a", "type",
                    "veth", "peer", "name", "qpeer0"], check=True)
    ns.batch([f"link set {DEV} up", "link set qpeer0 up", f"address add 192.0.2.1/24 dev {DEV}",
              f"neigh replace 192.0.2.10 lladdr 00:00:5e:00:53:01 dev {DEV} nud permanent",
              f"neigh replace 192.0.2.11 lladdr 00:00:5e:00:53:02 dev {DEV} nud permanent"])
    data = temp_dir(stack)
    write_vendor_data(data, oui=f'MA-L,00005E,"{VENDOR}",Nowhere\n')

    vendors = ["--vendor-data", data]
    p = run(ns, args.quistral, *vendors, "192.0.2.10")
    check_equal(p.returncode, 0, f"quistral-cli HOST: {p.stderr!r}")
    check_escaped("quistral-cli HOST", p, ["name", "dev", "vendor"])
    p = run(ns, args.quistral, "--no-vendor", "192.0.2.11")
    check(b"bad\\xff.test" in p.stdout and b"\xff" not in p.stdout, f"a name that is not UTF-8: {p.stdout!r}")
    p = run(ns, args.quistral, *vendors)
    check_equal(p.returncode, 0, f"quistral-cli table: {p.stderr!r}")
    check_escaped("quistral-cli table", p, ["dev", "vendor"])
    p = run(ns, args.nembrin, *vendors)
    check_equal(p.returncode, 0, f"nembrin-cli: {p.stderr!r}")
    check_escaped("nembrin-cli", p, ["dev", "vendor"])

    # JSON is for programs: valid UTF-8 reads back as it is, its controls escaped.
    p = run(ns, args.quistral, "-j", *vendors, "192.0.2.10")
    check(all(raw not in p.stdout for raw in RAW) and b"\\u009b" in p.stdout and b"\\u202e" in p.stdout,
          f"JSON escapes the controls: {p.stdout!r}")
    answer = json.loads(p.stdout)[0]
    check_equal((answer["name"], answer["dev"], answer.get("vendor")), (NAME, DEV, VENDOR), "JSON names")
    p = run(ns, args.nembrin, "-j", *vendors)
    check(all(raw not in p.stdout for raw in RAW), f"nembrin-cli JSON escapes the controls: {p.stdout!r}")
    links = json.loads(p.stdout)
    check(any(link["ifname"] == DEV for link in links), f"JSON interface names: {[l['ifname'] for l in links]}")

    for what, cmd in (("quistral-cli HOST", [args.quistral, "--csv", *vendors, "192.0.2.10"]),
                      ("quistral-cli table", [args.quistral, "--csv", *vendors]),
                      ("nembrin-cli", [args.nembrin, "--csv", *vendors])):
        check_escaped(f"{what}, CSV", run(ns, *cmd), ["dev", "vendor"])


if __name__ == "__main__":
    main(body)
