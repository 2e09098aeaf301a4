"""Shared parts of the command-line tools' program tests: arguments, checks, and network namespaces
(with veth pairs and a hosts file each) that are removed on every way out."""

import argparse
import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback

SKIP = 77


class Skip(Exception):
    pass


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quistral", required=True)
    parser.add_argument("--nembrin", required=True)
    return parser.parse_args()


def _stop(signum, _frame):
    raise SystemExit(f"stopped by signal {signum}")


def main(body, needs_root=True):
    """Runs body(stack, args) and turns its outcome into CTest's exit status."""
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, _stop)
    args = arguments()
    try:
        if needs_root:
            require_namespaces()
        with contextlib.ExitStack() as stack:
            body(stack, args)
    except Skip as e:
        print(f"SKIPPED: {e}", flush=True)
        sys.exit(SKIP)
    except Failure as e:
        print(f"FAIL: {e}", flush=True)
        sys.exit(1)
    except SystemExit as e:
        if e.code in (0, None):
            raise
        print(f"FAIL: aborted: {e.code}", flush=True)
        sys.exit(1)
    except Exception:
        print("FAIL: " + traceback.format_exc(), flush=True)
        sys.exit(1)
    print("PASS", flush=True)


def run(cmd, check_rc=True, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if check_rc and p.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed ({p.returncode}): {p.stderr.strip()}")
    return p


def require_namespaces():
    if os.geteuid() != 0:
        raise Skip("needs root to create network namespaces")
    if shutil.which("ip") is None:
        raise Skip("needs iproute2")


class Namespace:
    """A network namespace named after the test and the process, with /etc/netns/NAME/hosts."""

    def __init__(self, stack, tag, hosts=""):
        self.name = f"qncli-{os.getpid()}-{tag}"
        run(["ip", "netns", "add", self.name])
        stack.callback(self._remove)
        self.etc = f"/etc/netns/{self.name}"
        os.makedirs(self.etc, exist_ok=True)
        with open(f"{self.etc}/hosts", "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost6\n" + hosts)
        self.ip("link set lo up")
        # The vendor index the tools keep goes into a cache of the test's own, a folder for each
        # user under one that both can write to.
        self.cache = tempfile.mkdtemp(prefix="qn-cli-cache-")
        os.chmod(self.cache, 0o1777)

    def _remove(self):
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)
        shutil.rmtree(self.etc, ignore_errors=True)
        shutil.rmtree(self.cache, ignore_errors=True)

    def ip(self, arguments, check_rc=True):
        words = arguments.split()
        if "flush" in words:
            # ip's flush deletes what its dump listed, and fails ("Failed to send flush request")
            # when the kernel removed one of those entries in between: the table is then flushed
            # by the next round.
            for _ in range(4):
                p = run(["ip", "-n", self.name] + words, check_rc=False)
                if p.returncode == 0:
                    return p
        return run(["ip", "-n", self.name] + words, check_rc=check_rc)

    def batch(self, lines):
        p = subprocess.run(["ip", "-n", self.name, "-batch", "-"], input="\n".join(lines) + "\n",
                           capture_output=True, text=True)
        if p.returncode != 0:
            raise Failure(f"ip -batch failed: {p.stderr.strip()}")

    def ip_json(self, arguments):
        return json.loads(self.ip("-j " + arguments).stdout or "[]")

    def sysctl(self, key, value):
        run(["ip", "netns", "exec", self.name, "sysctl", "-q", "-w", f"{key}={value}"])

    def exec(self, cmd, unprivileged=False, **kw):
        prefix = ["ip", "netns", "exec", self.name]
        if unprivileged:
            prefix += ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        user = "nobody" if unprivileged else "root"
        kw.setdefault("env", dict(os.environ, XDG_CACHE_HOME=os.path.join(self.cache, user)))
        return run(prefix + cmd, check_rc=False, **kw)


def link_mac(ns, dev):
    return ns.ip_json(f"link show dev {dev}")[0]["address"]


def temp_dir(stack):
    path = tempfile.mkdtemp(prefix="qn-cli-test-")
    stack.callback(shutil.rmtree, path, True)
    return path


def write_vendor_data(folder, oui="", mam="", oui36="", iab=""):
    header = "Registry,Assignment,Organization Name,Organization Address\n"
    for name, body in (("oui.csv", oui), ("mam.csv", mam), ("oui36.csv", oui36), ("iab.csv", iab)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(header + body)
