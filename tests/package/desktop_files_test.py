#!/usr/bin/env python3
"""Validates the desktop entries (desktop-file-validate) or the AppStream metainfo (appstreamcli)
of both programs, and checks what each must say beyond what the validators check."""

import argparse
import configparser
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

PROGRAMS = ["quistral", "nembrin"]
KEYWORDS = ["MAC", "ARP", "neighbour", "network card", "hardware address"]

failures = []


def check(condition, message):
    if not condition:
        print(f"FAIL: {message}", flush=True)
        failures.append(message)
    return condition


def validate(cmd, what):
    if shutil.which(cmd[0]) is None:
        return check(False, f"{cmd[0]} is missing (scripts/setup installs it)")
    p = subprocess.run(cmd, capture_output=True, text=True)
    print(f"{' '.join(os.path.basename(c) for c in cmd)}: {p.returncode}\n{p.stdout}{p.stderr}".rstrip())
    return check(p.returncode == 0, f"{what} does not validate")


def entries(src):
    for program in PROGRAMS:
        path = os.path.join(src, "res/desktop", f"{program}.desktop")
        validate(["desktop-file-validate", path], f"{program}.desktop")
        parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None)
        parser.optionxform = str
        parser.read(path)
        entry = parser["Desktop Entry"]
        check(entry.get("Categories") == "Network;Utility;", f"{program}: Categories={entry.get('Categories')}")
        keywords = entry.get("Keywords", "").split(";")
        for k in KEYWORDS:
            check(k in keywords, f"{program}: Keywords lack {k!r}")
        check(entry.get("Exec") == program, f"{program}: Exec={entry.get('Exec')}")
        check(entry.get("Icon") == program, f"{program}: Icon={entry.get('Icon')}")
        check(os.path.exists(os.path.join(src, "res/icons", f"{program}.svg")), f"{program}: no icon drawing")


def metainfo(src, version):
    for program in PROGRAMS:
        path = os.path.join(src, "res/desktop", f"org.example.{program}.metainfo.xml")
        validate(["appstreamcli", "validate", "--no-net", "--pedantic", path], os.path.basename(path))
        root = ET.parse(path).getroot()
        text = lambda tag: (root.findtext(tag) or "").strip()  # noqa: E731
        check(text("metadata_license") and text("project_license") == "MIT",
              f"{program}: licences {text('metadata_license')!r}, {text('project_license')!r}")
        check(text("summary") and root.find("description") is not None, f"{program}: no summary or description")
        launchable = root.find("launchable[@type='desktop-id']")
        check(launchable is not None and launchable.text == f"{program}.desktop",
              f"{program}: launchable is not {program}.desktop")
        check(root.find("content_rating") is not None, f"{program}: no content rating")
        releases = [r.get("version") for r in root.iter("release")]
        check(releases[:1] == [version], f"{program}: newest release {releases[:1]}, the build is {version}")
        images = [i.text.strip() for i in root.iter("image")]
        check(images, f"{program}: no screenshot")
        for url in images:
            # The screenshot is the one kept beside the README, under the same path.
            rel = url.split("/", 3)[3] if url.count("/") >= 3 else ""
            check(os.path.exists(os.path.join(src, rel)), f"{program}: screenshot {url} is not {rel} in the tree")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["entries", "metainfo"])
    parser.add_argument("source_dir")
    parser.add_argument("version")
    args = parser.parse_args()
    if args.what == "entries":
        entries(args.source_dir)
    else:
        metainfo(args.source_dir, args.version)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
