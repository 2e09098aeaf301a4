#!/usr/bin/env python3
"""Builds both Debian packages and checks their fields, files, maintainer scripts and lintian's
verdict; installs each into a dpkg root of the test's own whose database holds only what the
package depends on, runs the programs from there (the dialog programs with Qt's offscreen
platform), follows the command-line package's trigger on the registry folder, and removes and
purges both."""

import argparse
import glob
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deb_package  # noqa: E402
import dpkg_sandbox  # noqa: E402
import registry_fixture  # noqa: E402

GUI, CLI = deb_package.GUI, deb_package.CLI
PROGRAMS = ["quistral", "nembrin"]
CLI_TOOLS = ["quistral-cli", "nembrin-cli"]
ICON_SIZES = [16, 32, 48, 64, 128, 256]
# Where each shell looks for the completions of a command.
COMPLETIONS = ["usr/share/bash-completion/completions/{}", "usr/share/zsh/vendor-completions/_{}",
               "usr/share/fish/vendor_completions.d/{}.fish"]
VENDOR_CACHE = "var/cache/quistral-nembrin"
IEEE_DATA_HOOK = "var/lib/ieee-data/update.d/quistral-nembrin-cli"   # run by update-ieee-data
COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

failures = []


def fail(message):
    print(f"FAIL: {message}", flush=True)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_fields(debs, version, arch):
    # What each package must depend on, and all that it recommends and suggests.
    wanted = {
        GUI: (["qt6-qpa-plugins", "libqt6widgets6", "libqt6gui6", "libqt6core6", "libmnl0", "libc6"], ["qt6-wayland"],
              [CLI]),
        # net-snmp's library only for the SNMP module, which is loaded when an agent is named;
        # SQLite and libsystemd (the journal) for the watch program.
        CLI: (["libc6", "libmnl0", "libsqlite3-0", "libsystemd0"], ["ieee-data", "libsnmp40"], []),
    }
    for package, deb in sorted(debs.items()):
        field = lambda name: deb_package.field(deb, name)  # noqa: E731
        check(os.path.basename(deb) == f"{package}_{version}_{arch}.deb", f"package file name {deb}")
        for name, value in [("Package", package), ("Version", version), ("Architecture", arch),
                            ("Source", GUI), ("Section", "net")]:
            check(field(name) == value, f"{package}: {name}: {field(name)!r}, not {value!r}")
        depends = deb_package.relation_names(field("Depends"))
        needed, recommended, suggested = wanted[package]
        if package == CLI:
            # The command-line tools link the C++ runtime in: libc and libmnl are all they load, and
            # the watch SQLite and libsystemd.
            check(sorted(depends) == sorted(needed), f"{package}: Depends: {field('Depends')}")
        for name in needed:
            check(name in depends, f"{package}: Depends lacks {name}: {field('Depends')}")
        check(sorted(deb_package.relation_names(field("Recommends"))) == recommended,
              f"{package}: Recommends: {field('Recommends')}")
        check(sorted(deb_package.relation_names(field("Suggests"))) == suggested,
              f"{package}: Suggests: {field('Suggests')}")
        synopsis = field("Description").splitlines()[0]
        print(f"fields of {package}: Depends: {field('Depends')}; Recommends: {field('Recommends')}; "
              f"Description: {synopsis}")




def expected_files(package, multiarch):
    if package == GUI:
        files = {f"usr/bin/{p}" for p in PROGRAMS} | {f"usr/share/man/man1/{p}.1.gz" for p in PROGRAMS}
        files.add(f"usr/lib/{multiarch}/quistral-nembrin/iphlpapi.so")
        for p in PROGRAMS:
            files.add(f"usr/share/applications/{p}.desktop")
            files.add(f"usr/share/metainfo/org.example.{p}.metainfo.xml")
            files.add(f"usr/share/icons/hicolor/scalable/apps/{p}.svg")
            files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/{p}.png" for n in ICON_SIZES}
    else:
        files = {f"usr/bin/{t}" for t in CLI_TOOLS} | {f"usr/share/man/man1/{t}.1.gz" for t in CLI_TOOLS}
        files |= {c.format(tool) for c in COMPLETIONS for tool in CLI_TOOLS}
        files.add(IEEE_DATA_HOOK)
        files.add(f"usr/lib/{multiarch}/quistral-nembrin/snmp.so")
        files.add(f"usr/lib/{multiarch}/quistral-nembrin/quistral-cli-watch")
        files |= {"usr/lib/systemd/system/quistral-nembrin-watch.service", "usr/lib/sysusers.d/quistral-nembrin-cli.conf",
                  "usr/lib/tmpfiles.d/quistral-nembrin-cli.conf"}
    files |= {f"usr/share/doc/{package}/copyright", f"usr/share/doc/{package}/changelog.gz"}
    return files


