"""The programs under Wine: a prefix of the test's own with the X11 driver, one wineserver per
network namespace (Wine answers from the namespace its server started in), and wine_probe, our
small Win32 reader that runs under the same server and reads the dialogs with W messages."""

import json
import os
import subprocess
import time

import harness as h


class Wine:
    def __init__(self, stack, display, workdir, probe_exe):
        for tool in ("wine", "wineserver", "wineboot"):
            if h.shutil.which(tool) is None:
                raise h.Skip(f"{tool} is not installed (run scripts/setup --windows)")
        self.display, self.probe_exe = display, probe_exe
        self.prefix = os.path.join(workdir, "prefix")
        self.netns = None
        self.env = [f"PATH={os.environ.get('PATH', '/usr/bin:/bin')}", f"HOME={workdir}",
                    f"WINEPREFIX={self.prefix}", f"DISPLAY={display.name}", "WINEDEBUG=-all",
                    "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"]
        stack.callback(self.stop_server)

    def command(self, *args):
        return self.netns.exec_cmd(*self.outside(*args))

    def outside(self, *args):
        return ["env", "-i", *self.env, *args]

    def enter(self, netns):
        """From now on programs run in netns, under a server started there."""
        self.stop_server()
        self.netns = netns
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            h.run(self.command("wineboot", "--init"), timeout=120)
            h.run(self.command("wineserver", "--wait"), timeout=60)
        # The first program under a new server starts its desktop and services; let the probe pay
        # for that, so that the programs' own starts are all alike.
        h.run(self.command("wine", self.probe_exe, "find", "no such window"), check_rc=False, timeout=120)

    def stop_server(self):
        """Ends the prefix's server wherever it runs: its socket is a file, reached from any namespace."""
        if not os.path.exists(self.prefix):
            return
        subprocess.run(self.outside("wineserver", "--kill"), capture_output=True, timeout=30)
        subprocess.run(self.outside("wineserver", "--wait"), capture_output=True, timeout=30)

    def start(self, stack, exe, workdir, tag, args=()):
        log_path = os.path.join(workdir, f"{tag}.log")
        log_file = open(log_path, "w")
        stack.callback(log_file.close)
        proc = subprocess.Popen(self.command("wine", exe, *args), stdout=log_file, stderr=subprocess.STDOUT)
        stack.callback(h.stop_process, proc)
        return proc

    def probe(self, probe_exe, *args, check_rc=True, timeout=30):
        return h.run(self.command("wine", probe_exe, *args), check_rc=check_rc, timeout=timeout)

    def finds(self, probe_exe, caption):
        """Whether a visible window has the caption; a probe that is slow to start is a no for now."""
        try:
            return self.probe(probe_exe, "find", caption, check_rc=False, timeout=10).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def answer(self, exe, *args):
        """What a program writes on its standard output and its status, run to its end."""
        p = subprocess.run(self.command("wine", exe, *args), capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout, p.stderr


class Window:
    """A dialog of a program under Wine, found by its caption, read and driven through wine_probe."""

    def __init__(self, wine, probe_exe, caption, timeout=30):
        self.wine, self.probe_exe, self.caption = wine, probe_exe, caption
        h.wait_until(lambda: self.wine.finds(probe_exe, caption), timeout, f"a window captioned {caption!r}")

    def dump(self):
        return json.loads(self.wine.probe(self.probe_exe, "dump", self.caption).stdout)

    def control(self, control_id, state=None):
        state = state or self.dump()
        for c in state["controls"]:
            if c["id"] == control_id:
                return c
        raise h.Failure(f"{self.caption}: no control {control_id}")

    def text(self, control_id):
        return self.control(control_id)["text"]

    def boxes(self):
        return json.loads(self.wine.probe(self.probe_exe, "boxes", self.caption).stdout)

    def wait_boxes(self, timeout=15):
        return h.wait_until(lambda: self.boxes(), timeout, f"a message box over {self.caption!r}")

    def close_boxes(self):
        self.wine.probe(self.probe_exe, "close-boxes", self.caption)
        h.wait_until(lambda: not self.boxes(), 10, f"the boxes over {self.caption!r} to close")

    def command(self, control_id):
        self.wine.probe(self.probe_exe, "command", self.caption, str(control_id))

    def click(self, control_id):
        self.wine.probe(self.probe_exe, "click", self.caption, str(control_id))

    def set_text(self, control_id, text):
        self.wine.probe(self.probe_exe, "settext", self.caption, str(control_id), text)

    def set_address(self, control_id, address):
        self.wine.probe(self.probe_exe, "setaddress", self.caption, str(control_id), address)

    def wait_text(self, control_id, predicate, what, timeout=20):
        return h.wait_until(lambda: (lambda t: t if predicate(t) else None)(self.text(control_id)), timeout, what)

    def x_window(self):
        """The X window Wine made for the dialog."""
        p = self.wine.display.xdotool("search", "--onlyvisible", "--name", f"^{self.caption}$", check_rc=False)
        ids = [int(w) for w in p.stdout.split()]
        if not ids:
            raise h.Failure(f"no X window named {self.caption!r}")
        return ids[0]

    def screenshot(self, path):
        left, top, right, bottom = self.dump()["rect"]
        self.wine.display.x("import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                            "+repage", path)
        h.log(f"screenshot: {path}")


def windows_path(path):
    """The path of a Linux file as Wine's Z: drive shows it."""
    return "Z:" + path.replace("/", "\\")


def wait_exit(proc, timeout, what):
    """The exit status; Wine's X11 driver waits for each window it made to be withdrawn, which
    without a window manager takes up to seconds a window."""
    started = time.monotonic()
    while proc.poll() is None:
        if time.monotonic() > started + timeout:
            raise h.Failure(f"{what} still running {timeout}s after it was told to end")
        time.sleep(0.1)
    h.log(f"{what} ended {time.monotonic() - started:.1f}s after it was told to")
    return proc.returncode
