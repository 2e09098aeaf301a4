"""quistral-cli --switch against recorded switches: the port and VLAN where each MAC was learned,
from Q-BRIDGE (its FDB ids not the VLAN ids) or BRIDGE-MIB alone, learned entries only, a table
without its status column, the edge port answered and the uplink given as the path, uplinks by the
count of MACs and by an LLDP or CDP neighbour that bridges or routes (a phone's does not make one),
an agent without BRIDGE-MIB told while the others print; with -R, for the hosts of a router's table."""

import json
import time

from cli_harness import check, check_equal, main
from snmp_sim import (PORT, Simulator, base_port, cdp_neighbour, d_fdb, interface, lldp_local_port,
                      lldp_neighbour, media, q_fdb, require_snmpsim, system, vlan_fdb)

PRINTER, PHONE, PC, OTHER = "00:00:5e:00:53:28", "00:00:5e:00:53:29", "00:00:5e:00:53:2a", "00:00:5e:00:53:30"
CORE_MAC, ACCESS_MAC = "00:00:5e:00:53:f0", "00:00:5e:00:53:f1"

ROUTER = system() + media(2, "192.0.2.40", PRINTER) + media(2, "192.0.2.41", PHONE) + media(2, "192.0.2.42", PC) \
    + media(2, "192.0.2.99", "00:00:5e:00:53:63") + interface(2, name="vlan20")
# The core: BRIDGE-MIB alone; its port 24 faces the access switch and holds every MAC behind it.
CORE = system() + base_port(24, 24) + interface(24, descr="ethernet24") + d_fdb(CORE_MAC, 1, status=4) \
    + [v for i in range(40) for v in d_fdb(f"00:00:5e:00:54:{i:02x}", 24)] \
    + d_fdb(PRINTER, 24) + d_fdb(PHONE, 24) + d_fdb(PC, 24)
# The access switch: Q-BRIDGE, VLAN 20 learning into FDB 5; the printer alone on Gi0/3, a phone
# and the computer behind it on Gi0/5, the phone telling LLDP (bridge and telephone: it bridges the
# computer's port) and CDP (host, phone, two-port MAC relay); its own MAC is no learned entry.
ACCESS = system() + vlan_fdb(20, 5) + vlan_fdb(1, 1) + base_port(3, 10003) + base_port(5, 10005) \
    + interface(10003, name="Gi0/3", alias="printer room") + interface(10005, name="Gi0/5") \
    + q_fdb(5, PRINTER, 3) + q_fdb(5, PHONE, 5) + q_fdb(5, PC, 5) + q_fdb(1, ACCESS_MAC, 1, status=4) \
    + lldp_neighbour(5, "2400") + cdp_neighbour(10005, "00000490")
# Two switches that see one MAC alone on a port, fewer than the access switch's edge port holds,
# but hear a bridge there: over LLDP on local port 42, which lldpLocPortTable names ge-0/0/7 (bridge
# port 7), and over CDP (switch, IGMP) on ifIndex 2002.
LLDP_CORE = system() + base_port(7, 1007) + interface(1007, name="ge-0/0/7") + d_fdb(PHONE, 7) \
    + lldp_local_port(42, "ge-0/0/7") + lldp_neighbour(42, "2000")
CDP_CORE = system() + base_port(2, 2002) + interface(2002, name="Te1/0/2") + d_fdb(PC, 2) \
    + cdp_neighbour(2002, "00000028")
# Q-BRIDGE without its status column and without a VLAN map.
NO_STATUS = system() + q_fdb(9, OTHER, 7, status=None)
# No BRIDGE-MIB at all.
PLAIN = system() + interface(1, name="lo")
# A switch that indexes its forwarding table per VLAN (community@VLAN): its VLANs from vtpVlanState,
# each VLAN's table in a view of its own; VLAN 30 does not answer.
PER_VLAN = {
    "public": system() + [(f"1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.{v}", "2", "1") for v in (10, 20, 30)]
    + interface(10003, name="Fa0/3") + interface(10004, name="Fa0/4"),
    "public@10": system() + base_port(3, 10003) + d_fdb(PRINTER, 3),
    "public@20": system() + base_port(4, 10004) + d_fdb(PHONE, 4) + d_fdb(ACCESS_MAC, 1, status=4),
}


