"""quistral-cli -R against snmpd serving a namespace whose table holds 10 000 entries: every one,
IPv4 and IPv6, with the same address, MAC and interface name as `ip -j neigh` gives; one HOST found
through the route table and a GET of its rows, in a few requests where the walk takes hundreds,
and walked for when no row holds it. The entries fill the kernel's one neighbour table for as long
as the test runs."""


from cli_harness import check, check_equal, main
from router_test import COMMUNITY, Router, Tool, agent, expected_rows, require_tools, with_mac

ENTRIES = 10000


def entries():
    for i in range(ENTRIES):
        mac = f"02:00:00:{i >> 16 & 0xff:02x}:{i >> 8 & 0xff:02x}:{i & 0xff:02x}"
        if i % 2:
            yield (f"fd00::1:{i:x}", mac, "permanent")
        else:
            yield (f"10.9.{i // 250 + 1}.{i % 250 + 2}", mac, "permanent")


def body(stack, args):
    require_tools()
    router = Router(stack, "snmplong", list(entries()), addresses=["fd00::1/64"], dump=True)
    tool = Tool(args.quistral, router, stack)
    expected = expected_rows(router)
    check_equal(len(expected), ENTRIES, "entries made")
    before = router.packets()
    rows, p = tool.json("-t", "120", "-R", agent(), "--community", COMMUNITY, status=0)
    walk_requests = router.packets() - before
    check_equal(with_mac(rows), expected, f"rows of a long table ({p.stderr.strip()})")

    # One HOST: the requests of its route's lookup and its rows' GET, a few dozen, where the walk
    # took hundreds; the same row as the walk gave. A HOST the route leads to but no row holds
    # is walked for.
    for host in ("10.9.20.102", "fd00::1:1f3f"):
        before = router.packets()
        found, p = tool.json("-t", "120", "-R", agent(), "--community", COMMUNITY, host, status=0)
        requests = router.packets() - before
        check_equal(with_mac(found), {r for r in expected if r[0] == host}, f"{host} looked up ({p.stderr.strip()})")
        check(requests * 5 < walk_requests, f"{host}: {requests} requests, the walk {walk_requests}")
    before = router.packets()
    found, p = tool.json("-t", "120", "-R", agent(), "--community", COMMUNITY, "10.9.200.200", status=1)
    requests = router.packets() - before
    check(requests > walk_requests // 2, f"a HOST without a row is walked for: {requests} requests")
    csv_lines = tool.run("--csv", "-t", "120", "-R", agent(), "--community", COMMUNITY, status=0).stdout.splitlines()
    check_equal(len(csv_lines), ENTRIES + 1, "CSV lines of a long table")


if __name__ == "__main__":
    main(body)
