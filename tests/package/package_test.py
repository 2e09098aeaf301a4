#!/usr/bin/env python3
"""Builds the Debian package, checks its fields, files and lintian's verdict, and runs the programs
from the unpacked package with Qt's offscreen platform."""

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

PROGRAMS = ["quistral", "nembrin"]
CLI_TOOLS = ["quistral-cli", "nembrin-cli"]
ICON_SIZES = [16, 32, 48, 64, 128, 256]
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


def check_fields(deb, version, arch):
    field = lambda name: run(["dpkg-deb", "-f", deb, name]).stdout.strip()  # noqa: E731
    check(os.path.basename(deb) == f"quistral-nembrin_{version}_{arch}.deb", f"package file name {deb}")
    check(field("Package") == "quistral-nembrin", f"Package: {field('Package')}")
    check(field("Version") == version, f"Version: {field('Version')}")
    check(field("Architecture") == arch, f"Architecture: {field('Architecture')}")
    depends = [d.split("(")[0].strip() for d in field("Depends").split(",")]
    # Found by shlibdeps from what the programs link, and the platform plugins that nothing links.
    for needed in ["qt6-qpa-plugins", "libqt6widgets6", "libqt6gui6", "libqt6core6", "libmnl0", "libc6"]:
        check(needed in depends, f"Depends lacks {needed}: {field('Depends')}")
    recommends = [r.strip() for r in field("Recommends").split(",")]
    check(sorted(recommends) == ["ieee-data", "qt6-wayland"], f"Recommends: {field('Recommends')}")
    print(f"fields: Depends: {field('Depends')}; Recommends: {field('Recommends')}")


def expected_files(root, multiarch, binaries):
    files = {f"usr/bin/{b}" for b in binaries}
    files |= {f"usr/share/man/man1/{b}.1.gz" for b in binaries}
    files.add(f"usr/lib/{multiarch}/quistral-nembrin/iphlpapi.so")
    files |= {"usr/share/doc/quistral-nembrin/copyright", "usr/share/doc/quistral-nembrin/changelog.gz"}
    for p in PROGRAMS:
        files.add(f"usr/share/applications/{p}.desktop")
        files.add(f"usr/share/metainfo/org.example.{p}.metainfo.xml")
        files.add(f"usr/share/icons/hicolor/scalable/apps/{p}.svg")
        files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/{p}.png" for n in ICON_SIZES}
    return files


def check_files(root, multiarch, source_dir, version):
    found = set()
    for directory, _, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(directory, n), root))
    binaries = sorted(os.listdir(os.path.join(root, "usr/bin"))) if os.path.isdir(os.path.join(root, "usr/bin")) else []
    for b in PROGRAMS:
        check(b in binaries, f"usr/bin/{b} missing")
    want = expected_files(root, multiarch, binaries)
    for missing in sorted(want - found):
        fail(f"not in the package: {missing}")
    for extra in sorted(found - want):
        fail(f"unexpected in the package: {extra}")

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

    copyright_file = os.path.join(root, "usr/share/doc/quistral-nembrin/copyright")
    if os.path.exists(copyright_file):
        check_copyright(open(copyright_file).read(), open(os.path.join(source_dir, "LICENSE")).read())
    changelog = os.path.join(root, "usr/share/doc/quistral-nembrin/changelog.gz")
    if os.path.exists(changelog):
        head = gzip.open(changelog, "rt").readline()
        check(head.startswith(f"quistral-nembrin ({version}) "), f"changelog starts with {head!r}")
    return binaries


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


def check_lintian(deb, work):
    # Lintian leaves folders (mldbm-elf-*) in its temporary folder: give it one inside ours.
    scratch = os.path.join(work, "lintian-tmp")
    os.makedirs(scratch)
    p = run(["lintian", "--pedantic", "--display-info", "--display-experimental", deb],
            env={**os.environ, "TMPDIR": scratch})
    tags = [ln for ln in p.stdout.splitlines() if ln[:2] in ("E:", "W:", "I:", "P:", "X:", "O:")]
    bad = [t for t in tags if t[:2] in ("E:", "W:")]
    for t in bad:
        fail(f"lintian: {t}")
    check(p.returncode == 0 or bad, f"lintian failed ({p.returncode}): {p.stderr.strip()}")
    others = sorted({t.split(": ", 2)[2].split(" ")[0] for t in tags if t not in bad})
    print(f"lintian: {len(bad)} errors and warnings; other tags: {', '.join(others) or 'none'}")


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
    """Both programs start offscreen from the unpacked tree; Nembrin loads the module beside it."""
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
    """The programs' own command line, answered from the unpacked tree before any display is needed."""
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()

    for tool in ["cpack", "dpkg-deb", "dpkg-shlibdeps", "dpkg-architecture", "lintian", "file", "strace"]:
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (scripts/setup installs it)")
            return 1
    version = deb_package.cache_value(args.build_dir, "CMAKE_PROJECT_VERSION")
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
    work = tempfile.mkdtemp(prefix="qn-package-")
    try:
        deb = deb_package.build(args.build_dir, os.path.join(work, "out"))
        check_fields(deb, version, arch)
        root = deb_package.unpack(deb, os.path.join(work, "root"))
        binaries = check_files(root, multiarch, args.source_dir, version)
        check_command_lines(root, version)
        check_manual_options(root, binaries)
        check_lintian(deb, work)
        check_programs(root, multiarch, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
