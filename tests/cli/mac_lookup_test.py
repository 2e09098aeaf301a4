"""quistral-cli with a MAC address or an OUI as HOST, in a namespace of its own: every entry that holds
the MAC with its name, each typed form of the MAC, the vendor of a MAC that no entry holds and of an
OUI, with vendor data of our own; as root and as an unprivileged user."""

import json
import os

from cli_harness import Namespace, check, check_equal, main, temp_dir, write_vendor_data

HOSTS = """10.66.0.7 seven.test
10.66.0.8 eight.test
fd66::7 seven.test
"""

MAC = "b8:27:eb:01:02:03"
# Every form of MAC that is typed: colon, dash, Cisco dots, bare digits, any case.
FORMS = ["b8:27:eb:01:02:03", "B8:27:EB:01:02:03", "b8-27-eb-01-02-03", "b827.eb01.0203", "B827EB010203",
         "b8:27:eb:1:2:3", "B8 - 27 - EB - 01 - 02 - 03"]
# The entries that hold it (address, state), and those that must not be listed.
HOLDERS = [("10.66.0.7", "permanent"), ("10.66.0.8", "stale"), ("fd66::7", "reachable")]
OTHERS = [("10.66.0.9", "permanent", "b8:27:eb:01:02:04"), ("10.66.0.10", "failed", None)]


def setup(stack):
    ns = Namespace(stack, "m", HOSTS)
    ns.ip("link add ma0 type veth peer name mb0")
    ns.ip("addr add 10.66.0.1/24 dev ma0")
    ns.ip("-6 addr add fd66::1/64 dev ma0 nodad")
    ns.ip("link set ma0 up")
    ns.ip("link set mb0 up")
    ns.batch([f"neigh replace {a} lladdr {MAC} dev ma0 nud {s}" for a, s in HOLDERS]
             + [f"neigh replace {a} {'lladdr ' + m if m else ''} dev ma0 nud {s}".replace("  ", " ")
                for a, s, m in OTHERS])
    return ns


def run(ns, binary, unprivileged, *args):
    return ns.exec([binary, *args], unprivileged=unprivileged)


def answers(ns, binary, unprivileged, *args, status):
    p = run(ns, binary, unprivileged, "-j", *args)
    check_equal(p.returncode, status, f"exit status of -j {' '.join(args)} ({p.stderr.strip()})")
    return json.loads(p.stdout)


def test_entries_holding_the_mac(ns, binary, unprivileged, data):
    for form in FORMS:
        got = answers(ns, binary, unprivileged, "--vendor-data", data, form, status=0)
        check_equal(sorted(a["dst"] for a in got), sorted(a for a, _ in HOLDERS), f"entries holding {form}")
        for a in got:
            check_equal((a["query"], a["lladdr"], a["dev"], a["vendor"]), (form, MAC, "ma0", "Pi Makers"), form)
        names = {a["dst"]: a.get("name") for a in got}
        check_equal(names, {"10.66.0.7": "seven.test", "10.66.0.8": "eight.test", "fd66::7": "seven.test"},
                    f"names of the entries holding {form}")
        states = {a["dst"]: a["state"] for a in got}
        check_equal(states, {a: [s.upper()] for a, s in HOLDERS}, "states")
    # The dialogs' form pasted without quotes comes as eleven words: read back as the one MAC.
    dialog_form = FORMS[-1]
    split = answers(ns, binary, unprivileged, "--no-vendor", "10.66.0.9", *dialog_form.split(" "), status=0)
    check_equal([(a["query"], a["dst"]) for a in split][:1], [("10.66.0.9", "10.66.0.9")], "the HOST before it")
    check_equal(sorted((a["query"], a["dst"]) for a in split[1:]), sorted((dialog_form, a) for a, _ in HOLDERS),
                "a MAC in eleven words")
    four = answers(ns, binary, unprivileged, "--no-vendor", "-4", MAC, status=0)
    check_equal(sorted(a["dst"] for a in four), ["10.66.0.7", "10.66.0.8"], "-4 keeps IPv4 entries")
    text = run(ns, binary, unprivileged, "--vendor-data", data, "-4", MAC)
    rows = sorted(line.split() for line in text.stdout.splitlines())
    check_equal(rows, [["eight.test", "10.66.0.8", MAC, "STALE", "ma0", "Pi", "Makers"],
                       ["seven.test", "10.66.0.7", MAC, "PERMANENT", "ma0", "Pi", "Makers"]], "text lines")


def test_vendor_without_entry(ns, binary, unprivileged, data):
    # (HOST, exit status, key, vendor, error)
    cases = [
        ("b8:27:eb:01:02:05", 1, "lladdr", "Pi Makers", "no entry in the neighbour table holds it"),
        ("00:1a:2c:00:00:01", 1, "lladdr", None, "no entry in the neighbour table holds it"),
        ("b8:27:eb", 0, "oui", "Pi Makers", None),
        ("B8-27-EB", 0, "oui", "Pi Makers", None),
        ("00:1a:2c", 1, "oui", None, "no registry holds this prefix"),
        ("02:00:00", 1, "oui", None, "a locally administered prefix has no vendor"),
    ]
    for host, status, key, vendor, error in cases:
        (a,) = answers(ns, binary, unprivileged, "--vendor-data", data, host, status=status)
        check_equal((a.get(key), a.get("vendor"), a.get("error")),
                    (host.lower().replace("-", ":"), vendor, error), f"answer for {host}")
        check("dst" not in a, f"no address for {host}: {a}")
    text = run(ns, binary, unprivileged, "--vendor-data", data, "b8:27:eb", "b8:27:eb:01:02:05")
    # No row has an address: the text leaves that column out.
    check_equal([line.split()[:2] for line in text.stdout.splitlines()],
                [["-", "b8:27:eb"], ["-", "b8:27:eb:01:02:05"]], "text lines without entries")
    check("Pi Makers; no entry" in text.stdout, f"text of a MAC without entry: {text.stdout!r}")
    # Written as a MAC but none: said so, never looked up as a name ("host not found" was wrong).
    for host in ("b8:27:eb:01:02", "b8:27:eb:1", "b8:27-eb:01:02:03", "02 - aa - 00 - 01"):
        (a,) = answers(ns, binary, unprivileged, "--no-vendor", host, status=1)
        check_equal(set(a), {"query", "error"}, f"members of the answer for {host}: {a}")
        check(a["error"].startswith("not a MAC address"), f"answer for {host}: {a}")
    # What may be a name goes to the resolver (which has no DNS here): six bare hex digits are a
    # name, not an OUI.
    for host in ("b827eb", "facade"):
        (a,) = answers(ns, binary, unprivileged, "--no-vendor", host, status=1)
        check(set(a) == {"query", "error"} and "resolve" in a["error"], f"{host} went to the resolver: {a}")
    (a,) = answers(ns, binary, unprivileged, "--no-vendor", "-", status=1)
    check("quote" in a["error"], f"a lone '-' asks for quotes: {a}")


def body(stack, args):
    ns = setup(stack)
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui="MA-L,B827EB,Pi Makers,x\nMA-L,001A2B,Quote Co,x\n")
    for unprivileged in (False, True):
        test_entries_holding_the_mac(ns, args.quistral, unprivileged, data)
        test_vendor_without_entry(ns, args.quistral, unprivileged, data)
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
