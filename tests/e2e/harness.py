"""Harness of the end-to-end tests: an X server of our own, network namespaces with veth links,
a hosts file per namespace, the programs started inside a namespace and driven with xdotool.

Everything a test sets up is registered on one ExitStack, so it is torn down in reverse order on
every way out: success, failure, an exception, SIGTERM from CTest's timeout, or Ctrl+C.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77


class Skip(Exception):
    """The machine cannot run this test (no root, no namespaces, no X server)."""


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def log(*parts):
    print(*parts, flush=True)


def _terminate_on_signal(signum, _frame):
    raise SystemExit(f"stopped by signal {signum}")


def main(test_body):
    """Runs test_body(stack) and turns its outcome into the exit status that CTest reads."""
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, _terminate_on_signal)
    failures = []
    try:
        with contextlib.ExitStack() as stack:
            test_body(stack, failures)
    except Skip as e:
        log(f"SKIPPED: {e}")
        sys.exit(SKIP)
    except Failure as e:
        failures.append(str(e))
    except SystemExit as e:
        if e.code in (0, None):
            raise
        failures.append(f"aborted: {e.code}")
    except Exception:
        failures.append(traceback.format_exc())
    if failures:
        for f in failures:
            log(f"FAIL: {f}")
        sys.exit(1)
    log("PASS")


def run(cmd, check_rc=True, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if check_rc and p.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed ({p.returncode}): {p.stderr.strip()}")
    return p


def require_root(tools):
    if os.geteuid() != 0:
        raise Skip("needs root to create network namespaces")
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Skip("missing tools: " + ", ".join(missing))


def wait_until(predicate, timeout, what, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def scratch_dir(stack, tag):
    path = tempfile.mkdtemp(prefix=f"qn-e2e-{tag}-")
    stack.callback(shutil.rmtree, path, ignore_errors=True)
    return path


def screenshot_dir(stack, tag):
    """Where screenshots go: the folder QN_SCREENSHOT_DIR names, else a scratch folder of the test's own."""
    named = os.environ.get("QN_SCREENSHOT_DIR")
    if named:
        os.makedirs(named, exist_ok=True)
        return named
    return scratch_dir(stack, f"{tag}-shots")


