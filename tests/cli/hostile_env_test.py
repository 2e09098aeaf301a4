"""Both tools in hostile surroundings: closed and full standard streams, broken pipes, odd files.
Each row of ROWS is one environment with the status and message it must give; to add a case, add a
row. The tools run in a namespace of the test's own, where the answers are fixed: a veth pair with
known MACs and a permanent neighbour entry, so nothing is sent."""

import os
import re
import shlex
import signal
import subprocess
from dataclasses import dataclass, field
from typing import Callable, Optional

from cli_harness import Namespace, check, main, temp_dir

TOOLS = ("quistral-cli", "nembrin-cli")
# What each tool is asked when a row adds nothing else; both answer with status 0 here.
OPERANDS = {"quistral-cli": ["192.0.2.10"], "nembrin-cli": []}
# 00:00:5e:00:53:xx is kept for documentation: a registered, global, unicast block.
ANSWER = r"00:00:5e:00:53:0[1a]"

# Standard stream settings for a row's stdout and stderr.
CAPTURE = "capture"      # read by the test
CLOSED = "closed"        # no descriptor at all
FULL = "/dev/full"       # every write fails with ENOSPC
BROKEN_PIPE = "broken"   # a pipe whose reader is gone (stdout only)

KILLED_BY_SIGPIPE = -signal.SIGPIPE


@dataclass
class Row:
    name: str
    status: int                        # the exit status, or minus the signal that ends the tool
    message: Optional[str]             # regex that stderr must match; "" for nothing; None: not seen
    args: list = field(default_factory=lambda: ["--no-vendor"])  # "{dir}" is the row's own folder
    tools: tuple = TOOLS
    stdin: str = CAPTURE               # CAPTURE or CLOSED
    stdout: str = CAPTURE
    stderr: str = CAPTURE
    output: Optional[str] = None       # regex that captured stdout must match
    sigpipe_ignored: bool = False      # start the tool with SIGPIPE ignored, as some services do
    user: Optional[str] = None         # run as this user (setpriv), e.g. "nobody"
    # Called with the row's folder before the run; may return a function that is called with the
    # running process (to change a file under the tool's feet).
    prepare: Optional[Callable] = None


NO_DATA = ["--vendor-data", "{dir}/no-such-folder"]  # a warning on stderr, answers as usual
# Vendor data of the row's own, its index kept in the row's folder too.
VENDOR_DATA = ["--vendor-data", "{dir}/data", "--vendor-cache", "{dir}/cache"]
HEADER = "Registry,Assignment,Organization Name,Organization Address\n"


def vendor_data(make_oui):
    """A prepare step: registry files with oui.csv made by make_oui(path); returns its during()."""
    def prepare(folder):
        data = os.path.join(folder, "data")
        os.mkdir(data, 0o755)
        for name in ("mam.csv", "oui36.csv", "iab.csv"):
            with open(os.path.join(data, name), "w") as f:
                f.write(HEADER)
        return make_oui(os.path.join(data, "oui.csv"))
    return prepare


def fifo(path):
    os.mkfifo(path)


def folder_of(path):
    os.mkdir(path)


def dev_zero(path):
    os.symlink("/dev/zero", path)


def unreadable(path):
    with open(path, "w") as f:
        f.write(HEADER + "MA-L,00005E,Hidden,x\n")
    os.chmod(path, 0)


def sparse(path):
    with open(path, "wb") as f:
        f.truncate(1 << 30)


def shrinking(path):
    # A registry of a realistic size, cut to nothing while the tool reads it: whether the tool
    # read it before, during or after, it answers and never dies of a signal.
    with open(path, "w") as f:
        f.write(HEADER + "".join(f"MA-L,{i:06X},Maker {i} Inc,Street {i}\n" for i in range(0x10000, 0x10000 + 40000)))

    def during(_process):
        os.truncate(path, 0)
    return during


def refused(reason):
    return rf"^[a-z-]+: warning: incomplete vendor names from /\S+/data \(oui\.csv: {reason}\)\n$"

