"""quistral-cli on the kernel: a namespace of ours and a peer namespace that answers, joined by a veth
pair; every HOST form, every entry state, --probe, -4/-6, the whole table against `ip -j neigh`,
vendor names from data files of our own, and all of it as an unprivileged user too."""

import contextlib
import json
import os
import time

from cli_harness import (Failure, Namespace, check, check_equal, link_mac, main, temp_dir,
                         write_vendor_data)

HOSTS = """10.77.0.2 peer.test
fd77::2 peer.test
10.77.0.1 self.test
10.77.0.50 quiet.test
10.77.0.31 permanent.test
fd77::2 six.test
10.77.0.2 four.test
"""

# Entries made by hand: address, state, link-layer address (None: none), whether it counts as found.
STATES = [
    ("10.77.0.31", "permanent", "00:1a:2b:00:00:31", True),
    # A NOARP entry holds no MAC of a host (the one rule of every mode, as the table's): it was
    # counted found before that rule.
    ("10.77.0.32", "noarp", "02:00:00:00:00:32", False),
    ("10.77.0.33", "reachable", "02:00:00:00:00:33", True),
    ("10.77.0.34", "stale", "02:00:00:00:00:34", True),
    ("10.77.0.35", "failed", None, False),
    ("10.77.0.36", "incomplete", None, False),
    ("fd77::34", "stale", "02:00:00:00:06:34", True),
]
# States the kernel's timers move on from at once; what follows them is accepted too.
TRANSIENT = [
    ("10.77.0.37", "delay", "02:00:00:00:00:37", {"DELAY", "PROBE", "STALE", "REACHABLE", "FAILED"}),
    ("10.77.0.38", "probe", "02:00:00:00:00:38", {"PROBE", "FAILED", "STALE", "REACHABLE"}),
]


def setup(stack):
    ours = Namespace(stack, "q", HOSTS)
    peer = Namespace(stack, "p")
    ours.ip(f"link add qa0 type veth peer name qb0 netns {peer.name}")
    ours.ip("addr add 10.77.0.1/24 dev qa0")
    ours.ip("-6 addr add fd77::1/64 dev qa0 nodad")
    ours.ip("link set qa0 up")
    peer.ip("addr add 10.77.0.2/24 dev qb0")
    peer.ip("-6 addr add fd77::2/64 dev qb0 nodad")
    peer.ip("link set qb0 up")
    ours.ip("route add 10.88.0.0/24 via 10.77.0.2")
    return ours, peer


class Quistral:
    def __init__(self, binary, ns, unprivileged=False):
        self.binary, self.ns, self.unprivileged = binary, ns, unprivileged

    def run(self, *args):
        return self.ns.exec([self.binary, *args], unprivileged=self.unprivileged)

    def json(self, *args, status=None):
        p = self.run("-j", *args)
        if status is not None:
            check_equal(p.returncode, status, f"exit status of quistral-cli -j {' '.join(args)} ({p.stderr.strip()})")
        try:
            return json.loads(p.stdout), p
        except ValueError:
            raise Failure(f"quistral-cli -j {' '.join(args)} printed no JSON: {p.stdout!r} {p.stderr!r}")


def single(answers, what):
    check_equal(len(answers), 1, f"number of answers for {what}")
    return answers[0]


def test_probe_finds_the_peer(q, ours, peer_mac):
    ours.ip("neigh flush dev qa0")
    started = time.monotonic()
    answers, _ = q.json("--no-vendor", "-p", "peer.test", status=0)
    elapsed = time.monotonic() - started
    check_equal(sorted(a["family"] for a in answers), ["inet", "inet6"], "families of peer.test")
    for a in answers:
        check_equal(a["query"], "peer.test", "query")
        check_equal(a["name"], "peer.test", "name")
        check_equal(a["lladdr"], peer_mac, f"MAC of {a['dst']}")
        check_equal(a["dev"], "qa0", "dev")
        check_equal(a["local"], False, "local")
        check("error" not in a, f"no error for {a}")
    check(elapsed < 2.5, f"the probe took {elapsed:.2f} s")


