"""Debian's snmpsim for the command-line tools' SNMP tests: recordings the tests write, served as
nobody on the loopback of a namespace the test makes, one community per recording."""

import os
import shutil
import subprocess
import time

from cli_harness import Failure, Namespace, Skip, temp_dir

PORT = 1161


def require_snmpsim():
    for tool in ("snmpsimd", "snmpget"):
        if shutil.which(tool) is None:
            raise Skip(f"needs {tool} (Debian's snmpsim and snmp)")


def oid_key(line):
    return tuple(int(part) for part in line.split("|", 1)[0].split("."))


def recording(values):
    """The lines of a recording from (OID, tag, value) triples, in numeric OID order."""
    lines = [f"{oid}|{tag}|{value}" for oid, tag, value in values]
    return "\n".join(sorted(lines, key=oid_key)) + "\n"


class Simulator:
    """snmpsimd serving {community: [(oid, tag, value), ...]} in a namespace of its own."""

    def __init__(self, stack, tag, recordings, port=PORT, ns=None):
        """ns: the namespace of another simulator, to serve there on another port."""
        self.ns = ns or Namespace(stack, tag)
        self.port = port
        self.dir = temp_dir(stack)
        self.agent = f"127.0.0.1:{port}"
        os.chmod(self.dir, 0o755)
        data = os.path.join(self.dir, "data")
        cache = os.path.join(self.dir, "cache")
        os.mkdir(data)
        os.mkdir(cache)
        shutil.chown(cache, "nobody", "nogroup")
        for community, values in recordings.items():
            path = os.path.join(data, f"{community}.snmprec")
            with open(path, "w") as f:
                f.write(recording(values))
            os.chmod(path, 0o644)
        os.chmod(data, 0o755)
        self.log = os.path.join(self.dir, "snmpsimd.log")
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", self.ns.name, "snmpsimd", "--v2c-arch", f"--data-dir={data}",
             f"--cache-dir={cache}", f"--agent-udpv4-endpoint=127.0.0.1:{port}", "--process-user=nobody",
             "--process-group=nogroup", f"--logging-method=file:{self.log}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stack.callback(self.stop)
        community = next(iter(recordings))
        for _ in range(200):
            p = subprocess.run(["ip", "netns", "exec", self.ns.name, "snmpget", "-v2c", "-c", community, "-m", "",
                                "-t", "0.2", "-r", "0", f"127.0.0.1:{port}", "1.3.6.1.2.1.1.3.0"],
                               capture_output=True, text=True, env=dict(os.environ, MIBDIRS=""))
            if "Timeout" not in p.stdout + p.stderr and p.returncode == 0:
                return
            if self.process.poll() is not None:
                raise Failure(f"snmpsimd ended: {self.read_log()}")
            time.sleep(0.1)
        raise Failure(f"snmpsimd did not answer: {self.read_log()}")

    def read_log(self):
        try:
            with open(self.log) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def run(self, binary, *args, unprivileged=True):
        env = dict(os.environ, SNMP_PERSISTENT_DIR="/dev/null", SNMPCONFPATH=os.path.join(self.dir, "no-conf"))
        return self.ns.exec([binary, "--no-vendor", *args], unprivileged=unprivileged, env=env)


def system(uptime=100):
    """What every recording holds so that snmpget's readiness check answers."""
    return [("1.3.6.1.2.1.1.3.0", "67", str(uptime))]


def v4(address):
    return address.split(".")


def v6(address):
    import ipaddress
    return [str(b) for b in ipaddress.IPv6Address(address).packed]


def physical(ifindex, address, mac, type_=None, state=None):
    """The ipNetToPhysicalTable values of one entry."""
    octets = v6(address) if ":" in address else v4(address)
    kind = "2" if ":" in address else "1"
    index = ".".join([str(ifindex), kind, str(len(octets)), *octets])
    values = [(f"1.3.6.1.2.1.4.35.1.4.{index}", "4x", mac.replace(":", ""))]
    if type_ is not None:
        values.append((f"1.3.6.1.2.1.4.35.1.6.{index}", "2", str(type_)))
    if state is not None:
        values.append((f"1.3.6.1.2.1.4.35.1.7.{index}", "2", str(state)))
    return values


def media(ifindex, address, mac, type_=3):
    """The ipNetToMediaTable values of one entry."""
    index = ".".join([str(ifindex), *v4(address)])
    return [(f"1.3.6.1.2.1.4.22.1.1.{index}", "2", str(ifindex)),
            (f"1.3.6.1.2.1.4.22.1.2.{index}", "4x", mac.replace(":", "")),
            (f"1.3.6.1.2.1.4.22.1.3.{index}", "64", address),
            (f"1.3.6.1.2.1.4.22.1.4.{index}", "2", str(type_))]


def interface(ifindex, descr=None, name=None, alias=None):
    values = []
    if descr is not None:
        values.append((f"1.3.6.1.2.1.2.2.1.2.{ifindex}", "4", descr))
    if name is not None:
        values.append((f"1.3.6.1.2.1.31.1.1.1.1.{ifindex}", "4", name))
    if alias is not None:
        values.append((f"1.3.6.1.2.1.31.1.1.1.18.{ifindex}", "4", alias))
    return values


def mac_index(mac):
    return [str(int(b, 16)) for b in mac.split(":")]


def q_fdb(fdb, mac, port, status=3):
    """A dot1qTpFdbTable entry: its port, and its status unless None."""
    index = ".".join([str(fdb), *mac_index(mac)])
    values = [(f"1.3.6.1.2.1.17.7.1.2.2.1.2.{index}", "2", str(port))]
    if status is not None:
        values.append((f"1.3.6.1.2.1.17.7.1.2.2.1.3.{index}", "2", str(status)))
    return values


def vlan_fdb(vlan, fdb):
    """dot1qVlanFdbId: the FDB that VLAN learns into (time mark 0)."""
    return [(f"1.3.6.1.2.1.17.7.1.4.2.1.3.0.{vlan}", "66", str(fdb))]


def d_fdb(mac, port, status=3):
    index = ".".join(mac_index(mac))
    values = [(f"1.3.6.1.2.1.17.4.3.1.1.{index}", "4x", mac.replace(":", "")),
              (f"1.3.6.1.2.1.17.4.3.1.2.{index}", "2", str(port))]
    if status is not None:
        values.append((f"1.3.6.1.2.1.17.4.3.1.3.{index}", "2", str(status)))
    return values


def base_port(port, ifindex):
    return [(f"1.3.6.1.2.1.17.1.4.1.2.{port}", "2", str(ifindex))]


def lldp_neighbour(local_port, capabilities, rem_index=1):
    """An lldpRemTable row's enabled capabilities (BITS as hex), heard on a local port number."""
    return [(f"1.0.8802.1.1.2.1.4.1.1.12.0.{local_port}.{rem_index}", "4x", capabilities)]


def lldp_local_port(number, port_id, subtype=5):
    """lldpLocPortTable: the ID the switch gives one of its LLDP ports (5: interfaceName)."""
    return [(f"1.0.8802.1.1.2.1.3.7.1.2.{number}", "2", str(subtype)),
            (f"1.0.8802.1.1.2.1.3.7.1.3.{number}", "4", port_id)]


def cdp_neighbour(ifindex, capabilities, device=1):
    """A cdpCacheTable row's capabilities (four octets as hex), heard on an interface."""
    return [(f"1.3.6.1.4.1.9.9.23.1.2.1.1.9.{ifindex}.{device}", "4x", capabilities)]
