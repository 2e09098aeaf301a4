#!/usr/bin/env python3
"""Runs both command-line tools from their Debian package, installed into a dpkg root of the test's
own that holds nothing of Qt, in network namespaces of the test's own: they start, read the kernel,
and name vendors through the index that the package's trigger built from registry files in
ieee-data's layout (links in /var/lib/ieee-data), brought by a package of the test's. The tools
run as installed there: with their default folders, which a mount namespace of the test's own
shows from the dpkg root. The index follows update-ieee-data through the package's hook, and a
blocked or read-only cache folder leaves the install going on with a warning. The install makes
the watch service's system user and its state folder; then the package is purged."""

import argparse
import json
import os
import re
import shutil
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
NEW_VENDOR = "Fetched Later Vendor Ltd"   # what update-ieee-data brings
VENDOR_CACHE = "var/cache/quistral-nembrin"
HOOK = "var/lib/ieee-data/update.d"
WATCH_USER = "quistral-nembrin"
USER_FILES = {f"etc/{name}{backup}" for name in ("passwd", "group", "shadow", "gshadow") for backup in ("", "-")}
USER_FILES.add("etc/.pwd.lock")


def check_watch_user(sandbox):
    """The install made the watch service's system user and group and its state folder, which the
    group may read and nobody else."""
    with open(sandbox.path("etc/passwd")) as f:
        users = {line.split(":")[0]: line.split(":") for line in f if line.strip()}
    h.check(WATCH_USER in users, f"the user {WATCH_USER} in the root's passwd: {sorted(users)}")
    uid, gid = int(users[WATCH_USER][2]), int(users[WATCH_USER][3])
    h.check(uid < 1000 and users[WATCH_USER][6].strip() in ("/usr/sbin/nologin", "/sbin/nologin"),
            f"{WATCH_USER} is a system user without a shell: {users[WATCH_USER]}")
    state = os.stat(sandbox.path("var/lib/quistral-nembrin"))
    h.check_equal((state.st_mode & 0o7777, state.st_uid, state.st_gid), (0o750, uid, gid),
                  "the watch's state folder")
    h.log(f"ok: the install made the system user {WATCH_USER} ({uid}) and its folder, 0750")


def index_files(cache):
    """Each index file's inode and time of change: an index written again, even alike, shows."""
    if not os.path.isdir(cache):
        return {}
    return {n: (os.stat(os.path.join(cache, n)).st_ino, os.stat(os.path.join(cache, n)).st_mtime_ns)
            for n in os.listdir(cache)}


def as_installed(sandbox, cmd):
    """cmd in a mount namespace of its own that shows the sandbox's /var and /usr/share in place of
    this system's: the tools find their folders where the installed system has them."""
    script = 'mount --bind "$1/var" /var && mount --bind "$1/usr/share" /usr/share && shift && exec "$@"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", sandbox.root, *cmd]


def read_only(folder):
    """Runs the command after it with folder mounted read-only, in a mount namespace of its own."""
    script = 'mount --bind -o ro "$1" "$1" && shift && exec "$@"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder]


