"""quistral-cli -R against Debian's snmpd serving its own namespace's kernel tables: every entry
with a link-layer address as `ip -j neigh` has it, for the whole table, one host, a MAC and an OUI,
in text, JSON and CSV; v2c and v3 users; the failures each agent is told of while the others
print; net-snmp's persistent folder left as it was; the modes -R cannot go with."""

import csv
import io
import json
import os
import shutil
import subprocess
import time

from cli_harness import (Failure, Namespace, Skip, check, check_equal, main, run, temp_dir,
                         write_vendor_data)

PORT = 1161
COMMUNITY = "qn-public"
V3_USERS = {
    # user: (auth type, auth passphrase, privacy type, privacy passphrase)
    "sha2user": ("SHA-256", "sha2 auth pass", "AES-256", "sha2 priv pass"),
    "sha1user": ("SHA", "sha1 auth pass", "AES", "sha1 priv pass"),
    "md5user": ("MD5", "md5 auth pass", "DES", "md5 priv pass"),
}
# The entries the table is made of; a name for the first in the namespace's hosts file.
ENTRIES = [
    ("10.9.0.5", "00:1a:2b:00:00:05", "permanent"),
    ("10.9.0.6", "02:00:00:00:00:06", "stale"),
    ("10.9.0.7", "02:00:00:00:00:07", "reachable"),
    ("fd00::7", "02:00:00:00:00:07", "reachable"),
    ("fd00::8", "02:00:00:00:00:08", "stale"),
    ("fd00::9", "02:00:00:00:00:09", "permanent"),
    ("10.9.0.20", None, "incomplete"),
]
SHOWN_STATES = {"REACHABLE", "STALE", "DELAY", "PROBE", "PERMANENT"}


def require_tools():
    for tool in ("snmpd", "snmpget"):
        if shutil.which(tool) is None:
            raise Skip(f"needs {tool} (Debian's snmpd and snmp)")


