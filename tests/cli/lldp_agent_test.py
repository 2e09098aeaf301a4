"""quistral-cli --switch against a switch whose LLDP-MIB is lldpd's, an AgentX subagent of the
namespace's snmpd, hearing a bridge on sw1 and a phone on sw2 (LLDP frames that the test sends
from a namespace of its own); snmpd proxies the forwarding tables to a recording, whose bridge
port numbers are the other port's ifIndex, as lldpd numbers its local ports. The port facing
the bridge is an uplink, found by its description; the phone's port is none."""

import json
import os
import shutil
import signal
import subprocess
import time

from cli_harness import Failure, Namespace, Skip, check_equal, main, temp_dir
from snmp_sim import PORT, Simulator, d_fdb, base_port, interface, require_snmpsim, system

BEHIND_BRIDGE, PHONE = "00:00:5e:00:53:40", "00:00:5e:00:53:41"
COMMUNITY = "public"

# LLDP frames every second on each named link: chassis and port IDs, a TTL, the capabilities
# (bit 2 bridge, bit 5 telephone) as both supported and enabled.
SENDER = r"""
import socket, struct, sys, time
def tlv(kind, value):
    return struct.pack("!H", kind << 9 | len(value)) + value
frames = []
for spec in sys.argv[1:]:
    name, capabilities = spec.split("=")
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    s.bind((name, 0))
    mac = s.getsockname()[4]
    bits = struct.pack("!HH", int(capabilities, 0), int(capabilities, 0))
    frames.append((s, bytes.fromhex("0180c200000e") + mac + b"\x88\xcc" + tlv(1, b"\x04" + mac)
                   + tlv(2, b"\x05" + name.encode()) + tlv(3, struct.pack("!H", 120)) + tlv(7, bits) + tlv(0, b"")))
print("ready", flush=True)
while True:
    for s, frame in frames:
        s.send(frame)
    time.sleep(1)
"""


def start(stack, cmd, **kw):
    """A process group of the test's own, ended with the test."""
    process = subprocess.Popen(cmd, start_new_session=True, **kw)

    def stop():
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
    stack.callback(stop)
    return process


def walk(ns, oid, state):
    p = subprocess.run(["ip", "netns", "exec", ns.name, "snmpbulkwalk", "-v2c", "-c", COMMUNITY, "-On", "-m", "",
                        "-t", "1", f"127.0.0.1:{PORT}", oid], capture_output=True, text=True,
                       env=dict(os.environ, MIBDIRS="", SNMP_PERSISTENT_DIR=state))
    return [line for line in p.stdout.splitlines() if line.startswith(f".{oid}.")]