def tree_files(root):
    found = set()
    for directory, _, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(directory, n), root))
    return found


def check_files(package, root, multiarch, source_dir, version):
    found = tree_files(root)
    want = expected_files(package, multiarch)
    for missing in sorted(want - found):
        fail(f"not in {package}: {missing}")
    for extra in sorted(found - want):
        fail(f"unexpected in {package}: {extra}")

    if package == GUI:
        for p in PROGRAMS:
            for n in ICON_SIZES:
                icon = os.path.join(root, f"usr/share/icons/hicolor/{n}x{n}/apps/{p}.png")
                if os.path.exists(icon):
                    check(png_size(icon) == (n, n), f"{p} {n}x{n} icon is {png_size(icon)}")

    # Every ELF file is stripped of its symbols and debug information.
    for rel in sorted(found):
        path = os.path.join(root, rel)
        kind = run(["file", "-b", path]).stdout
        if kind.startswith("ELF"):
            check(", stripped" in kind, f"{rel} is not stripped: {kind.strip()}")

    copyright_file = os.path.join(root, f"usr/share/doc/{package}/copyright")
    if os.path.exists(copyright_file):
        check_copyright(open(copyright_file).read(), open(os.path.join(source_dir, "LICENSE")).read())
    changelog = os.path.join(root, f"usr/share/doc/{package}/changelog.gz")
    if os.path.exists(changelog):
        head = gzip.open(changelog, "rt").readline()
        check(head.startswith(f"quistral-nembrin ({version}) "), f"{package}: changelog starts with {head!r}")
    return found


def check_manual_paths(roots):
    """The manual pages name the paths of the packages, whatever prefix the build was configured
    with: every file they name under /usr/lib or /usr/share/applications is in one of the packages."""
    held = set().union(*(tree_files(root) for root in roots.values()))
    named = 0
    for package, root in sorted(roots.items()):
        for page in sorted(f for f in tree_files(root) if f.startswith("usr/share/man/")):
            # roff's escapes: \& after a full stop, \- for a hyphen.
            text = gzip.open(os.path.join(root, page), "rt").read().replace("\\&", "").replace("\\-", "-")
            marks = re.findall(r"@[A-Z_]+@", text)
            check(not marks, f"{page} holds unfilled names: {marks}")
            for path in re.findall(r"/usr(?:/[A-Za-z0-9_.+-]+)+", text):
                if path.startswith(("/usr/lib/", "/usr/share/applications/")):
                    named += 1
                    check(path[1:] in held, f"{page} names {path}, which neither package holds")
            check("/usr/local/" not in text, f"{page} names a path under /usr/local")
    check(named >= len(PROGRAMS) * 2, f"the manual pages name only {named} installed files")


def check_control(debs, work):
    """The dialog package has no maintainer scripts; the command-line one follows the registry
    folder with a trigger; neither calls ldconfig, which a module outside the library path needs not."""
    members = {p: deb_package.control_files(deb, os.path.join(work, f"control-{p}")) for p, deb in debs.items()}
    check(sorted(members[GUI]) == ["control", "md5sums"], f"{GUI}: control members {sorted(members[GUI])}")
    check(sorted(members[CLI]) == ["control", "md5sums", "postinst", "postrm", "triggers"],
          f"{CLI}: control members {sorted(members[CLI])}")
    check(members[CLI].get("triggers", "").split("\n") == ["interest-noawait /usr/share/ieee-data", ""],
          f"{CLI}: triggers {members[CLI].get('triggers')!r}")
    for package, files in sorted(members.items()):
        for name, text in sorted(files.items()):
            check(name == "md5sums" or "ldconfig" not in text, f"{package}: {name} calls ldconfig")


def check_copyright(text, license_text):
    """The machine-readable copyright file carries the holder and the whole text of LICENSE."""
    paragraphs = text.split("\n\n")
    check(paragraphs[0].splitlines()[0] == COPYRIGHT_FORMAT, "copyright: no Format line first")
    files = [p for p in paragraphs if p.startswith("Files: *")]
    if not check(len(files) == 1, "copyright: no 'Files: *' paragraph"):
        return
    lines = files[0].splitlines()
    holder = [ln for ln in license_text.splitlines() if ln.startswith("Copyright (c) ")][0]
    check(f"Copyright: {holder[len('Copyright (c) '):]}" in lines, f"copyright: holder is not {holder!r}")
    at = lines.index("License: Expat") if "License: Expat" in lines else None
    if not check(at is not None, "copyright: no 'License: Expat'"):
        return
    body = [" " if ln == " ." else ln for ln in lines[at + 1:]]
    check(all(ln.startswith(" ") for ln in body), "copyright: licence text not indented")
    got = "\n".join(ln[1:] for ln in body)
    want = license_text.split(holder, 1)[1].strip("\n")
    check(got == want, "copyright: licence text differs from LICENSE")