def test_literals_and_names(q, peer_mac):
    for host, dst, family in (("10.77.0.2", "10.77.0.2", "inet"), ("fd77::2", "fd77::2", "inet6")):
        a = single(q.json("--no-vendor", host, status=0)[0], host)
        check_equal((a["query"], a["dst"], a["family"], a["name"]), (host, dst, family, "peer.test"), host)
        check_equal(a["lladdr"], peer_mac, f"MAC of {host}")
        check(a["state"][0] in ("REACHABLE", "STALE", "DELAY", "PROBE"), f"state of {host}: {a['state']}")
    four = single(q.json("--no-vendor", "-4", "peer.test", status=0)[0], "-4 peer.test")
    check_equal(four["family"], "inet", "-4 family")
    six = single(q.json("--no-vendor", "-6", "peer.test", status=0)[0], "-6 peer.test")
    check_equal(six["family"], "inet6", "-6 family")
    # A name of the other family only is answered so, not with the resolver's failure to ask DNS.
    for flag, host, error in (("-4", "six.test", "has only IPv6 addresses, but -4 asks for IPv4 only"),
                              ("-6", "four.test", "has only IPv4 addresses, but -6 asks for IPv6 only")):
        check_equal(q.json("--no-vendor", flag, host, status=1)[0], [{"query": host, "error": error}], f"{flag} {host}")
        p = q.run("--no-vendor", flag, host)
        check_equal((p.stdout, p.stderr), ("", f"quistral-cli: {host}: {error}\n"), f"text of {flag} {host}")
    check_equal(single(q.json("--no-vendor", "-6", "six.test", status=0)[0], "-6 six.test")["dst"], "fd77::2",
                "-6 six.test")
    p = q.run("--no-vendor", "-6", "10.77.0.2")
    check_equal(p.returncode, 1, "an IPv4 literal with -6")
    check("-6" in p.stderr, f"message for an IPv4 literal with -6: {p.stderr!r}")
    # A literal without a reverse name is still looked up.
    a = single(q.json("--no-vendor", "10.77.0.34", status=0)[0], "10.77.0.34")
    check("name" not in a, f"no name for 10.77.0.34: {a}")


def test_own_addresses(q, ours):
    own_mac = link_mac(ours, "qa0")
    for host, dst in (("10.77.0.1", "10.77.0.1"), ("fd77::1", "fd77::1"), ("self.test", "10.77.0.1")):
        answers = q.json("--no-vendor", "-4" if host == "self.test" else "-j", host, status=0)[0]
        a = single(answers, host)
        check_equal((a["dst"], a["dev"], a["lladdr"], a["local"]), (dst, "qa0", own_mac, True), host)
    for host in ("127.0.0.1", "::1", "127.0.0.9"):
        a = single(q.json("--no-vendor", host, status=0)[0], host)
        check_equal((a["dev"], a["local"]), ("lo", True), host)
        check("lladdr" not in a, f"loopback has no MAC: {a}")


def test_states(q, ours):
    # Made again right before they are read: the kernel moves an incomplete entry on within seconds
    # and drops failed ones whenever the table, which all namespaces share, is over its first
    # threshold, as it is while other tests fill theirs.
    populate(ours)
    answers, p = q.json("--no-vendor", *[s[0] for s in STATES])
    check_equal(p.returncode, 1, "exit status with failed and incomplete entries")
    check_equal(len(answers), len(STATES), "answers")
    for (address, state, mac, found), a in zip(STATES, answers):
        check_equal(a["dst"], address, "order of answers")
        check_equal(a["state"], [state.upper()], f"state of {address}")
        if found:
            check_equal(a.get("lladdr"), mac, f"MAC of {address}")
            check("error" not in a, f"no error for {address}: {a}")
        else:
            check("lladdr" not in a, f"no MAC for {address}: {a}")
            check("no MAC address" in a["error"], f"error for {address}: {a['error']}")
        # Each alone: found entries exit 0, the others 1.
        check_equal(q.run("--no-vendor", address).returncode, 0 if found else 1, f"exit status for {address}")
    for address, state, mac, accepted in TRANSIENT:
        a = single(q.json("--no-vendor", address)[0], address)
        check(set(a["state"]) <= accepted, f"state of {address} made {state}: {a['state']}")
    # The text line: name, address, MAC, state, interface, vendor.
    text = q.run("--no-vendor", "permanent.test", "10.77.0.35")
    lines = text.stdout.splitlines()
    check_equal(len(lines), 2, f"text lines: {text.stdout!r}")
    check_equal(lines[0].split()[:5], ["permanent.test", "10.77.0.31", "00:1a:2b:00:00:31", "PERMANENT", "qa0"],
                "text line of a found entry")
    check(lines[1].split()[1] == "10.77.0.35" and "FAILED" in lines[1] and "no MAC address" in lines[1],
          f"text line of a failed entry: {lines[1]!r}")
    check_equal(lines[0].index("10.77.0.31"), lines[1].index("10.77.0.35"), "aligned address column")


def test_failures(q):
    a = single(q.json("--no-vendor", "10.77.0.40", status=1)[0], "no entry")
    check("no entry" in a["error"], f"error without an entry: {a}")
    a = single(q.json("--no-vendor", "10.88.0.5", status=1)[0], "through a gateway")
    check_equal(a["gateway"], "10.77.0.2", "gateway")
    check("not on a directly connected network" in a["error"], f"error through a gateway: {a}")
    check("lladdr" not in a, "no MAC through a gateway")
    a = single(q.json("--no-vendor", "nosuch.test", status=1)[0], "unknown name")
    check_equal(set(a), {"query", "error"}, "members of an unresolved HOST")
    answers, _ = q.json("--no-vendor", "10.77.0.31", "nosuch.test", status=1)
    check_equal([x["query"] for x in answers], ["10.77.0.31", "nosuch.test"], "one failure does not stop the rest")