class Router:
    """A namespace with a table of its own and snmpd serving it on its loopback."""

    def __init__(self, stack, tag, entries, addresses=(), dump=False):
        """addresses: more of r0's own (with their routes); dump: snmpd logs every packet (packets())."""
        self.ns = Namespace(stack, tag, hosts="10.9.0.5 printer.test\n")
        self.dir = temp_dir(stack)
        os.chmod(self.dir, 0o755)
        ns = self.ns
        # The peer stays down: no traffic, so the table holds only what the test makes.
        ns.ip("link add r0 type veth peer name r1")
        ns.ip("link set r0 up")
        ns.ip("addr add 10.9.0.1/16 dev r0")
        for address in addresses:
            ns.ip(f"addr add {address} dev r0 nodad")
        self.dump = os.path.join(self.dir, "snmpd-packets.log") if dump else None
        ns.batch([f"neigh add {a} {'lladdr ' + m if m else ''} dev r0 nud {s}" for a, m, s in entries])
        stack.callback(self.stop)
        self.process = None
        self.start()

    def start(self):
        conf = os.path.join(self.dir, "snmpd.conf")
        with open(conf, "w") as f:
            f.write(f"agentAddress udp:127.0.0.1:{PORT},udp6:[::1]:{PORT}\n"
                    f"rocommunity {COMMUNITY} 127.0.0.1\nrocommunity6 {COMMUNITY} ::1\n")
            for user, (auth, authpass, priv, privpass) in V3_USERS.items():
                f.write(f'createUser {user} {auth} "{authpass}" {priv} "{privpass}"\nrouser {user} priv\n')
        state = os.path.join(self.dir, "snmpd-state")
        os.mkdir(state)
        log = open(os.path.join(self.dir, "snmpd.log"), "w")
        # Started after the table is made: snmpd caches it.
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", self.ns.name, "snmpd", "-f", *(["-d", "-Lf", self.dump] if self.dump else ["-Lf", "/dev/null"]),
             "-C", "-c", conf, "-I",
             "-smux", "-p", os.path.join(self.dir, "snmpd.pid")],
            stdout=log, stderr=log, env=dict(os.environ, SNMP_PERSISTENT_DIR=state, MIBS="", MIBDIRS=""))
        log.close()
        for _ in range(100):
            p = subprocess.run(["ip", "netns", "exec", self.ns.name, "snmpget", "-v2c", "-c", COMMUNITY, "-On",
                                "-m", "", f"127.0.0.1:{PORT}", "1.3.6.1.2.1.1.3.0"], capture_output=True, text=True,
                               env=dict(os.environ, MIBDIRS="", SNMP_PERSISTENT_DIR=state))
            if p.returncode == 0:
                return
            if self.process.poll() is not None:
                raise Failure(f"snmpd ended: {open(os.path.join(self.dir, 'snmpd.log')).read()}")
            time.sleep(0.1)
        raise Failure("snmpd did not answer")

    def packets(self):
        """How many requests snmpd has received so far (with dump)."""
        with open(self.dump, errors="replace") as f:
            return sum(1 for line in f if line.startswith("Received "))

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def config(self, user, owner=None, mode=0o600):
        """A configuration folder of net-snmp's files for user, as SNMPCONFPATH names them."""
        folder = os.path.join(self.dir, f"conf-{user}-{owner or 'root'}")
        os.makedirs(folder, exist_ok=True)
        auth, authpass, priv, privpass = V3_USERS.get(user, ("SHA-256", "not the pass", "AES-256", "not the pass"))
        path = os.path.join(folder, "snmp.conf")
        with open(path, "w") as f:
            f.write(f"defVersion 3\ndefSecurityName {user}\ndefSecurityLevel authPriv\n"
                    f"defAuthType {auth}\ndefAuthPassphrase {authpass}\ndefPrivType {priv}\n"
                    f"defPrivPassphrase {privpass}\n")
        os.chmod(path, mode)
        if owner:
            shutil.chown(folder, owner)
            shutil.chown(path, owner)
            os.chmod(folder, 0o700)
        return folder


class Tool:
    def __init__(self, binary, router, stack):
        self.binary = binary
        self.router = router
        self.home = temp_dir(stack)
        os.chmod(self.home, 0o777)
        self.persistent = temp_dir(stack)
        os.chmod(self.persistent, 0o777)

    def run(self, *args, conf=None, config_home=None, unprivileged=False, status=None):
        env = dict(os.environ, HOME=self.home, SNMP_PERSISTENT_DIR=self.persistent,
                   SNMPCONFPATH=conf or os.path.join(self.home, "no-conf"),
                   XDG_CONFIG_HOME=config_home or os.path.join(self.home, "no-config"))
        env.pop("MIBS", None)
        p = self.router.ns.exec([self.binary, "--no-vendor", *args], unprivileged=unprivileged, env=env)
        if status is not None:
            check_equal(p.returncode, status, f"exit status of {' '.join(args)} ({p.stderr.strip()})")
        return p

    def json(self, *args, **kw):
        p = self.run("-j", *args, **kw)
        return json.loads(p.stdout or "[]"), p


def agent(address="127.0.0.1"):
    return f"udp6:[{address}]:{PORT}" if ":" in address else f"{address}:{PORT}"


def expected_rows(router):
    rows = set()
    for e in router.ns.ip_json("neigh show nud all"):
        if e.get("lladdr") and SHOWN_STATES & set(e.get("state", [])):
            rows.add((e["dst"], e["lladdr"], e["dev"], tuple(e["state"])))
    return rows


def with_mac(rows):
    return {(r["dst"], r["lladdr"], r["dev"], tuple(r["state"])) for r in rows if "lladdr" in r}