def stop_process(proc, grace=3.0):
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def stop_group(proc, grace=3.0):
    """Ends a helper that we started in a process group of its own, with what it spawned."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


# ---------------------------------------------------------------------------------------------
# X server and xdotool


class Display:
    """An Xvfb of our own on a free display number, without a window manager."""

    def __init__(self, stack, width=1280, height=1024):
        if shutil.which("Xvfb") is None:
            raise Skip("Xvfb is not installed")
        self.width, self.height = width, height
        for number in range(140, 400):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-noreset", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            socket = f"/tmp/.X11-unix/X{number}"
            deadline = time.monotonic() + 10
            while proc.poll() is None and not os.path.exists(socket) and time.monotonic() < deadline:
                time.sleep(0.05)
            if proc.poll() is None and os.path.exists(socket):
                self.proc, self.number = proc, number
                stack.callback(stop_process, proc)
                break
            stop_process(proc)
        else:
            raise Skip("no free X display number for Xvfb")
        self.name = f":{self.number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        wait_until(lambda: run(["xdpyinfo"], check_rc=False, env=self.env).returncode == 0, 10, "Xvfb")

    def x(self, *cmd, check_rc=True, timeout=20):
        return run(list(cmd), check_rc=check_rc, env=self.env, timeout=timeout)

    def xdotool(self, *args, check_rc=True):
        return self.x("xdotool", *args, check_rc=check_rc)

    def windows(self, pid, name=None):
        """Visible windows of a process, optionally only those captioned exactly `name`."""
        p = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "", check_rc=False)
        found = [int(w) for w in p.stdout.split()]
        if name is not None:
            # xdotool matches names as case-blind regexes: "quistral" would match "Quistral".
            found = [w for w in found if self.name_of(w) == name]
        return found

    def wait_window(self, pid, name, timeout=15):
        def found():
            ws = [w for w in self.windows(pid, name) if not self.override_redirect(w)]
            return ws[0] if ws else None
        return wait_until(found, timeout, f"a window named {name!r} of process {pid}")

    def override_redirect(self, window):
        p = self.x("xwininfo", "-id", str(window), "-wm", check_rc=False)
        q = self.x("xwininfo", "-id", str(window), check_rc=False)
        return "Override Redirect State: yes" in (p.stdout + q.stdout)

    def name_of(self, window):
        p = self.xdotool("getwindowname", str(window), check_rc=False)
        return p.stdout.rstrip("\n") if p.returncode == 0 else None

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", str(window)).stdout
        x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", out).groups())
        w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", out).groups())
        return x, y, w, h

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, window, *keys):
        self.focus(window)
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", "25", text)

    def click(self, window, x, y, button=1):
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", str(button))

    def clipboard(self):
        p = self.x("xclip", "-o", "-selection", "clipboard", check_rc=False, timeout=5)
        return p.stdout if p.returncode == 0 else None

    def set_clipboard(self, stack, text):
        """Puts a marker on the clipboard; xclip serves it until the program takes the selection."""
        proc = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.env,
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                text=True)
        proc.stdin.write(text)
        proc.stdin.close()
        stack.callback(stop_process, proc)
        wait_until(lambda: self.clipboard() == text, 5, "the clipboard marker")

    def icon_sizes(self, window):
        out = self.x("xprop", "-id", str(window), "_NET_WM_ICON").stdout
        if "not found" in out or "=" not in out:
            return []
        numbers = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])]
        sizes, i = [], 0
        while i + 1 < len(numbers):
            w, h = numbers[i], numbers[i + 1]
            if w <= 0 or h <= 0:
                break
            sizes.append((w, h))
            i += 2 + w * h
        return sizes

    def screenshot(self, path, window=None):
        target = str(window) if window else "root"
        self.x("import", "-window", target, path)
        log(f"screenshot: {path}")


# ---------------------------------------------------------------------------------------------
# Network namespaces


class Netns:
    """A network namespace of the test's own, with its own hosts file for `ip netns exec`."""

    def __init__(self, stack, tag):
        self.name = f"qne2e-{tag}-{os.getpid()}"
        p = run(["ip", "netns", "add", self.name], check_rc=False)
        if p.returncode != 0:
            raise Skip(f"cannot create network namespace: {p.stderr.strip()}")
        stack.callback(self._remove)
        self.etc = f"/etc/netns/{self.name}"
        self.ip("link", "set", "lo", "up")

    def _remove(self):
        run(["ip", "netns", "del", self.name], check_rc=False)
        # Only our own folder: /etc/netns is shared with every other test making its own in it.
        shutil.rmtree(self.etc, ignore_errors=True)

    def ip(self, *args):
        return run(["ip", "-n", self.name, *args])

    def exec_cmd(self, *cmd):
        return ["ip", "netns", "exec", self.name, *cmd]

    def veth(self, name, mac, peer_ns, peer_name, peer_mac, index=None, up=True):
        """A veth pair: `name` here, its peer in `peer_ns`, both with the given hardware addresses."""
        args = ["link", "add", "name", name]
        if index is not None:
            args += ["index", str(index)]
        args += ["address", mac, "type", "veth", "peer", "name", peer_name, "address", peer_mac,
                 "netns", peer_ns.name]
        self.ip(*args)
        if up:
            self.ip("link", "set", name, "up")
            peer_ns.ip("link", "set", peer_name, "up")

    def links(self):
        """(index, name, MAC or None) of every link, from the kernel."""
        out = self.ip("-o", "link", "show").stdout
        result = []
        for line in out.splitlines():
            m = re.match(r"(\d+): ([^:@]+)[^:]*:.*?link/(\S+)(?: ([0-9a-f:]+))?", line)
            if m:
                index, name, kind, mac = int(m.group(1)), m.group(2), m.group(3), m.group(4)
                result.append((index, name, None if kind == "loopback" else mac))
        return result

    def hosts(self, lines):
        """Names resolve only from this file: no DNS is asked inside the namespace."""
        os.makedirs(self.etc, exist_ok=True)
        with open(f"{self.etc}/hosts", "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(f"{self.etc}/nsswitch.conf", "w") as f:
            f.write("passwd: files\ngroup: files\nhosts: files\n")
        with open(f"{self.etc}/resolv.conf", "w") as f:
            f.write("# none: names come from the hosts file\n")


def mac_text(mac):
    """The programs' MAC text of a colon-separated address."""
    return " - ".join(b.lower() for b in mac.split(":")[:6])


# ---------------------------------------------------------------------------------------------
# Accessibility: reading what a Qt window shows through its AT-SPI bridge


class A11y:
    """A session bus of our own with the AT-SPI bus launcher, and a reader of Qt's bridge."""

    def __init__(self, stack, display, workdir):
        try:
            import dbus  # noqa: F401  (Debian's python3-dbus)
        except ImportError:
            raise Skip("python3-dbus is not installed (run scripts/setup)")
        for tool in ("dbus-daemon", "/usr/libexec/at-spi-bus-launcher"):
            if shutil.which(tool) is None:
                raise Skip(f"{tool} is missing (at-spi2-core, dbus)")
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.session = f"unix:path={workdir}/session-bus"
        env = dict(display.env, XDG_RUNTIME_DIR=runtime)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address={self.session}"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        stack.callback(stop_group, bus)
        wait_until(lambda: os.path.exists(f"{workdir}/session-bus"), 10, "the session bus")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.session
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        stack.callback(stop_group, launcher)
        self.address = wait_until(self._a11y_address, 10, "the accessibility bus")
        self.program_env = {"DBUS_SESSION_BUS_ADDRESS": self.session,
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                            "XDG_RUNTIME_DIR": runtime}

    def _a11y_address(self):
        import dbus
        try:
            bus = dbus.bus.BusConnection(self.session)
            obj = bus.get_object("org.a11y.Bus", "/org/a11y/bus", introspect=False)
            address = str(obj.GetAddress(dbus_interface="org.a11y.Bus", timeout=2))
            bus.close()
            return address
        except dbus.DBusException:
            return None

    def tree(self, pid, timeout=10):
        """The accessible tree of the application whose process is pid: nested dicts."""
        import dbus
        bus = dbus.bus.BusConnection(self.address)
        try:
            def app_name():
                daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus", introspect=False)
                for n in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
                    if not n.startswith(":") or n == bus.get_unique_name():
                        continue
                    try:
                        if int(daemon.GetConnectionUnixProcessID(n, dbus_interface="org.freedesktop.DBus")) == pid:
                            return str(n)
                    except dbus.DBusException:
                        pass
                return None
            name = wait_until(app_name, timeout, f"process {pid} on the accessibility bus")
            # Qt's bridge joins the bus before it registers its root object, and drops the objects
            # of a window that closes while they are read: read again until a whole tree answers.
            errors = []

            def whole_tree():
                try:
                    return self._node(bus, name, "/org/a11y/atspi/accessible/root")
                except dbus.DBusException as e:
                    errors[:] = [e]
                    return None
            try:
                return wait_until(whole_tree, timeout, f"the accessible tree of process {pid}")
            except Failure as e:
                raise Failure(f"{e}: {errors[0] if errors else ''}") from None
        finally:
            bus.close()

    def _node(self, bus, name, path, depth=0):
        import dbus
        obj = bus.get_object(name, path, introspect=False)
        acc = "org.a11y.atspi.Accessible"
        props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
        words = obj.GetState(dbus_interface=acc, timeout=5)
        node = {"name": str(props.Get(acc, "Name", timeout=5)),
                "description": str(props.Get(acc, "Description", timeout=5)),
                "role": str(obj.GetRoleName(dbus_interface=acc, timeout=5)),
                "states": states_of(words),
                "text": None, "children": []}
        if node["role"] in ("text", "password text", "entry"):
            with contextlib.suppress(dbus.DBusException):
                node["text"] = str(obj.GetText(0, -1, dbus_interface="org.a11y.atspi.Text", timeout=5))
        if depth < 12:
            for child_name, child_path in obj.GetChildren(dbus_interface=acc, timeout=5):
                node["children"].append(self._node(bus, str(child_name), str(child_path), depth + 1))
        return node


# AT-SPI's state numbers (AtspiStateType) by name, for the states the tests look at.
ATSPI_STATES = {"active": 1, "checked": 4, "editable": 7, "enabled": 8, "focusable": 11, "focused": 12,
                "multi line": 17, "selectable": 22, "selected": 23, "sensitive": 24, "showing": 25,
                "single line": 26, "visible": 30, "is default": 39, "checkable": 41, "read only": 43}


def states_of(words):
    """The names of the states set in an AT-SPI state set (two 32-bit words)."""
    bits = {i for i in range(64) if (int(words[i // 32]) >> (i % 32)) & 1}
    return {name for name, bit in ATSPI_STATES.items() if bit in bits}


def walk(node):
    yield node
    for c in node["children"]:
        yield from walk(c)


def find_nodes(node, role=None, name=None):
    return [n for n in walk(node)
            if (role is None or n["role"] == role) and (name is None or n["name"] == name)]


def dump(node, depth=0):
    text = f" text={node['text']!r}" if node["text"] is not None else ""
    lines = [f"{'  ' * depth}{node['role']} {node['name']!r}{text}"]
    for c in node["children"]:
        lines.append(dump(c, depth + 1))
    return "\n".join(lines)


# ---------------------------------------------------------------------------------------------
# The programs


class Program:
    """One run of a program inside a namespace, on our display."""

    def __init__(self, stack, display, netns, path, workdir, extra_env=None, tag=None):
        self.display = display
        env_args = [f"DISPLAY={display.name}", "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8"]
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env_args.append(f"XDG_RUNTIME_DIR={runtime}")
        # Sanitizer builds read their suppressions from these.
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                env_args.append(f"{k}={os.environ[k]}")
        for k, v in (extra_env or {}).items():
            env_args.append(f"{k}={v}")
        tag = tag or os.path.basename(path)
        self.log_path = os.path.join(workdir, f"{tag}.log")
        self.log_file = open(self.log_path, "w")
        stack.callback(self.log_file.close)
        cmd = netns.exec_cmd("env", "-i", f"PATH={os.environ.get('PATH', '/usr/bin:/bin')}", *env_args, path)
        self.proc = subprocess.Popen(cmd, stdout=self.log_file, stderr=subprocess.STDOUT)
        stack.callback(self._stop)
        self.pid = self.proc.pid

    def _stop(self):
        if self.proc.poll() is None:
            log(f"stopping pid {self.pid}, still running at the end")
        stop_process(self.proc)

    def output(self):
        self.log_file.flush()
        with open(self.log_path) as f:
            return f.read()

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"process {self.pid} still running {timeout}s after it was told to end")

    def window(self, name, timeout=15):
        try:
            return self.display.wait_window(self.pid, name, timeout)
        except Failure as e:
            said = self.output().strip()
            state = "still running" if self.proc.poll() is None else f"ended with {self.proc.returncode}"
            raise Failure(f"{e} ({state}; it wrote: {said[-1500:] or 'nothing'})") from None

    def visible_windows(self):
        return self.display.windows(self.pid)


def build_paths(build_dir):
    """Executables and the module directory of a build tree, from its cache."""
    libdir = "lib"
    cache = os.path.join(build_dir, "CMakeCache.txt")
    with contextlib.suppress(OSError):
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_INSTALL_LIBDIR:"):
                    libdir = line.split("=", 1)[1].strip()
    return {
        "bin": os.path.join(build_dir, "bin"),
        "quistral": os.path.join(build_dir, "bin", "quistral"),
        "nembrin": os.path.join(build_dir, "bin", "nembrin"),
        "libdir": libdir,
        "modules": os.path.join(build_dir, libdir, "quistral-nembrin"),
    }


def require_file(path, what):
    if not os.access(path, os.X_OK):
        raise Failure(f"{what} is not built: {path}")