def test_probe_gives_up(q):
    started = time.monotonic()
    a = single(q.json("--no-vendor", "-p", "-t", "1", "quiet.test", status=1)[0], "quiet.test")
    elapsed = time.monotonic() - started
    check("no answer to the probe" in a["error"], f"error of a silent probe: {a}")
    check(0.9 <= elapsed < 2.5, f"a 1 s probe took {elapsed:.2f} s")
    # Without --probe nothing is sent, so no entry appears.
    ours = q.ns
    ours.ip("neigh flush dev qa0")
    check_equal(q.run("--no-vendor", "10.77.0.2").returncode, 1, "no entry without --probe")
    check(not [n for n in ours.ip_json("neigh show nud all") if n["dst"] == "10.77.0.2"],
          "quistral-cli without --probe made an entry")


def comparable(entries):
    # ip -j gives an entry in no state no "state"; quistral-cli names it NONE.
    return [(e["dst"], e["dev"], e.get("lladdr"), e.get("state", ["NONE"]), "router" in e and e["router"] is not False)
            for e in entries]


def is_host(entry):
    """The one rule: an entry that holds no MAC (FAILED, INCOMPLETE, NOARP, no state) is no host."""
    return (bool(entry.get("state")) and not {"FAILED", "INCOMPLETE", "NOARP"} & set(entry["state"])
            and entry.get("lladdr", "00:00:00:00:00:00") != "00:00:00:00:00:00")


def steady(ours, family, ip_args, run):
    """run() while `ip -j FAMILY neigh show IP_ARGS` reads the same before and after it."""
    command = f"{family} neigh show {ip_args}".strip()
    for _ in range(3):
        expected = ours.ip_json(command)
        got = run()
        if ours.ip_json(command) == expected:
            return expected, got
    raise Failure(f"the table kept changing under ip neigh show {ip_args}")


def test_whole_table(q, ours):
    populate(ours)
    ours.ip("neigh replace 10.77.0.41 dev qa0 nud none")
    # (quistral-cli's arguments, ip neigh show's, which of ip's entries): the default lists the hosts,
    # which is ip neigh show without its FAILED and INCOMPLETE entries; -a is ip's nud all, and
    # --state chooses as ip's nud does.
    cases = [
        ([], "nud all", is_host),
        ([], "", lambda e: not {"FAILED", "INCOMPLETE"} & set(e.get("state", []))),
        (["-a"], "nud all", None),
        (["--state", "all"], "nud all", None),
        (["--state", "stale,PERMANENT"], "nud stale nud permanent", None),
        (["--state", "failed", "--state", "noarp"], "nud failed nud noarp", None),
        (["--state", "none"], "nud none", None),
    ]
    for family in ("", "-4", "-6"):
        for args, ip_args, keep in cases:
            chosen = [family, *args] if family else args
            expected, (answers, _) = steady(ours, family, ip_args, lambda: q.json("--no-vendor", *chosen, status=0))
            if keep is not None:
                expected = [e for e in expected if keep(e)]
            check_equal(comparable(answers), comparable(expected), f"table {' '.join(chosen)} against ip {ip_args}")
            for a in answers:
                check_equal(a["family"], "inet6" if ":" in a["dst"] else "inet", f"family of {a['dst']}")
    # The kernel's collection removes FAILED entries at any moment: put them back and ask at once,
    # again if the collection came in between (ip itself no longer lists it then).
    for _ in range(3):
        populate(ours)
        table, _ = q.json("--no-vendor", "-4", "-a", status=0)
        if ours.ip_json("-4 neigh show nud failed"):
            break
    check({"FAILED", "NOARP"} <= {s for e in table for s in e["state"]}, f"-a shows entries without a MAC: {table}")
    # The transient entries may move on while the table is read: compare with a table that held still.
    expected, text = steady(ours, "-4", "nud all", lambda: q.run("--no-vendor", "-4"))
    rows = [line.split() for line in text.stdout.splitlines()]
    check_equal(sorted(r[0] for r in rows), sorted(e["dst"] for e in expected if is_host(e)),
                "addresses of the text table")
    for args in (["-a", "10.77.0.2"], ["--state", "stale", "-w"], ["--state", "bogus"]):
        check_equal(q.run(*args).returncode, 2, f"exit status of {args}")