def test_whole_table(tool, router):
    expected = expected_rows(router)
    check_equal(len(expected), 6, "entries with a MAC made")
    rows, _ = tool.json("-R", agent(), "--community", COMMUNITY, status=0)
    check_equal(with_mac(rows), expected, "JSON rows with a MAC")
    check(all(r["agent"] == agent() for r in rows), f"agent key of every row: {rows}")
    check(all(r["family"] == ("inet6" if ":" in r["dst"] else "inet") for r in rows), "family of every row")
    # How snmpd maps the other states: an incomplete entry is a row without a MAC.
    incomplete = [r for r in rows if r["dst"] == "10.9.0.20"]
    check_equal([(r.get("lladdr"), r["state"]) for r in incomplete], [(None, ["INCOMPLETE"])], "the incomplete entry")
    # The same rows in CSV, with an agent column, and in text.
    p = tool.run("--csv", "-R", agent(), "--community", COMMUNITY, status=0)
    table = list(csv.DictReader(io.StringIO(p.stdout)))
    check_equal({(r["dst"], r["lladdr"], r["dev"]) for r in table if r["lladdr"]},
                {e[:3] for e in expected}, "CSV rows")
    check(all(r["agent"] == agent() for r in table), "agent column of every CSV row")
    text = tool.run("-R", agent(), "--community", COMMUNITY, status=0).stdout.splitlines()
    check_equal({tuple(line.split()[:4]) for line in text if ":" in line.split()[2]},
                {(agent(), e[0], e[1], ",".join(e[3])) for e in expected}, "text rows")
    # Over IPv6 to the same agent, and IPv4 rows alone with -4.
    rows6, _ = tool.json("-R", agent("::1"), "--community", COMMUNITY, status=0)
    check_equal(with_mac(rows6), expected, "rows read over udp6")
    rows4, _ = tool.json("-4", "-R", agent(), "--community", COMMUNITY, status=0)
    check_equal(with_mac(rows4), {e for e in expected if ":" not in e[0]}, "rows with -4")


def test_hosts(tool, router):
    base = ("-R", agent(), "--community", COMMUNITY)
    rows, _ = tool.json(*base, "printer.test", status=0)
    check_equal([(r["query"], r["name"], r["dst"], r["lladdr"], r["state"]) for r in rows],
                [("printer.test", "printer.test", "10.9.0.5", "00:1a:2b:00:00:05", ["PERMANENT"])], "one host by name")
    rows, _ = tool.json(*base, "02:00:00:00:00:07", status=0)
    check_equal(sorted(r["dst"] for r in rows), ["10.9.0.7", "fd00::7"], "every entry that holds a MAC")
    rows, _ = tool.json(*base, "02-00-00", status=0)
    check_equal(len(rows), 5, f"entries of an OUI: {rows}")
    # A host without a MAC, and one the table does not hold: exit 1, the other host still answers.
    rows, p = tool.json(*base, "fd00::8", "10.9.0.20", "10.9.0.99", status=1)
    check_equal([(r["dst"], r.get("lladdr")) for r in rows],
                [("fd00::8", "02:00:00:00:00:08"), ("10.9.0.20", None), ("10.9.0.99", None)], "three hosts")
    check("error" in rows[2], f"the missing host says why: {rows[2]}")
    rows, _ = tool.json(*base, "02:00:00:00:00:99", status=1)
    check("error" in rows[0], f"a MAC no agent holds: {rows}")


