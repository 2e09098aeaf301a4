"""Registry files in the ieee-data format with one vendor, and a package that installs them where
ieee-data's own go: in /usr/share/ieee-data and, as ieee-data does, as links to them in
/var/lib/ieee-data, the folder update-ieee-data refreshes."""

import os
import subprocess

HEADER = "Registry,Assignment,Organization Name,Organization Address\n"
FILES = ["oui.csv", "mam.csv", "oui36.csv", "iab.csv"]


def write(folder, vendor, prefix):
    """The four registry files in folder, with vendor's 24-bit prefix (six hex digits) in the MA-L one."""
    os.makedirs(folder, exist_ok=True)
    for name in FILES:
        with open(os.path.join(folder, name), "w") as f:
            f.write(HEADER)
            if name == "oui.csv":
                f.write(f'MA-L,{prefix},"{vendor}","1 Test Road, Testville"\n')
    return folder


def package(work, name, vendor, prefix, links=False):
    """A package named name that puts the registry files in /usr/share/ieee-data, and with links
    the absolute links to them in /var/lib/ieee-data; returns its path."""
    tree = os.path.join(work, f"{name}-tree")
    write(os.path.join(tree, "usr/share/ieee-data"), vendor, prefix)
    if links:
        os.makedirs(os.path.join(tree, "var/lib/ieee-data"))
        for file in FILES:
            os.symlink(f"/usr/share/ieee-data/{file}", os.path.join(tree, "var/lib/ieee-data", file))
    os.makedirs(os.path.join(tree, "DEBIAN"))
    with open(os.path.join(tree, "DEBIAN/control"), "w") as f:
        f.write(f"Package: {name}\nVersion: 1\nArchitecture: all\nMaintainer: Package Test <test@example.org>\n"
                "Description: registry files of a test\n")
    deb = os.path.join(work, f"{name}.deb")
    p = subprocess.run(["dpkg-deb", "--root-owner-group", "-b", tree, deb], capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"dpkg-deb -b failed: {p.stderr}")
    return deb