def long_table(stack):
    """A namespace whose table is long enough to be read ahead in a thread (a few datagrams).
    Its entries fill the kernel's one table, where the kernel then collects other tests' failed
    entries: it lives only as long as the test that reads it."""
    big = Namespace(stack, "big")
    big.ip("link add qc0 type veth peer name qd0")
    big.ip("addr add 10.96.0.1/16 dev qc0")
    big.ip("link set qc0 up")
    big.ip("link set qd0 up")
    big.batch([f"neigh add 10.96.{i // 250}.{i % 250 + 2} lladdr 02:00:00:00:{i // 256:02x}:{i % 256:02x} "
               f"dev qc0 nud permanent" for i in range(LONG_TABLE)])
    return big


LONG_TABLE = 2500


def test_long_table(binary, unprivileged):
    with contextlib.ExitStack() as stack:
        big = long_table(stack)
        check_long_table(Quistral(binary, big, unprivileged), big)


def check_long_table(q, big):
    expected = sorted((e["dst"], e["lladdr"]) for e in big.ip_json("-4 neigh show nud permanent"))
    check_equal(len(expected), LONG_TABLE, "entries made")
    answers, _ = q.json("--no-vendor", "-4", status=0)
    check_equal(sorted((a["dst"], a["lladdr"]) for a in answers), expected, "JSON rows of a long table")
    csv_rows = q.run("--no-vendor", "-4", "--csv").stdout.splitlines()
    header = csv_rows[0].split(",")
    check_equal(sorted((r.split(",")[header.index("dst")], r.split(",")[header.index("lladdr")]) for r in csv_rows[1:]),
                expected, "CSV rows of a long table")
    for vendor in (("--no-vendor",), ()):
        p = q.run(*vendor, "-4")
        check_equal(p.returncode, 0, f"exit status of the text table ({p.stderr.strip()})")
        lines = p.stdout.splitlines()
        check_equal(sorted((line.split()[0], line.split()[1]) for line in lines), expected, "text rows of a long table")
        # Aligned on every row: each column starts at the same place on every line.
        starts = {tuple(i for i in range(1, len(line)) if line[i - 1] == " " and line[i] != " ")[:3] for line in lines}
        check_equal(len(starts), 1, f"column starts of the text table {' '.join(vendor)}")


def test_vendors(q, stack):
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui='MA-L,001A2B,"Quote Co, Ltd",x\n', oui36="MA-S,001A2B001,Thirty Six Bits,x\n")
    a = single(q.json("--vendor-data", data, "10.77.0.31", status=0)[0], "vendor")
    check_equal((a["vendor"], a["local_admin"]), ("Quote Co, Ltd", False), "vendor of 00:1a:2b:00:00:31")
    a = single(q.json("--vendor-data", data, "10.77.0.34", status=0)[0], "locally administered")
    check_equal(a["local_admin"], True, "local_admin")
    check("vendor" not in a, "a locally administered address has no vendor")
    text = q.run("--vendor-data", data, "10.77.0.31", "10.77.0.34")
    check("Quote Co, Ltd" in text.stdout and "(locally administered)" in text.stdout, f"text: {text.stdout!r}")
    missing = q.run("--vendor-data", os.path.join(data, "absent"), "10.77.0.31")
    check_equal(missing.returncode, 0, "exit status without vendor data")
    warnings = missing.stderr.splitlines()
    check_equal(len(warnings), 1, f"one warning without vendor data: {missing.stderr!r}")
    check("warning" in warnings[0] and "vendor" in warnings[0], f"the warning: {warnings[0]!r}")
    quiet = q.run("--no-vendor", "--vendor-data", os.path.join(data, "absent"), "10.77.0.31")
    check_equal(quiet.stderr, "", "--no-vendor warns of nothing")
    table, _ = q.json("--vendor-data", data, "-4", status=0)
    byaddr = {e["dst"]: e for e in table}
    check_equal(byaddr["10.77.0.31"].get("vendor"), "Quote Co, Ltd", "vendor in the table")


def populate(ours):
    ours.batch([f"neigh replace {address} {'lladdr ' + mac if mac else ''} dev qa0 nud {state}".replace("  ", " ")
                for address, state, mac, _ in STATES + [(t[0], t[1], t[2], True) for t in TRANSIENT]])
    ours.ip("neigh replace 10.77.0.39 lladdr 02:00:00:00:00:39 dev qa0 nud stale router")


def body(stack, args):
    ours, peer = setup(stack)
    peer_mac = link_mac(peer, "qb0")
    for unprivileged in (False, True):
        q = Quistral(args.quistral, ours, unprivileged)
        test_probe_finds_the_peer(q, ours, peer_mac)
        populate(ours)
        test_literals_and_names(q, peer_mac)
        test_own_addresses(q, ours)
        test_states(q, ours)
        test_failures(q)
        test_whole_table(q, ours)
        test_long_table(args.quistral, unprivileged)
        test_vendors(q, stack)
        test_probe_gives_up(q)
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
