#!/usr/bin/env bash
# quistral-cli --scan by raw ARP (as root) against arp-scan, side by side in namespaces of our own:
# a LAN bridge with 20 answering peers on a /24 and on a /21, and a /24 where every address
# answers, all tools at one packet rate with the same tries and time per try (arp-scan's
# --bandwidth is 512 bits, one 64-byte frame, for each request of --rate), arp-scan both on the
# range and with -l, nmap -sn -n beside them; then each tool with its own defaults. Each round runs
# every tool once, in a fresh random order, timed with a monotonic clock; the ratios are taken
# within a round and their median and range reported, with the hosts each tool found compared.
# Usage (as root): bench/scan/run.sh QUISTRAL_CLI [rounds] [rate]
set -euo pipefail

[ "$#" -ge 1 ] || { echo "usage: $0 QUISTRAL_CLI [rounds] [rate]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces and sends raw frames" >&2; exit 2; }
for tool in arp-scan nmap ip python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done
exec python3 - "$(realpath "$1")" "${2:-7}" "${3:-1000}" <<'PY'
import json, os, random, re, signal, statistics, subprocess, sys, time

quistral, rounds, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
tag = f"qnscan-{os.getpid()}"
namespaces = []


def sh(*cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def ns_add(name):
    sh("ip", "netns", "add", name)
    namespaces.append(name)
    sh("ip", "-n", name, "link", "set", "lo", "up")


def teardown():
    while namespaces:
        subprocess.run(["ip", "netns", "del", namespaces.pop()], capture_output=True)


def stop(signum, _frame):
    teardown()
    sys.exit(128 + signum)


signal.signal(signal.SIGINT, stop)
signal.signal(signal.SIGTERM, stop)


def lan(prefix, peer_addresses):
    """Ours at 10.90.0.1/prefix on sa0, one peer namespace per address list, on one bridge."""
    ns_add(f"{tag}-lan")
    lan_ns = f"{tag}-lan"
    sh("ip", "-n", lan_ns, "link", "add", "br0", "type", "bridge")
    sh("ip", "-n", lan_ns, "link", "set", "br0", "up")
    ns_add(f"{tag}-ours")
    ours = f"{tag}-ours"
    sh("ip", "-n", ours, "link", "add", "sa0", "type", "veth", "peer", "name", "port0", "netns", lan_ns)
    sh("ip", "-n", ours, "addr", "add", f"10.90.0.1/{prefix}", "dev", "sa0")
    sh("ip", "-n", ours, "link", "set", "sa0", "up")
    sh("ip", "-n", lan_ns, "link", "set", "port0", "master", "br0", "up")
    for i, addresses in enumerate(peer_addresses, 1):
        peer = f"{tag}-p{i}"
        ns_add(peer)
        sh("ip", "-n", peer, "link", "add", "eth0", "type", "veth", "peer", "name", f"port{i}", "netns", lan_ns)
        subprocess.run(["ip", "-n", peer, "-batch", "-"], check=True, text=True,
                       input="".join(f"addr add {a}/{prefix} dev eth0\n" for a in addresses))
        sh("ip", "-n", peer, "link", "set", "eth0", "up")
        sh("ip", "-n", lan_ns, "link", "set", f"port{i}", "master", "br0", "up")
    time.sleep(1)
    return ours


def hosts_of_json(out):
    return sorted({(h["dst"], h["lladdr"]) for h in json.loads(out)})


def hosts_of_arp_scan(out):
    return sorted({tuple(line.split()[:2]) for line in out.splitlines() if len(line.split()) >= 2})


def hosts_of_nmap(out):
    found, address = set(), None
    for line in out.splitlines():
        m = re.match(r"Nmap scan report for (\S+)", line)
        if m:
            address = m.group(1)
        m = re.match(r"MAC Address: (\S+)", line)
        if m and address:
            found.add((address, m.group(1).lower()))
    return sorted(found)


def tools(cidr, matched):
    """name -> (command, parser). matched: one rate, 2 tries of 500 ms each for every tool."""
    if matched:
        ours = [quistral, "-n", "--no-vendor", "-j", "--rate", str(rate), "--retry", "2", "--try-timeout", "0.5",
                "-s", cidr]
        arp = ["arp-scan", "-I", "sa0", "-q", "-x", f"--bandwidth={rate * 512}", "--retry=2", "--timeout=500",
               "--backoff=1"]
        return {
            "quistral-cli": (ours, hosts_of_json),
            "arp-scan CIDR": (arp + [cidr], hosts_of_arp_scan),
            "arp-scan -l": (arp + ["-l"], hosts_of_arp_scan),
            # nmap's own timing, with one retransmission as the others have.
            "nmap -sn -n": (["nmap", "-sn", "-n", "-e", "sa0", "--max-retries", "1", cidr], hosts_of_nmap),
        }
    return {
        "quistral-cli": ([quistral, "-n", "--no-vendor", "-j", "-s", cidr], hosts_of_json),
        "arp-scan CIDR": (["arp-scan", "-I", "sa0", "-q", "-x", cidr], hosts_of_arp_scan),
        "arp-scan -l": (["arp-scan", "-I", "sa0", "-q", "-x", "-l"], hosts_of_arp_scan),
        "nmap -sn -n": (["nmap", "-sn", "-n", "-e", "sa0", cidr], hosts_of_nmap),
    }


def bench(title, ours, cidr, matched, want):
    readers = tools(cidr, matched)
    times = {name: [] for name in readers}
    differences = []
    for r in range(rounds + 1):
        order = list(readers)
        random.shuffle(order)
        for name in order:
            cmd, parse = readers[name]
            subprocess.run(["ip", "-n", ours, "neigh", "flush", "all"], capture_output=True)
            started = time.perf_counter()
            p = subprocess.run(["ip", "netns", "exec", ours] + cmd, capture_output=True, text=True)
            elapsed = time.perf_counter() - started
            found = parse(p.stdout)
            if found != want:
                differences.append(f"round {r}, {name}: {len(found)} hosts, {len(set(want) - set(found))} missing, "
                                   f"{len(set(found) - set(want))} others (exit {p.returncode})")
            # Round 0 warms up and is not counted.
            if r > 0:
                times[name].append(elapsed)
    print(f"{title}: {len(want)} hosts answer" + ("" if matched else " (each tool's defaults)"))
    for name in readers:
        print(f"  {name:14} median {statistics.median(times[name]):7.3f} s  "
              f"(min {min(times[name]):.3f}, max {max(times[name]):.3f})")
    for other in [n for n in readers if n != "quistral-cli"]:
        ratios = sorted(q / o for q, o in zip(times["quistral-cli"], times[other]))
        print(f"  quistral-cli / {other:14} median {statistics.median(ratios):.3f}  "
              f"(range {ratios[0]:.3f} to {ratios[-1]:.3f} over {len(ratios)} paired rounds)")
    for difference in differences:
        print(f"  hosts differ: {difference}")
    if not differences:
        print("  every tool found the same hosts in every round")


def peers(within, count):
    """count addresses spread over the hosts of a range of `within` addresses above 10.90.0.0."""
    step = (within - 4) // count
    return [[f"10.90.{(2 + i * step) // 256}.{(2 + i * step) % 256}"] for i in range(count)]


def expected(ours):
    macs = {}
    for i in range(1, 100):
        peer = f"{tag}-p{i}"
        if peer not in namespaces:
            break
        link = json.loads(sh("ip", "-n", peer, "-j", "link", "show", "dev", "eth0").stdout)[0]
        addresses = json.loads(sh("ip", "-n", peer, "-j", "-4", "addr", "show", "dev", "eth0").stdout)
        for a in addresses[0]["addr_info"]:
            macs[a["local"]] = link["address"]
    return sorted(macs.items())


print(f"rate {rate} requests/s (arp-scan --bandwidth={rate * 512}), 2 tries of 500 ms, {rounds} rounds")
try:
    for title, prefix, cidr, spread, count in (("/24, 20 answering peers", 24, "10.90.0.0/24", 256, 20),
                                               ("/21, 20 answering peers", 21, "10.90.0.0/21", 2048, 20)):
        ours = lan(prefix, peers(spread, count))
        want = expected(ours)
        bench(title, ours, cidr, True, want)
        if prefix == 24:
            bench(title, ours, cidr, False, want)
        teardown()
    ours = lan(24, [[f"10.90.0.{a}" for a in range(2, 255)]])
    want = expected(ours)
    bench("/24, every address answers", ours, "10.90.0.0/24", True, want)
finally:
    teardown()
PY
