"""Builds the Debian package of a build tree with CPack into a folder of the caller's, and unpacks it."""

import glob
import os
import subprocess


def cache_value(build_dir, key, default=None):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            name, _, value = line.partition("=")
            if name.split(":", 1)[0] == key:
                return value.strip()
    return default


def build(build_dir, out_dir):
    """Runs CPack on the built tree; returns the path of the one .deb it made."""
    p = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                        "-B", out_dir], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"cpack failed ({p.returncode}):\n{p.stdout}{p.stderr}")
    debs = glob.glob(os.path.join(out_dir, "*.deb"))
    if len(debs) != 1:
        raise RuntimeError(f"cpack made {len(debs)} packages: {debs}\n{p.stdout}")
    return debs[0]


def unpack(deb, root):
    """Unpacks the package's files under root, as dpkg would under /."""
    p = subprocess.run(["dpkg-deb", "-x", deb, root], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"dpkg-deb -x failed: {p.stderr}")
    return root