def test_v3(tool, router):
    expected = expected_rows(router)
    for user in V3_USERS:
        rows, p = tool.json("-R", agent(), conf=router.config(user), status=0)
        check_equal(with_mac(rows), expected, f"rows for v3 user {user}")
        if user == "md5user":
            check_equal(p.stderr.strip(), f"quistral-cli: {agent()}: warning: MD5 and DES are broken: use SHA-2 "
                        "(or SHA-1) and AES where the agent has them", "the warning about MD5 and DES")
        else:
            check_equal(p.stderr, "", f"no warning for {user}")
    # SNMPv1 and the community from net-snmp's own file.
    v1 = os.path.join(router.dir, "conf-v1")
    os.mkdir(v1)
    with open(os.path.join(v1, "snmp.conf"), "w") as f:
        f.write(f"defVersion 1\ndefCommunity {COMMUNITY}\n")
    rows, _ = tool.json("-R", agent(), conf=v1, status=0)
    check_equal(with_mac(rows), expected, "rows over SNMPv1 with the community from snmp.conf")
    # As nobody, with the user's files its own.
    folder = router.config("sha2user", owner="nobody")
    rows, _ = tool.json("-R", agent(), conf=folder, unprivileged=True, status=0)
    check_equal(with_mac(rows), expected, "rows as nobody")
    # A wrong passphrase and an unknown user: the agent's report says which.
    bad = router.config("sha2user-wrong")
    with open(os.path.join(bad, "snmp.conf"), "a") as f:
        f.write("defSecurityName sha2user\n")
    p = tool.run("-R", agent(), conf=bad, status=2)
    check("Authentication failure" in p.stderr, f"a wrong passphrase: {p.stderr!r}")
    p = tool.run("-R", agent(), conf=router.config("nosuchuser"), status=2)
    check("Unknown user name" in p.stderr, f"an unknown user: {p.stderr!r}")
    # A passphrase that others can read is refused before anything is sent.
    exposed = router.config("sha2user", owner=None, mode=0o644)
    p = tool.run("-R", agent(), conf=exposed, status=2)
    check_equal(p.stdout, "", "rows with an exposed passphrase")
    check("others can read" in p.stderr and exposed in p.stderr, f"an exposed passphrase: {p.stderr!r}")


def test_agent_settings(tool, router, stack):
    """Our per-agent file: one agent over v3 as one user, the other over v2c, without snmp.conf."""
    home = temp_dir(stack)
    os.makedirs(os.path.join(home, "quistral-nembrin"))
    path = os.path.join(home, "quistral-nembrin", "agents.conf")
    auth, authpass, priv, privpass = V3_USERS["sha1user"]
    with open(path, "w") as f:
        f.write(f"# one line a setting\n{agent()} version 3\n{agent()} user sha1user\n{agent()} level authPriv\n"
                f"{agent()} auth {auth} {authpass}\n{agent()} priv {priv} {privpass}\n"
                f"{agent('::1')} version 2c\n{agent('::1')} community {COMMUNITY}\n")
    os.chmod(path, 0o600)
    rows, p = tool.json("-R", agent(), "-R", agent("::1"), config_home=home, status=0)
    check_equal({r["agent"] for r in rows}, {agent(), agent("::1")}, f"both agents by their own settings ({p.stderr})")
    check_equal(with_mac([r for r in rows if r["agent"] == agent()]), expected_rows(router), "rows over v3")
    os.chmod(path, 0o644)
    p = tool.run("-R", agent(), config_home=home, status=2)
    check("others can read" in p.stderr and path in p.stderr, f"an exposed agents file: {p.stderr!r}")
    with open(path, "w") as f:
        f.write(f"{agent()} colour blue\n")
    os.chmod(path, 0o600)
    p = tool.run("-R", agent(), config_home=home, status=2)
    check(f"{path}:1: unknown setting" in p.stderr, f"a bad line: {p.stderr!r}")