def check_lintian(debs, work):
    # Lintian leaves folders (mldbm-elf-*) in its temporary folder: give it one inside ours.
    scratch = os.path.join(work, "lintian-tmp")
    os.makedirs(scratch)
    p = run(["lintian", "--pedantic", "--display-info", "--display-experimental", *sorted(debs.values())],
            env={**os.environ, "TMPDIR": scratch})
    tags = [ln for ln in p.stdout.splitlines() if ln[:2] in ("E:", "W:", "I:", "P:", "X:", "O:")]
    bad = [t for t in tags if t[:2] in ("E:", "W:")]
    for t in bad:
        fail(f"lintian: {t}")
    check(p.returncode == 0 or bad, f"lintian failed ({p.returncode}): {p.stderr.strip()}")
    others = sorted({t.split(": ", 2)[2].split(" ")[0] for t in tags if t not in bad})
    print(f"lintian on {', '.join(sorted(debs))}: {len(bad)} errors and warnings; "
          f"other tags: {', '.join(others) or 'none'}")


def start_offscreen(path, work, name):
    """Starts a program offscreen under strace, which records the files it opens, while the dynamic
    loader records what it loads; the program loads the module through the descriptor it checked."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(QT_QPA_PLATFORM="offscreen", LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(work, f"ld-{name}"))
    err = open(os.path.join(work, f"{name}.stderr"), "w+")
    opens = os.path.join(work, f"{name}.openat")
    proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=openat", "-e", "signal=none", "-o", opens, path],
                            env=env, stdout=subprocess.DEVNULL, stderr=err, cwd=work)
    return proc, opens, err


def stop(proc):
    """Ends the traced program; strace ends with it."""
    if proc.poll() is None:
        with open(f"/proc/{proc.pid}/task/{proc.pid}/children") as f:
            for pid in f.read().split():
                os.kill(int(pid), signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.1)


def loaded(work, name, opens, module):
    """The program opened the module at its path and the loader loaded that descriptor."""
    try:
        with open(opens) as f:
            fds = re.findall(r'openat\(AT_FDCWD, "' + re.escape(module) + r'", [^)]*\) = (\d+)', f.read())
        logs = "".join(open(p).read() for p in glob.glob(os.path.join(work, f"ld-{name}.*")))
    except OSError:
        return False
    return any(f"file=/proc/self/fd/{fd} [0];  dynamically loaded" in logs for fd in fds)


def check_programs(root, multiarch, work):
    """Both programs start offscreen from the installed tree; Nembrin loads the module beside it."""
    module = os.path.join(root, f"usr/lib/{multiarch}/quistral-nembrin/iphlpapi.so")
    for name in PROGRAMS:
        proc, opens, err = start_offscreen(os.path.join(root, "usr/bin", name), work, name)
        try:
            # Nembrin lists the adapters as it starts; Quistral loads the module only for a Find,
            # so for Quistral a few seconds of running is what there is to see offscreen.
            if name == "nembrin":
                wait_for(lambda: proc.poll() is not None or loaded(work, name, opens, module), 15)
            else:
                wait_for(lambda: proc.poll() is not None, 3)
            running = proc.poll() is None
            err.seek(0)
            check(running, f"{name} from the package ended with {proc.returncode}: {err.read().strip()}")
            if name == "nembrin" and check(loaded(work, name, opens, module), f"nembrin did not load {module}"):
                print(f"ok: nembrin loaded {os.path.relpath(module, root)} from the package")
            if running:
                print(f"ok: {name} runs offscreen from the package")
        finally:
            stop(proc)
            err.close()


def no_display_env():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}


def check_command_lines(root, version):
    """The programs' own command line, answered from the installed tree before any display is needed."""
    titles = {"quistral": "Quistral", "nembrin": "Nembrin"}
    for name in PROGRAMS:
        path = os.path.join(root, "usr/bin", name)
        cases = [  # arguments, exit status, what standard output starts with, what standard error holds
            (["--version"], 0, f"{titles[name]} {version}", ""),
            (["--help"], 0, f"Usage: {name} ", ""),
            (["--no-such-option"], 2, "", "--no-such-option"),
            ([], 1, "", "cannot open a display"),
        ]
        for args, status, out, err in cases:
            p = subprocess.run([path, *args], env=no_display_env(), capture_output=True, text=True, timeout=30)
            what = f"{name} {' '.join(args) or '(no display)'}"
            check(p.returncode == status, f"{what}: status {p.returncode}, not {status}: {p.stderr.strip()}")
            check(p.stdout.startswith(out), f"{what}: standard output {p.stdout[:60]!r}")
            check(err in p.stderr, f"{what}: standard error {p.stderr.strip()!r} lacks {err!r}")


