#!/usr/bin/env python3
"""Makes the Windows zip and installer with CPack, checks the zip's files, then runs the installer
silently under Wine into a folder of the test's own, checks the programs and Start-menu entries,
and uninstalls again."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

failures = []


def check(condition, message):
    if not condition:
        print(f"FAIL: {message}", flush=True)
        failures.append(message)
    return condition


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_menu_links(prefix):
    found = set()
    for root, _dirs, files in os.walk(os.path.join(prefix, "drive_c")):
        if "Start Menu" in root:
            found.update(f for f in files if f.endswith(".lnk"))
    return found


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build-dir", "--cpack", "--wine-run", "--prefix", "--name"):
        parser.add_argument(option, required=True)
    parser.add_argument("--programs", default="")
    args = parser.parse_args()
    programs = args.programs.split(";") if args.programs else []

    work = tempfile.mkdtemp(prefix="qn-windows-package-")
    try:
        out = os.path.join(work, "packages")
        config = os.path.join(args.build_dir, "CPackConfig.cmake")
        subprocess.run([args.cpack, "--config", config, "-G", "ZIP;NSIS", "-B", out],
                       check=True, stdout=subprocess.DEVNULL)

        archive = os.path.join(out, args.name + ".zip")
        if check(os.path.exists(archive), f"no {args.name}.zip"):
            with zipfile.ZipFile(archive) as z:
                names = set(n for n in z.namelist() if not n.endswith("/"))
            expected = {f"{args.name}/{f}" for f in ["README.md", "LICENSE"] + programs}
            check(names == expected, f"the zip holds {sorted(names)}, not {sorted(expected)}")

        installer = os.path.join(out, args.name + ".exe")
        if not check(os.path.exists(installer), f"no {args.name}.exe installer"):
            return 1
        target = os.path.join(work, "installed")
        links_before = start_menu_links(args.prefix)
        subprocess.run([args.wine_run, args.prefix, installer, "/S", "/D=" + windows_path(target)], check=True)
        for f in ["README.md", "LICENSE", "Uninstall.exe"] + programs:
            check(os.path.isfile(os.path.join(target, f)), f"the installer put no {f} in place")
        links = start_menu_links(args.prefix) - links_before
        wanted = {"Uninstall.lnk"} | {p.replace(".exe", ".lnk").capitalize() for p in programs}
        check(wanted <= links, f"Start-menu entries {sorted(links)} lack some of {sorted(wanted)}")

        # In place (_?=): the uninstaller otherwise copies itself away and returns at once.
        subprocess.run([args.wine_run, args.prefix, os.path.join(target, "Uninstall.exe"), "/S",
                        "_?=" + windows_path(target)], check=True)
        for f in ["README.md", "LICENSE"] + programs:
            check(not os.path.exists(os.path.join(target, f)), f"the uninstaller left {f}")
        check(start_menu_links(args.prefix) == links_before, "the uninstaller left Start-menu entries")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        return 1
    print(f"PASS: {args.name}.zip and the installer" + (f" with {', '.join(programs)}" if programs else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