def purge(sandbox, failures):
    """Purging the package leaves nothing of it in the sandbox."""
    status, said = sandbox.dpkg("--purge", deb_package.CLI)
    # The watch's user and group stay, as Debian leaves every system user.
    left = sorted(f for f in sandbox.files() if not f.startswith(("usr/share/ieee-data/", "var/lib/ieee-data/"))
                  and f not in USER_FILES)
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
        registry = registry_fixture.package(work, "qn-test-registry", VENDOR, "ACDE48", links=True)
        # Every system has an /etc for the install to add its user to.
        os.makedirs(sandbox.path("etc"), exist_ok=True)
        for package in (deb, registry):
            status, said = sandbox.dpkg("-i", package)
            h.check(status == 0, f"dpkg -i {os.path.basename(package)} failed ({status}): {said.strip()}")
        stack.callback(purge, sandbox, failures)
        check_watch_user(sandbox)
        version = deb_package.cache_value(args.build_dir, "CMAKE_PROJECT_VERSION")
        quistral_cli = sandbox.path("usr/bin/quistral-cli")
        nembrin_cli = sandbox.path("usr/bin/nembrin-cli")
        for tool in (quistral_cli, nembrin_cli):
            h.require_file(tool, f"{os.path.basename(tool)} installed from the package")
        cache = sandbox.path(VENDOR_CACHE)
        index = index_files(cache)
        # The one name the installed tools look for, for their default folder (/var/lib/ieee-data).
        h.check_equal(sorted(index), ["vendors.idx"], f"the trigger's index in {cache}")
        home = os.path.join(work, "home")
        os.mkdir(home, 0o700)

        here = h.Netns(stack, "pkgcli")
        peer = h.Netns(stack, "pkgpeer")
        here.veth("pk0", OWN_MAC, peer, "pk1", LOCAL_MAC)
        here.ip("addr", "add", "198.51.100.1/24", "dev", "pk0")
        here.ip("neigh", "add", NEIGHBOUR[0], "lladdr", NEIGHBOUR[1], "dev", "pk0", "nud", "permanent")
        # Names, forward and back, come from this file alone: no resolver outside is asked.
        here.hosts(["127.0.0.1 localhost", f"{NEIGHBOUR[0]} peer.example"])
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_CACHE_HOME", "DPKG_ROOT")}
        env["HOME"] = home

        def tool(path, *tool_args):
            p = subprocess.run(here.exec_cmd(*as_installed(sandbox, [path, *tool_args])), capture_output=True,
                               text=True, timeout=30, env=env)
            return p.returncode, p.stdout, p.stderr

        def case(label, expected_status, path, *tool_args):
            status, out, err = tool(path, *tool_args)
            if status != expected_status or err:
                failures.append(f"{label}: status {status}, not {expected_status}: {err.strip()}")
                return None
            return json.loads(out) if "--json" in tool_args else out

        def vendors_named(label, vendor):
            """Both tools name vendor, through the package's index alone: none of them rebuilt it
            or kept one of their own."""
            before = index_files(cache)
            links = case(f"nembrin-cli --json, {label}", 0, nembrin_cli, "--json")
            if links is not None:
                pk0 = [link for link in links if link.get("ifname") == "pk0"]
                h.check_equal([(link.get("address"), link.get("vendor")) for link in pk0], [(OWN_MAC, vendor)],
                              f"nembrin-cli, {label}: the test link's address and vendor")
            answers = case(f"quistral-cli, {label}", 0, quistral_cli, "--json", NEIGHBOUR[0])
            if answers is not None:
                h.check_equal([(a.get("name"), a.get("dst"), a.get("lladdr"), a.get("vendor")) for a in answers],
                              [("peer.example", NEIGHBOUR[0], NEIGHBOUR[1], vendor)],
                              f"quistral-cli, {label}: the neighbour's name, MAC and vendor")
            h.check(index_files(cache) == before, f"{label}: the tools rebuilt the package's vendor index in {cache}")
            h.check_equal(os.listdir(home), [], f"{label}: the tools' own cache")
            h.log(f"ok: both tools from the package name {vendor!r} through its index, {label}")

        for path in (quistral_cli, nembrin_cli):
            name = os.path.basename(path)
            out = case(f"{name} --version", 0, path, "--version")
            if out is not None:
                h.check_equal(out.strip(), f"{name} {version}", f"{name} --version")
        vendors_named("as the trigger built it", VENDOR)
        links = case("nembrin-cli --no-vendor", 0, nembrin_cli, "--json", "--no-vendor")
        if links is not None:
            h.check(all("vendor" not in link for link in links), "nembrin-cli --no-vendor names a vendor")
        # An address on the link with no entry has no MAC: status 1, and nothing is sent without --probe.
        case("quistral-cli, no entry", 1, quistral_cli, "--json", "--no-vendor", "198.51.100.10")

        # update-ieee-data replaces a link by the file it fetched, then runs its hooks through
        # run-parts with its folder and each file's name.
        oui = sandbox.path("var/lib/ieee-data/oui.csv")
        os.unlink(oui)
        registry_fixture.write(os.path.join(work, "fetched"), NEW_VENDOR, "ACDE48")
        os.rename(os.path.join(work, "fetched", "oui.csv"), oui)
        for file in ("oui.txt", "iab.txt"):
            p = subprocess.run(["run-parts", "-a", "/var/lib/ieee-data/", "-a", file, sandbox.path(HOOK)],
                               capture_output=True, text=True, timeout=60, env={**env, "DPKG_ROOT": sandbox.root})
            h.check_equal((p.returncode, p.stderr), (0, ""), f"the package's hook after update-ieee-data ({file})")
        h.check_equal(sorted(index_files(cache)), ["vendors.idx"], f"the index in {cache} after update-ieee-data")
        vendors_named("after update-ieee-data", NEW_VENDOR)

        # A cache folder the trigger cannot use: the install and the registry's removal go on, with
        # a warning. The folder comes back for purge to take.
        shutil.rmtree(cache)
        with open(cache, "w") as f:
            f.write("not a folder\n")
        blocked = [("blocked by a file", ["-i", registry], ())]
        os.makedirs(cache + ".ro", mode=0o755)
        read_only_cases = [("read-only", ["-i", registry], read_only(cache)),
                           ("read-only, registry removed", ["--purge", "qn-test-registry"], read_only(cache))]
        for label, action, wrap in blocked + read_only_cases:
            if label == "read-only":
                os.unlink(cache)
                os.rename(cache + ".ro", cache)
            status, said = sandbox.dpkg(*action, wrap=wrap)
            if status != 0 or not re.search(r"^quistral-nembrin-cli: (cannot make|cannot remove|no vendor index)", said,
                                            re.MULTILINE):
                failures.append(f"dpkg {action[0]} with the cache {label}: status {status}: {said.strip()}")
            else:
                h.log(f"ok: dpkg {action[0]} goes on with the cache {label}, and says so: "
                      + re.findall(r"^quistral-nembrin-cli: .*$", said, re.MULTILINE)[0])
        h.check(os.path.isdir(cache), f"{cache} after the read-only runs")
    return run


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
