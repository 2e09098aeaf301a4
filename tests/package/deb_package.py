"""Builds the Debian packages of a build tree with CPack into a folder of the caller's, and reads them."""

import glob
import os
import subprocess

GUI = "quistral-nembrin"
CLI = "quistral-nembrin-cli"
PACKAGES = (GUI, CLI)


def cache_value(build_dir, key, default=None):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            name, _, value = line.partition("=")
            if name.split(":", 1)[0] == key:
                return value.strip()
    return default


def build(build_dir, out_dir):
    """Runs CPack on the built tree; returns the path of each package it made, by package name."""
    p = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                        "-B", out_dir], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"cpack failed ({p.returncode}):\n{p.stdout}{p.stderr}")
    debs = {field(deb, "Package"): deb for deb in glob.glob(os.path.join(out_dir, "*.deb"))}
    if sorted(debs) != sorted(PACKAGES):
        raise RuntimeError(f"cpack made {sorted(debs)}, not {list(PACKAGES)}\n{p.stdout}")
    return debs


def field(deb, name):
    p = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"dpkg-deb -f {deb} failed: {p.stderr}")
    return p.stdout.strip()


def relation_names(value):
    """The package names of a relation field, each alternative's, without versions or architectures."""
    names = []
    for group in value.split(","):
        for alternative in group.split("|"):
            name = alternative.split("(")[0].strip().split(":")[0]
            if name:
                names.append(name)
    return names


def unpack(deb, root):
    """Unpacks the package's files under root, as dpkg would under /."""
    p = subprocess.run(["dpkg-deb", "-x", deb, root], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"dpkg-deb -x failed: {p.stderr}")
    return root


def control_files(deb, folder):
    """The package's control members (maintainer scripts, triggers, ...) by name, with their text."""
    p = subprocess.run(["dpkg-deb", "-e", deb, folder], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"dpkg-deb -e failed: {p.stderr}")
    members = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), errors="replace") as f:
            members[name] = f.read()
    return members
