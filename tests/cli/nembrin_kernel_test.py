"""nembrin-cli on the kernel: 20 links of every kind of state in a namespace of ours, against
`ip -j addr show` on the same fields, with and without --all, vendor names, named interfaces, the
brief lines against `ip -br link`, as root and as nobody."""

import json
import os

from cli_harness import Failure, Namespace, check, check_equal, main, temp_dir, write_vendor_data

FIELDS = ("ifindex", "ifname", "link_type", "address", "operstate", "mtu")


def setup(stack):
    ns = Namespace(stack, "n")
    lines = []
    for i in range(10):
        lines.append(f"link add n{i} type veth peer name m{i}")
        lines.append(f"link set n{i} mtu {1400 + i}")
        lines.append(f"link set m{i} mtu {1400 + i}")
        if i % 3 != 0:
            lines.append(f"link set n{i} up")
            lines.append(f"link set m{i} up")
        elif i % 2 == 0:
            lines.append(f"link set n{i} up")
        lines.append(f"addr add 10.60.{i}.1/24 dev n{i}")
        if i % 2 == 0:
            lines.append(f"addr add 10.61.{i}.1/16 dev n{i}")
            lines.append(f"addr add fd60:{i}::1/64 dev n{i} nodad")
    lines.append("link set n3 address 00:1a:2b:00:00:03")
    ns.batch(lines)
    return ns


def addr_info(entries):
    return [(a["family"], a["local"], a["prefixlen"]) for a in entries]


def comparable(link):
    return tuple(link.get(f) for f in FIELDS) + (link.get("permaddr"), addr_info(link.get("addr_info", [])))


def run_json(ns, binary, unprivileged, *args):
    p = ns.exec([binary, "-j", *args], unprivileged=unprivileged)
    check_equal(p.returncode, 0, f"exit status of nembrin-cli -j {' '.join(args)} ({p.stderr.strip()})")
    try:
        return json.loads(p.stdout)
    except ValueError:
        raise Failure(f"nembrin-cli printed no JSON: {p.stdout!r}")


def test_named_interfaces(ns, binary, unprivileged, expected):
    byname = {x["ifname"]: x for x in expected}
    # In the order given, once each, the loopback too when it is named.
    for names, listed in ((["n3"], ["n3"]), (["m7", "lo", "n1", "m7"], ["m7", "lo", "n1"])):
        got = run_json(ns, binary, unprivileged, "--no-vendor", *names)
        check_equal([comparable(x) for x in got], [comparable(byname[n]) for n in listed], f"links named {names}")
    p = ns.exec([binary, "--no-vendor", "n2", "nosuch0", "n4"], unprivileged=unprivileged)
    check_equal(p.returncode, 1, "exit status with a name that no link has")
    check_equal(p.stderr, "nembrin-cli: nosuch0: no such interface\n", "message for a missing interface")
    check_equal([line.split()[0] for line in p.stdout.splitlines() if not line.startswith(" ")], ["n2", "n4"],
                "the links that exist are listed")
    for bad in ("a/b", "x" * 16, ""):
        p = ns.exec([binary, bad], unprivileged=unprivileged)
        check_equal(p.returncode, 2, f"exit status for the interface name {bad!r}")
        check("cannot be an interface name" in p.stderr, f"message for {bad!r}: {p.stderr!r}")


def test_brief(ns, binary, unprivileged, data):
    ip_lines = ns.ip("-br link").stdout.splitlines()
    for args, lines in ((["--all"], ip_lines), ([], [line for line in ip_lines if not line.startswith("lo ")]),
                        (["n5", "m0"], [ns.ip(f"-br link show dev {d}").stdout.rstrip("\n") for d in ("n5", "m0")])):
        for flag in ("-b", "--brief"):
            p = ns.exec([binary, flag, "--no-vendor", *args], unprivileged=unprivileged)
            check_equal(p.returncode, 0, f"exit status of {flag} {args}")
            check_equal(p.stdout.splitlines(), lines, f"{flag} {args} against ip -br link")
    p = ns.exec([binary, "-b", "--vendor-data", data, "n3"], unprivileged=unprivileged)
    check(p.stdout.endswith("> Quote Co, Ltd\n"), f"the vendor ends the brief line: {p.stdout!r}")


def body(stack, args):
    ns = setup(stack)
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui='MA-L,001A2B,"Quote Co, Ltd",x\n')
    expected = ns.ip_json("addr show")
    check_equal(len(expected), 21, "links in the namespace")
    adapters = [link for link in expected if link["link_type"] != "loopback"]
    for unprivileged in (False, True):
        listed = run_json(ns, args.nembrin, unprivileged, "--no-vendor")
        check_equal([comparable(x) for x in listed], [comparable(x) for x in adapters], "adapters against ip -j addr show")
        everything = run_json(ns, args.nembrin, unprivileged, "--no-vendor", "--all")
        check_equal([comparable(x) for x in everything], [comparable(x) for x in expected], "--all against ip -j addr show")
        for x in listed:
            check_equal(x["local_admin"], x["ifname"] != "n3", f"local_admin of {x['ifname']}")
            check("vendor" not in x, "--no-vendor gives no vendor")
        named = {x["ifname"]: x for x in run_json(ns, args.nembrin, unprivileged, "--vendor-data", data)}
        check_equal(named["n3"].get("vendor"), "Quote Co, Ltd", "vendor of n3")
        check("vendor" not in named["n4"], "a locally administered address has no vendor")

        text = ns.exec([args.nembrin, "--vendor-data", data], unprivileged=unprivileged)
        check_equal(text.returncode, 0, "exit status of the text list")
        first = [line.split()[0] for line in text.stdout.splitlines() if not line.startswith(" ")]
        check_equal(first, [x["ifname"] for x in adapters], "one line per adapter, in interface order")
        check("Quote Co, Ltd" in text.stdout and "inet6 fd60:0::1/64".replace(":0::", "::") in text.stdout
              and "mtu 1403" in text.stdout, f"text list: {text.stdout!r}")
        check(text.stderr == "", f"nothing on standard error: {text.stderr!r}")
        missing = ns.exec([args.nembrin, "--vendor-data", os.path.join(data, "absent")], unprivileged=unprivileged)
        check_equal(len(missing.stderr.splitlines()), 1, f"one warning without vendor data: {missing.stderr!r}")
        test_named_interfaces(ns, args.nembrin, unprivileged, expected)
        test_brief(ns, args.nembrin, unprivileged, data)

    empty = Namespace(stack, "e")
    p = empty.exec([args.nembrin, "-j"])
    check_equal((p.returncode, json.loads(p.stdout)), (1, []), "no adapter at all")
    p = empty.exec([args.nembrin, "-j", "--all"])
    check_equal((p.returncode, [x["ifname"] for x in json.loads(p.stdout)]), (1, ["lo"]), "only the loopback")


if __name__ == "__main__":
    main(body)