def check_manual_options(root, binaries):
    """Every option that a program's --help names is described in its manual page."""
    for name in binaries:
        p = subprocess.run([os.path.join(root, "usr/bin", name), "--help"], env=no_display_env(),
                           capture_output=True, text=True, timeout=30)
        options = sorted({w.strip(",.[]|()") for w in p.stdout.split() if w.startswith("-") and len(w) > 1})
        options = [o.split("=")[0] for o in options if o.lstrip("-")]
        page = os.path.join(root, f"usr/share/man/man1/{name}.1.gz")
        if not check(options, f"{name} --help names no options") or not os.path.exists(page):
            continue
        # groff escapes the hyphens of options as \-; the page source shows them either way.
        text = gzip.open(page, "rt").read().replace("\\-", "-")
        for option in options:
            check(f"\\fB{option}\\fR" in text, f"{name}.1 does not describe {option}")
        print(f"ok: {name}.1 describes {', '.join(options)}")


def install(sandbox, package, deb):
    """Installs deb into the sandbox; True when dpkg says it is installed."""
    status, said = sandbox.dpkg("-i", deb)
    ok = check(status == 0, f"dpkg -i {os.path.basename(deb)} failed ({status}): {said.strip()}")
    return check(ok and sandbox.state(package) == "installed", f"{package}: {sandbox.state(package)} after dpkg -i")


def check_left_after(sandbox, package, action, allowed):
    """dpkg -r or --purge takes every file of the package away; allowed is what may stay."""
    status, said = sandbox.dpkg(action, package)
    check(status == 0, f"dpkg {action} {package} failed ({status}): {said.strip()}")
    left = sorted(f for f in sandbox.files() if not any(f == a or f.startswith(a + "/") for a in allowed))
    check(not left, f"{package}: dpkg {action} left {left}")
    return said


def snapshot(folder):
    """Each file under folder with its bytes, or None when the folder is not there."""
    if not os.path.isdir(folder):
        return None
    return {os.path.relpath(os.path.join(d, n), folder): open(os.path.join(d, n), "rb").read()
            for d, _, names in os.walk(folder) for n in names}


def check_gui_install(debs, files, multiarch, version, work):
    """The dialog package installs beside its Qt and libmnl, its programs run from the install, the
    command-line package installs beside it (no file is in both), and both are removed and purged
    without a trace."""
    failed = len(failures)
    deb = debs[GUI]
    # With what the command-line package needs too, since it is installed beside.
    relations = [deb_package.field(d, name) for d in (deb, debs[CLI]) for name in ("Depends", "Pre-Depends")]
    sandbox = dpkg_sandbox.Sandbox(os.path.join(work, "gui-sandbox"), relations)
    # The closure of the dialog package does reach Qt: the command-line package's lack of it means something.
    check(any(dpkg_sandbox.is_qt(p) for p in sandbox.packages), f"{GUI}: no Qt in its closure {sandbox.packages}")
    if not install(sandbox, GUI, deb):
        return
    check(sandbox.files() == files[GUI], f"{GUI}: installed {sorted(sandbox.files() ^ files[GUI])} apart from the package")
    root = sandbox.root
    check_command_lines(root, version)
    check_manual_options(root, PROGRAMS)
    check_programs(root, multiarch, work)
    if install(sandbox, CLI, debs[CLI]):
        check_left_after(sandbox, CLI, "--purge", sorted(files[GUI]))
    check_left_after(sandbox, GUI, "-r", [])
    check_left_after(sandbox, GUI, "--purge", [])
    check(sandbox.state(GUI) == "not-installed", f"{GUI}: {sandbox.state(GUI)} after dpkg --purge")
    if len(failures) == failed:
        print(f"ok: {GUI} installed beside the {len(sandbox.packages)} packages of its closure, ran, "
              f"took {CLI} beside it, was removed and purged")


