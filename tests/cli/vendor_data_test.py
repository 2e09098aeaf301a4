"""Vendor data that is no registry file to read, and the vendor index kept beside it: each hostile
form of oui.csv (a FIFO, a folder, /dev/zero, an unreadable file, a huge sparse file) gives its
exit status and its one warning at once and the answers without that file's names, for both tools;
and the index is built once, kept, rebuilt by --rebuild-vendor-index, and rebuilt after damage;
and only cache folders of the user's own that nobody else can write are used: not a 0777 folder of
another user's (as nobody), nor, for root, the home of another user (as sudo -E leaves HOME)."""

import json
import os
import pwd
import shutil
import subprocess

from cli_harness import Failure, Namespace, check, check_equal, main, temp_dir, write_vendor_data

PEER_MAC = "00:1a:2b:00:00:31"
FINER = "MA-M,001A2B0,Finer Block Co,x\n"


def make_fifo(path):
    os.mkfifo(path)


def make_folder(path):
    os.mkdir(path)


def make_dev_zero(path):
    os.symlink("/dev/zero", path)


def make_sparse(path):
    with open(path, "wb") as f:
        f.truncate(1 << 30)


def make_unreadable(path):
    with open(path, "w") as f:
        f.write("Registry,Assignment,Organization Name,Organization Address\nMA-L,001A2B,Hidden Co,x\n")
    os.chmod(path, 0)


# (name, how oui.csv is made, as nobody, the reason in the warning)
CASES = [
    ("FIFO", make_fifo, False, "oui.csv: not a regular file"),
    ("folder", make_folder, False, "oui.csv: not a regular file"),
    ("/dev/zero", make_dev_zero, False, "oui.csv: not a regular file"),
    ("huge sparse file", make_sparse, False, "oui.csv: too large to be a registry file (1073741824 bytes)"),
    ("unreadable file", make_unreadable, True, "oui.csv: Permission denied"),
]


def tool_run(ns, cmd, unprivileged=False, **kw):
    try:
        return ns.exec(cmd, unprivileged=unprivileged, timeout=20, **kw)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(cmd)} did not end within 20 s")


def body(stack, args):
    ns = Namespace(stack, "v")
    ns.ip("link add va0 address 00:1a:2b:00:00:01 type veth peer name vb0")
    ns.ip("addr add 10.78.0.1/24 dev va0")
    ns.ip("link set va0 up")
    ns.ip(f"neigh add 10.78.0.31 lladdr {PEER_MAC} dev va0 nud permanent")

    for name, make, unprivileged, reason in CASES:
        data = temp_dir(stack)
        os.chmod(data, 0o755)
        write_vendor_data(data, mam=FINER)
        os.remove(os.path.join(data, "oui.csv"))
        make(os.path.join(data, "oui.csv"))
        warning = f"warning: incomplete vendor names from {data} ({reason})"
        for tool, cmd in (("quistral-cli", [args.quistral, "-j", "--vendor-data", data, "10.78.0.31"]),
                          ("nembrin-cli", [args.nembrin, "-j", "--vendor-data", data])):
            p = tool_run(ns, cmd, unprivileged)
            what = f"{tool} with oui.csv as a {name}"
            check_equal(p.returncode, 0, f"exit status of {what} ({p.stderr.strip()})")
            check_equal(p.stderr, f"{tool}: {warning}\n", f"the one warning of {what}")
            rows = json.loads(p.stdout)
            check_equal([r.get("vendor") for r in rows if r.get("ifname", "va0") == "va0"], ["Finer Block Co"], f"the other files still answer: {what}")

    # The index: built at the first run into the user's cache, then kept; the command rebuilds it.
    data = temp_dir(stack)
    os.chmod(data, 0o755)
    write_vendor_data(data, oui="MA-L,001A2B,First Co,x\n")
    cache = temp_dir(stack)
    p = tool_run(ns, [args.quistral, "-j", "--vendor-data", data, "--vendor-cache", cache, "10.78.0.31"])
    check_equal((p.returncode, p.stderr), (0, ""), "first run with an empty cache")
    check_equal(json.loads(p.stdout)[0].get("vendor"), "First Co", "vendor through the index made now")
    kept = [f for f in os.listdir(cache)]
    check(len(kept) == 1 and kept[0].startswith("vendors-") and kept[0].endswith(".idx"), f"one index kept: {kept}")
    index = os.path.join(cache, kept[0])
    before = os.stat(index)
    p = tool_run(ns, [args.quistral, "-j", "--vendor-data", data, "--vendor-cache", cache, "10.78.0.31"])
    check_equal(json.loads(p.stdout)[0].get("vendor"), "First Co", "vendor through the kept index")
    check_equal(os.stat(index).st_ino, before.st_ino, "the kept index is used, not made again")

    with open(index, "r+b") as f:
        f.truncate(100)
    p = tool_run(ns, [args.quistral, "-j", "--vendor-data", data, "--vendor-cache", cache, "10.78.0.31"])
    check_equal((p.returncode, p.stderr), (0, ""), "run with a damaged index")
    check_equal(json.loads(p.stdout)[0].get("vendor"), "First Co", "a damaged index is made anew")
    check(os.stat(index).st_size > 100, "the damaged index is replaced")

    # The new file is made before the old one goes, so its inode differs from the one in place.
    in_place = os.stat(index).st_ino
    p = tool_run(ns, [args.quistral, "--rebuild-vendor-index", "--vendor-data", data, "--vendor-cache", cache])
    check_equal((p.returncode, p.stdout, p.stderr), (0, "", ""), "--rebuild-vendor-index")
    check(os.stat(index).st_ino != in_place, "--rebuild-vendor-index writes a new file")
    check_equal(sorted(os.listdir(cache)), [kept[0]], "no temporary file left in the cache")
    p = tool_run(ns, [args.quistral, "--rebuild-vendor-index", "--vendor-data", os.path.join(data, "absent"),
                      "--vendor-cache", cache])
    check_equal(p.returncode, 0, "--rebuild-vendor-index without registry files")
    check_equal(len(p.stderr.splitlines()), 4, f"one warning per missing file: {p.stderr!r}")
    p = tool_run(ns, [args.quistral, "--rebuild-vendor-index", "--vendor-cache", "/proc/none"])
    check_equal(p.returncode, 2, f"--rebuild-vendor-index into a folder that cannot be made ({p.stderr.strip()})")

    # No cache that can be written: the files are read directly, with one warning.
    blocked = os.path.join(temp_dir(stack), "file")
    open(blocked, "w").close()
    p = tool_run(ns, [args.quistral, "-j", "--vendor-data", data, "--vendor-cache", blocked + "/sub", "10.78.0.31"])
    check_equal(p.returncode, 0, "run without a writable cache")
    check_equal(json.loads(p.stdout)[0].get("vendor"), "First Co", "vendor without a writable cache")
    check_equal(len(p.stderr.splitlines()), 1, f"one warning without a writable cache: {p.stderr!r}")
    check("the vendor index cannot be kept" in p.stderr, f"the warning says why: {p.stderr!r}")


    check_foreign_caches(stack, args, ns)