def body(stack, args):
    require_snmpsim()
    router = Simulator(stack, "switches", {"public": ROUTER})
    ns = router.ns
    core = Simulator(stack, None, {"public": CORE}, port=PORT + 1, ns=ns)
    access = Simulator(stack, None, {"public": ACCESS}, port=PORT + 2, ns=ns)
    no_status = Simulator(stack, None, {"public": NO_STATUS}, port=PORT + 3, ns=ns)
    plain = Simulator(stack, None, {"public": PLAIN}, port=PORT + 4, ns=ns)
    per_vlan = Simulator(stack, None, PER_VLAN, port=PORT + 5, ns=ns)
    lldp_core = Simulator(stack, None, {"public": LLDP_CORE}, port=PORT + 6, ns=ns)
    cdp_core = Simulator(stack, None, {"public": CDP_CORE}, port=PORT + 7, ns=ns)
    q = args.quistral
    switches = ["--switch", core.agent, "--switch", access.agent]

    def rows(*extra, status=0):
        p = router.run(q, "-j", "--community", "public", *extra)
        check_equal(p.returncode, status, f"exit status of {' '.join(extra)} ({p.stderr.strip()})")
        return json.loads(p.stdout or "[]"), p

    def where(row):
        return (row.get("lladdr"), row.get("switch"), row.get("port"), row.get("vlan"), row.get("path"))

    # A host of the router's table: the edge port, its VLAN through the FDB map, the core as the path.
    found, _ = rows("-R", router.agent, *switches, "192.0.2.40")
    check_equal([(r["dst"], *where(r)) for r in found],
                [("192.0.2.40", PRINTER, access.agent, "Gi0/3", 20, f"{core.agent} ethernet24")], "the printer")
    check_equal(found[0]["agent"], router.agent, "the router that answered")
    # Two MACs behind one port are still at that port, not at the uplink.
    found, _ = rows("-R", router.agent, *switches, "192.0.2.41", "192.0.2.42")
    check_equal([where(r)[:4] for r in found], [(PHONE, access.agent, "Gi0/5", 20), (PC, access.agent, "Gi0/5", 20)],
                "the phone and the computer")
    # A host no switch has learned keeps its router row, without a port.
    found, _ = rows("-R", router.agent, *switches, "192.0.2.99")
    check_equal(where(found[0]), ("00:00:5e:00:53:63", None, None, None, None), "a MAC no switch learned")

    # A MAC as HOST with --switch alone gives its port.
    found, _ = rows(*switches, PHONE)
    check_equal([where(r)[:4] for r in found], [(PHONE, access.agent, "Gi0/5", 20)], "a MAC with --switch alone")
    found, p = rows(*switches, "00:00:5e:00:53:77", status=1)
    check("error" in found[0], f"a MAC no switch learned: {found}")
    p = router.run(q, "--community", "public", *switches, "192.0.2.40")
    check_equal(p.returncode, 1, "a host address without --router")
    check("--router" in p.stderr, f"it says what is missing: {p.stderr!r}")

    # Every learned MAC once: not the switches' own, the one without a status column too; the
    # agent without BRIDGE-MIB is told while the others print.
    found, p = rows(*switches, "--switch", no_status.agent, "--switch", plain.agent)
    macs = [r["lladdr"] for r in found]
    check_equal(len(macs), len(set(macs)), "each MAC once")
    check(PRINTER in macs and OTHER in macs, f"learned MACs, with and without a status column: {macs}")
    check(CORE_MAC not in macs and ACCESS_MAC not in macs, f"no switch's own MAC: {macs}")
    check_equal([where(r)[:4] for r in found if r["lladdr"] == OTHER], [(OTHER, no_status.agent, "port 7", None)],
                "a table without status and VLAN map")
    check(f"{plain.agent}: no forwarding entries" in p.stderr, f"the agent without BRIDGE-MIB: {p.stderr!r}")
    # With --uplink-macs 0 no port is an uplink by its count; the fewest MACs on a port still wins.
    found, _ = rows("--uplink-macs", "0", *switches, PRINTER)
    check_equal(where(found[0])[:3], (PRINTER, access.agent, "Gi0/3"), "the edge without a threshold")

    # A port where the switch hears a bridge is an uplink, though it holds one MAC; the phone's
    # LLDP and CDP on the edge port make that no uplink. So the edge port answers and the port
    # facing the bridge is the path: over LLDP, its local port found by name; over CDP.
    for core, mac, port in ((lldp_core, PHONE, "ge-0/0/7"), (cdp_core, PC, "Te1/0/2")):
        found, _ = rows("--switch", core.agent, "--switch", access.agent, mac)
        check_equal([where(r) for r in found], [(mac, access.agent, "Gi0/5", 20, f"{core.agent} {port}")],
                    f"a MAC behind the bridge that {port} faces")
        found, _ = rows("--switch", core.agent, mac)
        check_equal([where(r)[:3] for r in found], [(mac, core.agent, port)], f"{port} alone still answers")

    # Per VLAN: each VLAN's table read at once; the silent VLAN costs one wait and is told.
    start = time.monotonic()
    found, p = rows("-t", "2", "--switch", per_vlan.agent, "--per-vlan")
    took = time.monotonic() - start
    check_equal(sorted(where(r)[:4] for r in found), sorted([(PRINTER, per_vlan.agent, "Fa0/3", 10),
                                                             (PHONE, per_vlan.agent, "Fa0/4", 20)]), "per-VLAN entries")
    check(f"{per_vlan.agent}: no answer for VLAN 30" in p.stderr, f"the silent VLAN is told: {p.stderr!r}")
    check(took < 3.5, f"a silent VLAN costs one wait: {took:.1f} s")
    found, _ = rows("--switch", per_vlan.agent)
    check_equal(found, [], "without --per-vlan the per-VLAN tables are not read")

    # Text: the switch, port and VLAN after the interface.
    p = router.run(q, "--community", "public", "-R", router.agent, *switches, "192.0.2.40")
    check_equal(p.stdout.split(), [router.agent, "-", "192.0.2.40", PRINTER, "vlan20", access.agent, "Gi0/3", "20"],
                "text of the printer")


if __name__ == "__main__":
    main(body)