def check_cli_install(deb, files, version, work):
    """The command-line package installs where nothing of Qt is; its trigger builds the vendor index
    into its cache, readable by all, when a package brings registry files, and takes it away when
    they go; remove keeps the index and purge takes it."""
    failed = len(failures)
    relations = [deb_package.field(deb, "Depends"), deb_package.field(deb, "Pre-Depends")]
    sandbox = dpkg_sandbox.Sandbox(os.path.join(work, "cli-sandbox"), relations)
    qt = [p for p in sandbox.packages if dpkg_sandbox.is_qt(p)]
    check(not qt, f"{CLI}: Qt in its dependency closure: {qt}")
    print(f"{CLI}: dependency closure {', '.join(sandbox.packages)}")
    if not install(sandbox, CLI, deb):
        return
    check(sandbox.files() == files, f"{CLI}: installed {sorted(sandbox.files() ^ files)} apart from the package")
    for tool in CLI_TOOLS:
        p = run([sandbox.path(f"usr/bin/{tool}"), "--version"], timeout=30)
        check(p.returncode == 0 and p.stdout.strip() == f"{tool} {version}",
              f"installed {tool} --version: {p.returncode} {p.stdout.strip()!r} {p.stderr.strip()!r}")
    check_manual_options(sandbox.root, CLI_TOOLS)

    cache = sandbox.path(VENDOR_CACHE)
    check(snapshot(cache) is None, f"{CLI}: an index of no registry in /{VENDOR_CACHE}")
    registry = registry_fixture.package(work, "qn-test-registry", "Trigger Test Vendor, Inc.", "ACDE48")
    registry_files = {f"usr/share/ieee-data/{n}" for n in registry_fixture.FILES}
    indexes = []
    for step, action in [("registry installed", ["-i", registry]), ("registry removed", ["--purge", "qn-test-registry"]),
                         ("registry back", ["-i", registry])]:
        status, said = sandbox.dpkg(*action)
        check(status == 0, f"{step}: dpkg {action[0]} failed ({status}): {said.strip()}")
        check(f"Processing triggers for {CLI} ({version})" in said, f"{step}: {CLI} not triggered: {said.strip()}")
        index = snapshot(cache)
        if step == "registry removed":
            check(index is None, f"{step}: /{VENDOR_CACHE} holds {sorted(index or {})}")
            continue
        if not check(index, f"{step}: no vendor index in /{VENDOR_CACHE}: {said.strip()}"):
            continue
        check(b"Trigger Test Vendor, Inc." in b"".join(index.values()), f"{step}: the index lacks the registry's vendor")
        modes = {name: os.stat(os.path.join(cache, name)).st_mode & 0o777 for name in index}
        check(os.stat(cache).st_mode & 0o777 == 0o755, f"{step}: /{VENDOR_CACHE} has mode {os.stat(cache).st_mode & 0o777:o}")
        check(all(m & 0o444 == 0o444 and not m & 0o022 for m in modes.values()), f"{step}: index modes {modes}")
        indexes.append(index)
    print(f"{CLI}: vendor index built by the trigger: {', '.join(sorted(indexes[0])) if indexes else 'none'}")

    check_left_after(sandbox, CLI, "-r", [VENDOR_CACHE, *registry_files])
    check(snapshot(cache) is not None, f"{CLI}: dpkg -r took /{VENDOR_CACHE}")
    check(sandbox.state(CLI) == "config-files", f"{CLI}: {sandbox.state(CLI)} after dpkg -r")
    check_left_after(sandbox, CLI, "--purge", registry_files)
    check(sandbox.state(CLI) == "not-installed", f"{CLI}: {sandbox.state(CLI)} after dpkg --purge")
    if len(failures) == failed:
        print(f"ok: {CLI} installed without Qt, indexed registry files as they came and went, "
              "was removed, and purged with its index")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()

    for tool in ["cpack", "dpkg", "dpkg-deb", "dpkg-query", "dpkg-shlibdeps", "dpkg-architecture", "lintian", "file",
                 "strace"]:
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (scripts/setup installs it)")
            return 1
    version = deb_package.cache_value(args.build_dir, "CMAKE_PROJECT_VERSION")
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
    work = tempfile.mkdtemp(prefix="qn-package-")
    try:
        debs = deb_package.build(args.build_dir, os.path.join(work, "out"))
        check_fields(debs, version, arch)
        check_control(debs, work)
        check_lintian(debs, work)
        roots, files = {}, {}
        for package, deb in sorted(debs.items()):
            roots[package] = deb_package.unpack(deb, os.path.join(work, f"unpacked-{package}"))
            files[package] = check_files(package, roots[package], multiarch, args.source_dir, version)
        check_manual_paths(roots)
        check_gui_install(debs, files, multiarch, version, work)
        check_cli_install(debs[CLI], files[CLI], version, work)
    except RuntimeError as e:
        fail(str(e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
