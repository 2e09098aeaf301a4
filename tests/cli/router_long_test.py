"""quistral-cli -R against snmpd serving a namespace whose table holds 10 000 entries: every one,
IPv4 and IPv6, with the same address, MAC and interface name as `ip -j neigh` gives. The entries
fill the kernel's one neighbour table for as long as the test runs."""


from cli_harness import check_equal, main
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
    router = Router(stack, "snmplong", list(entries()))
    tool = Tool(args.quistral, router, stack)
    expected = expected_rows(router)
    check_equal(len(expected), ENTRIES, "entries made")
    rows, p = tool.json("-t", "120", "-R", agent(), "--community", COMMUNITY, status=0)
    check_equal(with_mac(rows), expected, f"rows of a long table ({p.stderr.strip()})")
    csv_lines = tool.run("--csv", "-t", "120", "-R", agent(), "--community", COMMUNITY, status=0).stdout.splitlines()
    check_equal(len(csv_lines), ENTRIES + 1, "CSV lines of a long table")


if __name__ == "__main__":
    main(body)