def test_failures(tool, router):
    # A wrong community looks like silence, and says so; the deadline holds.
    start = time.monotonic()
    p = tool.run("-R", agent(), "--community", "wrong", "-t", "1.5", status=2)
    took = time.monotonic() - start
    check("no answer in time" in p.stderr and "community" in p.stderr, f"a wrong community: {p.stderr!r}")
    check(took < 3, f"the deadline of 1.5 s took {took:.1f} s")
    # Three agents, the middle one silent: the others' rows print, the silent one is told, status 0.
    silent_agent, other_silent = bind_silent(router)
    rows, p = tool.json("-R", agent(), "-R", silent_agent, "-R", agent("::1"), "--community", COMMUNITY,
                        "-t", "2", status=0)
    check_equal({r["agent"] for r in rows}, {agent(), agent("::1")}, "agents whose rows print")
    check(silent_agent in p.stderr and "no answer" in p.stderr, f"the silent agent is told: {p.stderr!r}")
    check(agent() not in p.stderr, f"only the silent agent is told: {p.stderr!r}")
    # Two silent v3 agents and one that answers: the engine IDs are asked for at once, so the run
    # takes about one wait, where asking one agent after the other takes one wait each.
    start = time.monotonic()
    rows, p = tool.json("-R", silent_agent, "-R", agent(), "-R", other_silent, "-t", "2",
                        conf=router.config("sha2user"), status=0)
    took = time.monotonic() - start
    check_equal({r["agent"] for r in rows}, {agent()}, f"the v3 agent that answers ({p.stderr.strip()})")
    check(silent_agent in p.stderr and other_silent in p.stderr, f"both silent agents are told: {p.stderr!r}")
    check(took < 1.7 * 2, f"two silent v3 agents within -t 2 took {took:.1f} s")


def bind_silent(router):
    """Two UDP sockets in the router's namespace that take requests and never answer, for as long
    as the namespace lives; their agents."""
    ports = (PORT + 1, PORT + 2)
    proc = subprocess.Popen(["ip", "netns", "exec", router.ns.name, "python3", "-c",
                             "import select,socket\n"
                             "ss=[socket.socket(socket.AF_INET,socket.SOCK_DGRAM) for _ in range(2)]\n"
                             f"[s.bind(('127.0.0.1',p)) for s,p in zip(ss,{ports})]\n"
                             "print('ready',flush=True)\n"
                             "while True: [s.recv(65535) for s in select.select(ss,[],[])[0]]\n"],
                            stdout=subprocess.PIPE, text=True)
    router.silent = proc
    check_equal(proc.stdout.readline().strip(), "ready", "the silent agents started")
    return tuple(f"127.0.0.1:{port}" for port in ports)


def test_no_state_written(tool):
    check_equal(os.listdir(tool.persistent), [], "net-snmp's persistent folder after the runs")
    check_equal(os.listdir(tool.home), [], "the home folder after the runs")


def test_usage(tool):
    for extra in (["-p", "10.9.0.5"], ["-s", "10.9.0.0/24"], ["-w"]):
        p = tool.run("-R", agent(), *extra, status=2)
        check("--router" in p.stderr, f"{extra[0]} with -R is refused: {p.stderr!r}")
    p = tool.run("--community", COMMUNITY, status=2)
    check("--router" in p.stderr, f"--community without -R: {p.stderr!r}")


def test_vendor_names(binary, router, stack):
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui='MA-L,001A2B,"Quote Co, Ltd",x\n')
    p = router.ns.exec([binary, "-j", "--vendor-data", data, "-R", agent(), "--community", COMMUNITY, "10.9.0.5"],
                       env=dict(os.environ, SNMP_PERSISTENT_DIR="/dev/null"))
    rows = json.loads(p.stdout)
    check_equal([r.get("vendor") for r in rows], ["Quote Co, Ltd"], f"vendor of an agent's row ({p.stderr})")


def body(stack, args):
    require_tools()
    router = Router(stack, "snmpr", ENTRIES)
    stack.callback(lambda: getattr(router, "silent", None) and (router.silent.kill(), router.silent.wait()))
    tool = Tool(args.quistral, router, stack)
    test_whole_table(tool, router)
    test_hosts(tool, router)
    test_v3(tool, router)
    test_agent_settings(tool, router, stack)
    test_failures(tool, router)
    test_usage(tool)
    test_no_state_written(tool)
    test_vendor_names(args.quistral, router, stack)


if __name__ == "__main__":
    main(body)
