#!/usr/bin/env python3
"""Runs both command-line tools from their Debian package, installed into a dpkg root of the test's
own that holds nothing of Qt, in network namespaces of the test's own: they start, read the kernel,
and name vendors through the index that the package's trigger built from registry files in the
ieee-data format, brought by a package of the test's; then the package is purged."""

import argparse
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deb_package  # noqa: E402
import dpkg_sandbox  # noqa: E402
import harness as h  # noqa: E402
import registry_fixture  # noqa: E402

VENDOR = "Package Test Vendor, Inc."
OWN_MAC = "ac:de:48:00:00:01"         # the test link's address, under the vendor's prefix
NEIGHBOUR = ("198.51.100.9", "ac:de:48:12:34:56")
LOCAL_MAC = "02:00:5e:00:00:02"        # locally administered: no vendor
VENDOR_CACHE = "var/cache/quistral-nembrin"


def index_files(cache):
    """Each index file's inode and time of change: an index written again, even alike, shows."""
    if not os.path.isdir(cache):
        return {}
    return {n: (os.stat(os.path.join(cache, n)).st_ino, os.stat(os.path.join(cache, n)).st_mtime_ns)
            for n in os.listdir(cache)}


def purge(sandbox, failures):
    """Purging the package leaves nothing of it in the sandbox."""
    status, said = sandbox.dpkg("--purge", deb_package.CLI)
    left = sorted(f for f in sandbox.files() if not f.startswith("usr/share/ieee-data/"))
    if status != 0 or left:
        failures.append(f"dpkg --purge {deb_package.CLI} ({status}) left {left}: {said.strip()}")


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "cpack", "dpkg", "dpkg-deb"])
        work = h.scratch_dir(stack, "package-cli")
        try:
            deb = deb_package.build(args.build_dir, os.path.join(work, "out"))[deb_package.CLI]
            sandbox = dpkg_sandbox.Sandbox(work, [deb_package.field(deb, "Depends")])
        except RuntimeError as e:
            raise h.Failure(str(e))
        h.check(not any(dpkg_sandbox.is_qt(p) for p in sandbox.packages), f"Qt in the closure {sandbox.packages}")
        registry = registry_fixture.package(work, "qn-test-registry", VENDOR, "ACDE48")
        for package in (deb, registry):
            status, said = sandbox.dpkg("-i", package)
            h.check(status == 0, f"dpkg -i {os.path.basename(package)} failed ({status}): {said.strip()}")
        stack.callback(purge, sandbox, failures)
        version = deb_package.cache_value(args.build_dir, "CMAKE_PROJECT_VERSION")
        quistral_cli = sandbox.path("usr/bin/quistral-cli")
        nembrin_cli = sandbox.path("usr/bin/nembrin-cli")
        for tool in (quistral_cli, nembrin_cli):
            h.require_file(tool, f"{os.path.basename(tool)} installed from the package")
        data, cache = sandbox.path("usr/share/ieee-data"), sandbox.path(VENDOR_CACHE)
        index = index_files(cache)
        h.check(index, f"no vendor index in {cache} after the registry came")
        vendor_args = ["--vendor-data", data, "--vendor-cache", cache]

        here = h.Netns(stack, "pkgcli")
        peer = h.Netns(stack, "pkgpeer")
        here.veth("pk0", OWN_MAC, peer, "pk1", LOCAL_MAC)
        here.ip("addr", "add", "198.51.100.1/24", "dev", "pk0")
        here.ip("neigh", "add", NEIGHBOUR[0], "lladdr", NEIGHBOUR[1], "dev", "pk0", "nud", "permanent")
        # Names, forward and back, come from this file alone: no resolver outside is asked.
        here.hosts(["127.0.0.1 localhost", f"{NEIGHBOUR[0]} peer.example"])

        def tool(path, *tool_args):
            p = subprocess.run(here.exec_cmd(path, *tool_args), capture_output=True, text=True, timeout=30)
            return p.returncode, p.stdout, p.stderr

        def case(label, expected_status, path, *tool_args):
            status, out, err = tool(path, *tool_args)
            if status != expected_status:
                failures.append(f"{label}: status {status}, not {expected_status}: {err.strip()}")
                return None
            return json.loads(out) if "--json" in tool_args else out

        for path in (quistral_cli, nembrin_cli):
            name = os.path.basename(path)
            out = case(f"{name} --version", 0, path, "--version")
            if out is not None:
                h.check_equal(out.strip(), f"{name} {version}", f"{name} --version")

        links = case("nembrin-cli --json", 0, nembrin_cli, "--json", *vendor_args)
        if links is not None:
            pk0 = [link for link in links if link.get("ifname") == "pk0"]
            h.check_equal([(link.get("address"), link.get("vendor")) for link in pk0], [(OWN_MAC, VENDOR)],
                          "nembrin-cli: the test link's address and vendor")
            h.log(f"ok: nembrin-cli from the package names {VENDOR!r} for {OWN_MAC}")
        links = case("nembrin-cli --no-vendor", 0, nembrin_cli, "--json", "--no-vendor")
        if links is not None:
            h.check(all("vendor" not in link for link in links), "nembrin-cli --no-vendor names a vendor")

        answers = case("quistral-cli", 0, quistral_cli, "--json", *vendor_args, NEIGHBOUR[0])
        if answers is not None:
            h.check_equal([(a.get("name"), a.get("dst"), a.get("lladdr"), a.get("vendor")) for a in answers],
                          [("peer.example", NEIGHBOUR[0], NEIGHBOUR[1], VENDOR)],
                          "quistral-cli: the neighbour's name, MAC and vendor")
            h.log(f"ok: quistral-cli from the package finds {NEIGHBOUR[1]} of {VENDOR!r}")
        # An address on the link with no entry has no MAC: status 1, and nothing is sent without --probe.
        case("quistral-cli, no entry", 1, quistral_cli, "--json", "--no-vendor", "198.51.100.10")
        # The tools took the trigger's index as it was: none of them had to build it again.
        h.check(index_files(cache) == index, f"the tools rebuilt the package's vendor index in {cache}")
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