def body(stack, args):
    require_snmpsim()
    for tool in ("snmpd", "lldpd", "unshare"):
        if shutil.which(tool) is None:
            raise Skip(f"needs {tool}")
    switch = Namespace(stack, "lldpsw")
    far = Namespace(stack, "lldpfar")
    for port in ("1", "2"):
        switch.ip(f"link add sw{port} type veth peer name far{port} netns {far.name}")
        switch.ip(f"link set sw{port} up")
        far.ip(f"link set far{port} up")
    ifindex = {dev: switch.ip_json(f"link show dev {dev}")[0]["ifindex"] for dev in ("sw1", "sw2")}

    # The forwarding tables: each bridge port numbered as the other port's ifIndex.
    fdb = Simulator(stack, None, {COMMUNITY: system() + base_port(ifindex["sw2"], ifindex["sw1"])
                                  + base_port(ifindex["sw1"], ifindex["sw2"]) + d_fdb(BEHIND_BRIDGE, ifindex["sw2"])
                                  + d_fdb(PHONE, ifindex["sw1"])}, port=PORT + 1, ns=switch)
    # A switch behind sw1: the MAC on its port 3 among others, the phone on its uplink port 24.
    access = Simulator(stack, None, {COMMUNITY: system() + base_port(3, 3) + base_port(24, 24)
                                     + interface(3, name="Gi0/3") + interface(24, name="Gi0/24")
                                     + [v for i in range(2) for v in d_fdb(f"00:00:5e:00:54:{i:02x}", 3)]
                                     + d_fdb(BEHIND_BRIDGE, 3) + d_fdb(PHONE, 24)
                                     + d_fdb("00:00:5e:00:54:10", 24)}, port=PORT + 2, ns=switch)

    folder = temp_dir(stack)
    os.chmod(folder, 0o755)
    state = os.path.join(folder, "snmpd-state")
    os.mkdir(state)
    agentx = os.path.join(folder, "agentx")
    conf = os.path.join(folder, "snmpd.conf")
    with open(conf, "w") as f:
        f.write(f"agentAddress udp:127.0.0.1:{PORT}\nrocommunity {COMMUNITY} 127.0.0.1\n"
                f"master agentx\nagentXSocket {agentx}\nagentXPerms 0600 0700\n"
                f"proxy -v 2c -c {COMMUNITY} 127.0.0.1:{PORT + 1} .1.3.6.1.2.1.17\n")
    log = open(os.path.join(folder, "daemons.log"), "w")
    stack.callback(log.close)
    start(stack, ["ip", "netns", "exec", switch.name, "snmpd", "-f", "-Lf", os.path.join(folder, "snmpd.log"), "-C",
                  "-c", conf, "-I", "-smux", "-p", os.path.join(folder, "snmpd.pid")],
          stdout=log, stderr=log, env=dict(os.environ, SNMP_PERSISTENT_DIR=state, MIBS="", MIBDIRS=""))
    for _ in range(100):
        if os.path.exists(agentx):
            break
        time.sleep(0.1)
    else:
        raise Failure(f"snmpd made no AgentX socket: {open(os.path.join(folder, 'snmpd.log')).read()}")
    # lldpd, receiving only, in a mount namespace whose /run is its own, for the folder it
    # changes root into; its control socket in the test's folder.
    start(stack, ["ip", "netns", "exec", switch.name, "unshare", "-m", "--propagation", "private", "sh", "-c",
                  "mount -t tmpfs tmpfs /run && mkdir -m 755 /run/lldpd && exec lldpd -d -r -x -X \"$0\" -u \"$1\" "
                  "-I sw1,sw2 -O /dev/null", agentx, os.path.join(folder, "lldpd.socket")], stdout=log, stderr=log)
    sender = start(stack, ["ip", "netns", "exec", far.name, "python3", "-c", SENDER, "far1=0x04", "far2=0x24"],
                   stdout=subprocess.PIPE, text=True)
    check_equal(sender.stdout.readline().strip(), "ready", "the LLDP sender started")
    capabilities = []
    for _ in range(100):
        capabilities = walk(switch, "1.0.8802.1.1.2.1.4.1.1.12", state)
        if len(capabilities) == 2:
            break
        time.sleep(0.2)
    else:
        raise Failure(f"lldpd's neighbours through snmpd: {capabilities}")

    agent = f"127.0.0.1:{PORT}"
    p = switch.exec([args.quistral, "-j", "--no-vendor", "--community", COMMUNITY, "--switch", access.agent,
                     "--switch", agent, BEHIND_BRIDGE, PHONE], unprivileged=True,
                    env=dict(os.environ, SNMP_PERSISTENT_DIR="/dev/null", SNMPCONFPATH=os.path.join(folder, "no-conf")))
    check_equal(p.returncode, 0, f"exit status ({p.stderr.strip()})")
    rows = json.loads(p.stdout)
    check_equal([(r["lladdr"], r.get("switch"), r.get("port"), r.get("path")) for r in rows],
                [(BEHIND_BRIDGE, access.agent, "Gi0/3", f"{agent} sw1"), (PHONE, agent, "sw2", f"{access.agent} Gi0/24")],
                f"the MAC behind the bridge and the phone, with lldpd's neighbours {capabilities}")


if __name__ == "__main__":
    main(body)