def check_foreign_caches(stack, args, ns):
    real, fake = temp_dir(stack), temp_dir(stack)
    for folder, name in ((real, "Real Co"), (fake, "Fake Co")):
        os.chmod(folder, 0o755)
        write_vendor_data(folder, oui=f"MA-L,001A2B,{name},x\n")
    # An index of other names that passes for one of the real files: same sizes, same times.
    for file in os.listdir(real):
        stamp = os.stat(os.path.join(real, file))
        os.utime(os.path.join(fake, file), ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
    made = {}
    for folder in (real, fake):
        cache = temp_dir(stack)
        p = tool_run(ns, [args.quistral, "--rebuild-vendor-index", "--vendor-data", folder, "--vendor-cache", cache])
        check_equal((p.returncode, p.stderr), (0, ""), "--rebuild-vendor-index")
        made[folder] = os.path.join(cache, os.listdir(cache)[0])

    def plant(mode):
        cache = temp_dir(stack)
        os.chmod(cache, mode)
        shutil.copy(made[fake], os.path.join(cache, os.path.basename(made[real])))
        return cache

    def ask(cache, unprivileged):
        p = tool_run(ns, [args.quistral, "-j", "--vendor-data", real, "--vendor-cache", cache, "10.78.0.31"],
                     unprivileged)
        check_equal(p.returncode, 0, f"status with the cache {cache} ({p.stderr.strip()})")
        return json.loads(p.stdout)[0].get("vendor"), p.stderr

    # The plant works where it is trusted: a folder of root's alone.
    check_equal(ask(plant(0o700), False), ("Fake Co", ""), "the planted index in a folder of root's")
    # nobody finds it in a folder of root's that anyone can write: the files answer, once said why.
    cache = plant(0o777)
    check_equal(ask(cache, True), ("Real Co", "quistral-cli: warning: the vendor index cannot be kept "
                                   f"({cache} can be written by others); the registry files are read at every run\n"),
                "nobody with a 0777 cache folder of root's")
    check_equal(os.listdir(cache), [os.path.basename(made[real])], "the 0777 cache folder after nobody's run")

    # Root with the HOME of nobody, as sudo -E leaves it: nothing is made there.
    home = temp_dir(stack)
    nobody = pwd.getpwnam("nobody")
    os.chown(home, nobody.pw_uid, nobody.pw_gid)
    env = {k: v for k, v in os.environ.items() if k != "XDG_CACHE_HOME"}
    env["HOME"] = home
    p = tool_run(ns, [args.quistral, "-j", "--vendor-data", real, "10.78.0.31"], env=env)
    check_equal((p.returncode, json.loads(p.stdout)[0].get("vendor") if p.returncode == 0 else None), (0, "Real Co"),
                f"root with nobody's HOME ({p.stderr.strip()})")
    check_equal(p.stderr, f"quistral-cli: warning: the vendor index cannot be kept (HOME ({home}) is not this "
                "user's own); the registry files are read at every run\n", "root with nobody's HOME: the warning")
    check_equal(os.listdir(home), [], "nobody's HOME after root's run")


if __name__ == "__main__":
    main(body)
