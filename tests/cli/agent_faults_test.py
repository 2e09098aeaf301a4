"""quistral-cli -R against an agent that misbehaves: tooBig (asked again with fewer repetitions until
it answers), OIDs that do not increase (told, not walked forever), an answer that ends inside the
table (the rows before it stand); net-snmp's own complaints written escaped, as every message is."""

import json
import os
import subprocess

from cli_harness import Namespace, check, check_equal, main

PORT = 1161
AGENT = f"127.0.0.1:{PORT}"


def body(stack, args):
    ns = Namespace(stack, "faults")
    agent = subprocess.Popen(["ip", "netns", "exec", ns.name, "python3",
                              os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_agent.py"), str(PORT)],
                             stdout=subprocess.PIPE, text=True, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    stack.callback(lambda: (agent.kill(), agent.wait()))
    check_equal(agent.stdout.readline().strip(), "ready", "the fake agent started")

    def run(community, conf="no-conf"):
        env = dict(os.environ, SNMP_PERSISTENT_DIR="/dev/null", SNMPCONFPATH=os.path.join(ns.cache, conf))
        p = ns.exec([args.quistral, "-j", "--no-vendor", "-t", "3", "-R", AGENT, "--community", community],
                    unprivileged=True, env=env)
        return p, json.loads(p.stdout or "[]")

    p, rows = run("toobig")
    check_equal(p.returncode, 0, f"tooBig answered by asking for less ({p.stderr})")
    check_equal([r["dst"] for r in rows], [f"10.9.0.{n}" for n in range(1, 11)], "every row after tooBig")
    check_equal(p.stderr, "", "nothing to tell after tooBig")

    p, rows = run("loop")
    # Its ipNetToPhysicalTable walk ended (empty): the agent was read, with what it gave.
    check_equal(p.returncode, 0, f"a looping agent ({p.stderr})")
    check("do not increase" in p.stderr and "ipNetToMediaTable" in p.stderr, f"the loop is told: {p.stderr!r}")
    check_equal([r["dst"] for r in rows], ["10.9.0.1"], "the row taken before the loop")

    p, rows = run("early")
    check_equal(p.returncode, 0, f"an agent that ends early ({p.stderr})")
    check_equal([r["dst"] for r in rows], ["10.9.0.1", "10.9.0.2", "10.9.0.3"], "the rows before the end")

    # A line of net-snmp's file that it does not know: its warning quotes the line, control bytes and all.
    conf = os.path.join(ns.cache, "bad-conf")
    os.mkdir(conf)
    with open(os.path.join(conf, "snmp.conf"), "w") as f:
        f.write("bogusToken\x1b]0;title\x07 1\n")
    os.chmod(conf, 0o755)
    p, rows = run("early", "bad-conf")
    check_equal(p.returncode, 0, f"an agent read with a bad line in snmp.conf ({p.stderr})")
    check_equal(len(rows), 3, "the rows, whatever net-snmp said of its file")
    check("\x1b" not in p.stderr and "\x07" not in p.stderr, f"net-snmp's warning escaped: {p.stderr!r}")
    check("quistral-cli: net-snmp: " in p.stderr and "Unknown token: bogusToken\\x1b]0;title\\x07" in p.stderr,
          f"net-snmp's warning told through the tool's messages: {p.stderr!r}")


if __name__ == "__main__":
    main(body)