ROWS = [
    Row("ordinary run", 0, "", output=ANSWER),
    Row("closed stdin", 0, "", stdin=CLOSED, output=ANSWER),
    Row("closed stdout", 2, r"^[a-z-]+: cannot write the output: Bad file descriptor\n$", stdout=CLOSED),
    Row("closed stderr, nothing to say", 0, None, stderr=CLOSED, output=ANSWER),
    Row("closed stderr, a warning lost", 2, None, args=NO_DATA, stderr=CLOSED, output=ANSWER),
    Row("closed stderr, a HOST's message lost", 2, None, args=["--no-vendor", "%n"], tools=("quistral-cli",),
        stderr=CLOSED, output=ANSWER),
    Row("closed stdout and stderr", 2, None, stdout=CLOSED, stderr=CLOSED),
    Row("stdout on /dev/full", 2, r"^[a-z-]+: cannot write the output: No space left on device\n$", stdout=FULL),
    Row("--help on /dev/full", 2, r"^[a-z-]+: cannot write the output: No space left on device\n$",
        args=["--help"], stdout=FULL),
    Row("--version on /dev/full", 2, r"^[a-z-]+: cannot write the output: No space left on device\n$",
        args=["--version"], stdout=FULL),
    Row("--help on a closed stdout", 2, r"^[a-z-]+: cannot write the output: Bad file descriptor\n$",
        args=["--help"], stdout=CLOSED),
    # A pipeline's reader that leaves ends the writer by SIGPIPE, silently, as it does for any tool.
    Row("broken pipe", KILLED_BY_SIGPIPE, "", stdout=BROKEN_PIPE),
    Row("broken pipe, SIGPIPE ignored", 2, r"^[a-z-]+: cannot write the output: Broken pipe\n$",
        stdout=BROKEN_PIPE, sigpipe_ignored=True),
    # Vendor data that is no registry file: refused at once, never waited on or mapped.
    Row("vendor data: oui.csv a FIFO", 0, refused("not a regular file"), args=VENDOR_DATA,
        prepare=vendor_data(fifo), output=ANSWER),
    Row("vendor data: oui.csv a folder", 0, refused("not a regular file"), args=VENDOR_DATA,
        prepare=vendor_data(folder_of), output=ANSWER),
    Row("vendor data: oui.csv /dev/zero", 0, refused("not a regular file"), args=VENDOR_DATA,
        prepare=vendor_data(dev_zero), output=ANSWER),
    Row("vendor data: oui.csv unreadable, as nobody", 0, refused("Permission denied"), args=VENDOR_DATA,
        prepare=vendor_data(unreadable), user="nobody", output=ANSWER),
    Row("vendor data: oui.csv a 1 GB sparse file", 0, refused(r"too large to be a registry file \(1073741824 bytes\)"),
        args=VENDOR_DATA, prepare=vendor_data(sparse), output=ANSWER),
    Row("vendor data: oui.csv cut short while the tool runs", 0,
        r"^(|[a-z-]+: warning: incomplete vendor names from \S+ \(oui\.csv: changed while it was read\)\n)$",
        args=VENDOR_DATA, prepare=vendor_data(shrinking), output=ANSWER),
]


def shell_redirections(row):
    redirections = []
    for fd, setting in ((0, row.stdin), (1, row.stdout), (2, row.stderr)):
        if setting == CLOSED:
            redirections.append(f"{fd}>&-" if fd else "<&-")
        elif setting == FULL:
            redirections.append(f"{fd}>/dev/full")
    return " ".join(redirections)


def run_row(ns, binary, tool, row, folder):
    args = [a.replace("{dir}", folder) for a in row.args] + OPERANDS[tool]
    # The shell closes and redirects last, right before the tool starts, so that nothing that
    # enters the namespace or changes the user takes a freed descriptor.
    command = f"exec {shlex.join([binary] + args)} {shell_redirections(row)}"
    prefix = ["ip", "netns", "exec", ns.name]
    if row.user:
        prefix += ["setpriv", f"--reuid={row.user}", "--regid=nogroup", "--clear-groups", "--"]
    stdout = subprocess.PIPE
    reader = None
    if row.stdout == BROKEN_PIPE:
        reader, stdout = os.pipe()
        os.close(reader)
    during = row.prepare(folder) if row.prepare else None
    try:
        process = subprocess.Popen(prefix + ["sh", "-c", command], stdout=stdout, stderr=subprocess.PIPE,
                                   restore_signals=not row.sigpipe_ignored)
    finally:
        if row.stdout == BROKEN_PIPE:
            os.close(stdout)
    if during:
        during(process)
    out, err = process.communicate(timeout=30)
    return process.returncode, (out or b"").decode(errors="replace"), err.decode(errors="replace")


def body(stack, args):
    binaries = {"quistral-cli": args.quistral, "nembrin-cli": args.nembrin}
    ns = Namespace(stack, "hostile")
    ns.batch(["link add qv0 address 00:00:5e:00:53:0a type veth peer name qv1 address 00:00:5e:00:53:0b",
              "link set qv0 up", "link set qv1 up", "address add 192.0.2.1/24 dev qv0",
              "neigh replace 192.0.2.10 lladdr 00:00:5e:00:53:01 dev qv0 nud permanent"])
    failures = []
    for row in ROWS:
        for tool in row.tools:
            folder = temp_dir(stack)
            os.chmod(folder, 0o755)
            status, out, err = run_row(ns, binaries[tool], tool, row, folder)
            what = f"{tool}, {row.name}"
            if status != row.status:
                failures.append(f"{what}: status {status}, expected {row.status} (stderr {err!r})")
            if row.message is not None and row.stderr == CAPTURE:
                if row.message == "" and err != "":
                    failures.append(f"{what}: expected nothing on stderr, got {err!r}")
                elif row.message and not re.search(row.message, err):
                    failures.append(f"{what}: stderr {err!r} does not match {row.message!r}")
            if row.output is not None and row.stdout == CAPTURE and not re.search(row.output, out):
                failures.append(f"{what}: stdout {out!r} does not match {row.output!r}")
            print(f"{what}: status {status}", flush=True)
    check(not failures, "\n".join(failures))


if __name__ == "__main__":
    main(body)
