"""quistral-cli -R against recorded agents that differ from snmpd: one with ipNetToMediaTable alone,
one with IPv4 in that table and IPv6 in ipNetToPhysicalTable, one whose physical table lacks its
type and state columns, one with neither table; names from ifName, else ifDescr, with ifAlias."""

import json

from cli_harness import check, check_equal, main
from snmp_sim import PORT, Simulator, interface, media, physical, require_snmpsim, system

AGENT = f"127.0.0.1:{PORT}"

RECORDINGS = {
    # RFC 1213 only, as older devices have it; names from ifDescr alone.
    "media-only": system() + media(2, "192.0.2.10", "00:00:5e:00:53:0a") + media(2, "192.0.2.11", "00:00:5e:00:53:0b", 4)
    + interface(2, descr="FastEthernet0/2"),
    # IPv4 in the old table, IPv6 in the new one; ifName wins over ifDescr, ifAlias is kept.
    "split": system() + media(3, "192.0.2.20", "00:00:5e:00:53:14")
    + physical(3, "2001:db8::20", "00:00:5e:00:53:14", 3, 2) + physical(4, "2001:db8::21", "00:00:5e:00:53:15", 4, 1)
    + interface(3, descr="GigabitEthernet0/3", name="Gi0/3", alias="printer room")
    + interface(4, descr="GigabitEthernet0/4", name="Gi0/4"),
    # A physical table with its address column alone: the rows stay, without a state.
    "no-status": system() + physical(5, "192.0.2.30", "00:00:5e:00:53:1e") + physical(5, "2001:db8::30", "00:00:5e:00:53:1f"),
    # An agent without either table.
    "empty": system() + interface(1, name="lo"),
}


def rows_of(sim, binary, community, *args, status=0):
    p = sim.run(binary, "-j", "-R", AGENT, "--community", community, *args)
    check_equal(p.returncode, status, f"exit status for {community} ({p.stderr.strip()})")
    return json.loads(p.stdout or "[]"), p


def view(rows):
    return [(r["dst"], r["lladdr"], r["dev"], r.get("ifalias"), r.get("state")) for r in rows]


def body(stack, args):
    require_snmpsim()
    sim = Simulator(stack, "snmpsim", RECORDINGS)
    q = args.quistral

    rows, _ = rows_of(sim, q, "media-only")
    check_equal(view(rows), [("192.0.2.10", "00:00:5e:00:53:0a", "FastEthernet0/2", None, None),
                             ("192.0.2.11", "00:00:5e:00:53:0b", "FastEthernet0/2", None, ["PERMANENT"])],
                "ipNetToMediaTable alone")
    check(all(r["family"] == "inet" and r["agent"] == AGENT for r in rows), f"family and agent: {rows}")

    rows, _ = rows_of(sim, q, "split")
    check_equal(sorted(view(rows)), sorted([
        ("192.0.2.20", "00:00:5e:00:53:14", "Gi0/3", "printer room", None),
        ("2001:db8::20", "00:00:5e:00:53:14", "Gi0/3", "printer room", ["STALE"]),
        ("2001:db8::21", "00:00:5e:00:53:15", "Gi0/4", None, ["PERMANENT"])]), "one family in each table")
    rows, _ = rows_of(sim, q, "split", "00:00:5e:00:53:14")
    check_equal(sorted(r["dst"] for r in rows), ["192.0.2.20", "2001:db8::20"], "a MAC found in both tables")
    rows, _ = rows_of(sim, q, "split", "-6")
    check_equal([r["dst"] for r in rows], ["2001:db8::20", "2001:db8::21"], "-6 keeps the IPv6 rows")
    text = sim.run(q, "-R", AGENT, "--community", "split", "2001:db8::21")
    check_equal(text.returncode, 0, f"text of one host ({text.stderr})")
    check_equal(text.stdout.split(), [AGENT, "-", "2001:db8::21", "00:00:5e:00:53:15", "PERMANENT", "Gi0/4"],
                "text of one host")

    rows, _ = rows_of(sim, q, "no-status")
    check_equal(view(rows), [("192.0.2.30", "00:00:5e:00:53:1e", "[5]", None, None),
                             ("2001:db8::30", "00:00:5e:00:53:1f", "[5]", None, None)],
                "a table without its type and state columns, an interface without a name")

    rows, p = rows_of(sim, q, "empty")
    check_equal(rows, [], "an agent without either table")
    check("no neighbour entries" in p.stderr, f"it says so: {p.stderr!r}")
    rows, p = rows_of(sim, q, "empty", "192.0.2.10", status=1)
    check_equal([(r["query"], "error" in r) for r in rows], [("192.0.2.10", True)], "a host that no table holds")

    # An agent that does not answer is told; the recorded agent beside it still prints.
    p = sim.run(q, "-j", "-t", "1", "-R", AGENT, "--community", "media-only", "-R", f"udp:127.0.0.1:{PORT + 1}")
    check_equal(p.returncode, 0, f"one agent of two read ({p.stderr})")
    check_equal(len(json.loads(p.stdout)), 2, "the readable agent's rows")
    check(f"udp:127.0.0.1:{PORT + 1}: no answer" in p.stderr, f"the other is told: {p.stderr!r}")


if __name__ == "__main__":
    main(body)
