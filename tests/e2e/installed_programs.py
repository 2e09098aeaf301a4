#!/usr/bin/env python3
"""The installed programs find their IP Helper module in the install tree, and say "Unable to link
to module" once that file is cut short (an interrupted install) and once it is gone. The tree is made
by `cmake --install`, or with --from-package by unpacking the Debian package built from the same build."""

import argparse
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package"))
import deb_package  # noqa: E402
import harness as h  # noqa: E402
from quistral_driver import Lan, Quistral  # noqa: E402

NEIGHBOURS = [("198.51.100.20", "02:42:ac:11:00:09", "permanent")]
HOSTS = ["127.0.0.1 localhost", "198.51.100.20 installed-peer.example"]


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xclip", "xwininfo", "xdpyinfo", "cmake"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral in the build tree")
        work = h.scratch_dir(stack, "install")
        if args.from_package:
            h.require_root(["cpack", "dpkg-deb", "dpkg-shlibdeps"])
            try:
                deb = deb_package.build(args.build_dir, os.path.join(work, "out"))[deb_package.GUI]
                prefix = os.path.join(deb_package.unpack(deb, os.path.join(work, "root")), "usr")
            except RuntimeError as e:
                raise h.Failure(str(e))
            h.log(f"unpacked {os.path.basename(deb)}")
        else:
            prefix = os.path.join(work, "prefix")
            p = subprocess.run(["cmake", "--install", args.build_dir, "--prefix", prefix],
                               capture_output=True, text=True)
            h.check(p.returncode == 0, f"cmake --install failed: {p.stdout}{p.stderr}")
        installed = os.path.join(prefix, "bin", "quistral")
        h.require_file(installed, "installed quistral")
        installed_nembrin = os.path.join(prefix, "bin", "nembrin")
        h.require_file(installed_nembrin, "installed nembrin")
        module_dir = os.path.join(prefix, paths["libdir"], "quistral-nembrin")
        modules = sorted(os.listdir(module_dir)) if os.path.isdir(module_dir) else []
        h.check(modules, f"no IP Helper module installed under {module_dir}")
        h.log(f"installed modules: {modules}")

        display = h.Display(stack)
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "in", [(a, m, s) for a, m, s in NEIGHBOURS], HOSTS)
        # The lan link carries 192.0.2.1/24; give the second documentation range a route too.
        lan.client.ip("addr", "add", "198.51.100.1/24", "dev", "lan0")

        with h.contextlib.ExitStack() as case:
            try:
                q = Quistral(case, display, lan, installed, work, a11y)
                q.find_by_ip("198.51.100.20")
                h.check_equal(q.outcome(("", "", ""))[0], "results", "installed, module present: outcome")
                got = q.copy_results()
                h.check_equal(got, (h.mac_text(NEIGHBOURS[0][1]), "installed-peer.example", "198.51.100.20"),
                              "installed, module present: (MAC, host, IP)")
                q.close("installed, module present")
                h.log(f"ok: installed quistral found {got}")
            except h.Failure as e:
                failures.append(str(e))

        lan_links = [mac for _, _, mac in sorted(lan.client.links()) if mac]
        nembrin_run(stack, display, lan, installed_nembrin, work, a11y, failures,
                    "installed nembrin, module present", [h.mac_text(m) for m in lan_links], None)

        for damage in ("cut short", "removed"):
            for m in modules:
                path = os.path.join(module_dir, m)
                if damage == "removed":
                    os.remove(path)
                else:
                    os.truncate(path, inside_code(path))
            label = f"installed, module {damage}"
            nembrin_run(stack, display, lan, installed_nembrin, work, a11y, failures,
                        f"installed nembrin, module {damage}", [], "Unable to link to module")
            quistral_unlinked(display, lan, installed, work, a11y, failures, label)
    return run


def inside_code(path):
    """An offset one page into the module's executable segment: cut there, the file ends inside
    pages that the loader maps (a 64-bit little-endian ELF object)."""
    with open(path, "rb") as f:
        data = f.read()
    h.check(data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1, f"{path} is not a 64-bit LSB ELF file")
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    for i in range(phnum):
        p_type, p_flags, p_offset, _, _, p_filesz = struct.unpack_from("<IIQQQQ", data, phoff + i * phentsize)
        if p_type == 1 and p_flags & 1 and p_filesz > 2 * 4096:
            return p_offset + 4096
    raise h.Failure(f"{path} has no executable segment of several pages")


def quistral_unlinked(display, lan, installed, work, a11y, failures, label):
    """A Find says that the module cannot be linked, then still ends with the host's name and address."""
    with h.contextlib.ExitStack() as case:
        try:
            q = Quistral(case, display, lan, installed, work, a11y)
            q.find_by_ip("198.51.100.20")
            outcome = q.outcome(("", "", ""))
            h.check_equal(outcome[0], "box", f"{label}: a message box")
            h.check_equal(outcome[2], ["Unable to link to module"], f"{label}: message")
            q.close_box(outcome[1])
            h.check_equal(q.outcome(("", "", ""))[0], "results", f"{label}: the Find still ends")
            got = q.copy_results(by="click")
            h.check_equal(got, ("", "installed-peer.example", "198.51.100.20"), f"{label}: (MAC, host, IP)")
            q.close(label)
            h.log(f"ok: {label}: box shown, results {got}")
        except h.Failure as e:
            failures.append(str(e))


def nembrin_run(stack, display, lan, path, work, a11y, failures, label, lines, box_text):
    with h.contextlib.ExitStack() as case:
        try:
            program = h.Program(case, display, lan.client, path, work, extra_env=a11y.program_env)
            if box_text:
                box = program.window("nembrin", 15)
                boxes = [n for n in h.walk(a11y.tree(program.pid))
                         if n["role"] in ("alert", "alert message") and n["name"] == "nembrin"]
                h.check_equal(len(boxes), 1, f"{label}: accessible message boxes")
                texts = [n["name"] for n in h.find_nodes(boxes[0], role="label") if n["name"]]
                h.check_equal(texts, [box_text], f"{label}: message box texts")
                display.keys(box, "Return")
            window = program.window("Nembrin", 15)
            lists = h.find_nodes(a11y.tree(program.pid), role="list")
            h.check(len(lists) == 1, f"{label}: expected one list")
            shown = [n["name"] for n in lists[0]["children"] if n["role"] == "list item"]
            h.check_equal(shown, lines, f"{label}: lines of the list")
            display.keys(window, "Escape")
            h.check_equal(program.wait_exit(10), 0, f"{label}: exit status after Escape")
            h.log(f"ok: {label}: {shown}")
        except h.Failure as e:
            failures.append(str(e))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--from-package", action="store_true")
    h.main(body(parser.parse_args()))
