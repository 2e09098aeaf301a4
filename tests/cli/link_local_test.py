"""quistral-cli with an IPv6 link-local address without a zone, in a namespace of its own with two
links: the one interface that holds it answers, none or several are said with a request for %zone,
this machine's own link-local address answers as its own; as root and as an unprivileged user."""

import json

from cli_harness import Namespace, check, check_equal, link_mac, main


def setup(stack):
    ns = Namespace(stack, "ll")
    for a, b in (("la0", "lp0"), ("lb0", "lq0")):
        ns.ip(f"link add {a} type veth peer name {b}")
        ns.ip(f"link set {a} up")
        ns.ip(f"link set {b} up")
    ns.batch(["neigh replace fe80::7 lladdr 02:00:00:00:00:07 dev la0 nud permanent",
              "neigh replace fe80::8 lladdr 02:00:00:00:00:08 dev la0 nud permanent",
              "neigh replace fe80::8 lladdr 02:00:00:00:01:08 dev lb0 nud permanent"])
    return ns


def own_link_local(ns, dev):
    return next(a["local"] for link in ns.ip_json(f"-6 addr show dev {dev}") for a in link["addr_info"]
                if a["local"].startswith("fe80:"))


def body(stack, args):
    ns = setup(stack)
    own = own_link_local(ns, "la0")
    for unprivileged in (False, True):
        def answers(*hosts, status):
            p = ns.exec([args.quistral, "-j", "-n", "--no-vendor", *hosts], unprivileged=unprivileged)
            check_equal(p.returncode, status, f"exit status for {hosts} ({p.stderr.strip()})")
            return json.loads(p.stdout)

        (a,) = answers("fe80::7", status=0)
        check_equal((a["dst"], a["dev"], a["lladdr"]), ("fe80::7", "la0", "02:00:00:00:00:07"), "held on one link")
        (a,) = answers("fe80::8", status=1)
        check_equal(a["error"], "a link-local address needs its interface, and more than one holds it (la0, lb0): "
                                "give one, as in fe80::8%la0", "held on two links")
        check("lladdr" not in a, f"no MAC for an ambiguous address: {a}")
        for zone, mac in (("la0", "02:00:00:00:00:08"), ("lb0", "02:00:00:00:01:08")):
            (a,) = answers(f"fe80::8%{zone}", status=0)
            check_equal((a["dev"], a["lladdr"]), (zone, mac), f"fe80::8%{zone}")
        for extra in ([], ["-p", "-t", "0.2"]):
            (a,) = answers(*extra, "fe80::9", status=1)
            check_equal(a["error"], "a link-local address needs its interface, and no interface holds it: "
                                    "give one, as in fe80::9%eth0", f"held nowhere {extra}")
        (a,) = answers(own, status=0)
        check_equal((a["dev"], a["local"], a["lladdr"]), ("la0", True, link_mac(ns, "la0")), "our own link-local")
        text = ns.exec([args.quistral, "-n", "--no-vendor", "fe80::8"], unprivileged=unprivileged)
        check("%zone" not in text.stdout and "more than one holds it (la0, lb0)" in text.stdout,
              f"text of an ambiguous address: {text.stdout!r}")
        print(f"passed {'as nobody' if unprivileged else 'as root'}", flush=True)


if __name__ == "__main__":
    main(body)
