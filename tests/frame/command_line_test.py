#!/usr/bin/env python3
"""Both programs answer --help and --version, refuse other arguments, and end with one clear line
instead of an abort when there is no display to open: none named, or one that no server answers."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

build_bin, project_version = sys.argv[1], sys.argv[2]

# program file -> the name its version block gives
PROGRAMS = {"quistral": "Quistral", "nembrin": "Nembrin"}
DISPLAY_VARS = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
NO_DISPLAY = {}
failures = []
runtime_dir = tempfile.mkdtemp(prefix="qn-command-line-")


def dead_display():
    """A display number with no X server behind it."""
    for n in range(9000, 10000):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free display number")


def environment(extra):
    env = {k: v for k, v in os.environ.items() if k not in DISPLAY_VARS}
    env["XDG_RUNTIME_DIR"] = runtime_dir
    env.update(extra)
    return env


def run(path, args, extra_env):
    try:
        return subprocess.run([path, *args], env=environment(extra_env), capture_output=True, text=True,
                              timeout=15)
    except subprocess.TimeoutExpired as e:
        # It went on to show a window instead of answering.
        return subprocess.CompletedProcess(e.cmd, "timed out", e.stdout or "", e.stderr or "")


def expect(label, condition, detail):
    if not condition:
        failures.append(f"{label}: {detail}")


def usage(program):
    return f"Usage: {program} [--help | --version]\n"


def check_case(program, name, label, args, env, status, stdout, stderr):
    """stdout/stderr: a function of the text that says what is wrong with it, or None."""
    path = os.path.join(build_bin, program)
    p = run(path, args, env)
    label = f"{program} {label}"
    expect(label, p.returncode == status, f"status {p.returncode}, expected {status} (stderr: {p.stderr!r})")
    for stream, text, judge in (("stdout", p.stdout, stdout), ("stderr", p.stderr, stderr)):
        verdict = judge(text)
        expect(label, verdict is None, f"{stream} {text!r}: {verdict}")


def empty(text):
    return None if text == "" else "expected nothing"


def exactly(expected):
    return lambda text: None if text == expected else f"expected {expected!r}"


def help_text(program, name):
    def judge(text):
        if not text.startswith(usage(program)):
            return "does not start with the usage line"
        for part in ("--help", "--version", f"{program}-cli", name):
            if part not in text:
                return f"does not mention {part}"
        return None
    return judge


def refusal(program, what):
    def judge(text):
        if what not in text:
            return f"does not say {what!r}"
        if usage(program) not in text:
            return "has no usage line"
        return None
    return judge


def no_display(program, reason=""):
    def judge(text):
        lines = text.splitlines()
        if len(lines) != 1:
            return "expected exactly one line"
        line = lines[0]
        if not line.startswith(f"{program}: cannot open a display: "):
            return "does not say that no display can be opened"
        if not line.endswith(f"; for a terminal use {program}-cli"):
            return "does not point to the command-line tool"
        if reason not in line:
            return f"does not say {reason!r}"
        return None
    return judge


dead = dead_display()
for program, name in PROGRAMS.items():
    cases = [
        # label, arguments, environment, status, stdout, stderr
        ("--help", ["--help"], {"DISPLAY": ":9999"}, 0, help_text(program, name), empty),
        ("--help without a display", ["--help"], NO_DISPLAY, 0, help_text(program, name), empty),
        ("--version", ["--version"], {"QT_QPA_PLATFORM": "offscreen"}, 0,
         exactly(f"{name} {project_version}\n"), empty),
        ("--version without a display", ["--version"], NO_DISPLAY, 0,
         exactly(f"{name} {project_version}\n"), empty),
        ("an unknown option", ["--bogus"], {"DISPLAY": ":9999"}, 2, empty, refusal(program, "'--bogus'")),
        ("a toolkit option", ["-platform", "offscreen"], NO_DISPLAY, 2, empty, refusal(program, "'-platform'")),
        ("a file name", ["hosts.txt"], NO_DISPLAY, 2, empty, refusal(program, "'hosts.txt'")),
        ("an empty argument", [""], NO_DISPLAY, 2, empty, refusal(program, "''")),
        ("--help with more", ["--help", "extra"], NO_DISPLAY, 2, empty, refusal(program, "--help")),
        ("--version twice", ["--version", "--version"], NO_DISPLAY, 2, empty, refusal(program, "--version")),
        ("no display", [], NO_DISPLAY, 1, empty, no_display(program)),
        ("empty display variables", [], {"DISPLAY": "", "WAYLAND_DISPLAY": "", "QT_QPA_PLATFORM": ""}, 1,
         empty, no_display(program)),
        ("a display that no server answers", [], {"DISPLAY": dead}, 1, empty, no_display(program, dead)),
        ("a Wayland display that no compositor answers", [], {"WAYLAND_DISPLAY": "qn-no-compositor"}, 1, empty,
         no_display(program)),
    ]
    for case in cases:
        check_case(program, name, *case)

    # A platform chosen by name starts the program even without a display: it draws its dialog
    # (as Qt's painting log tells) and keeps running.
    path = os.path.join(build_bin, program)
    proc = subprocess.Popen([path], env=environment({"QT_QPA_PLATFORM": "offscreen",
                                                     "QT_LOGGING_RULES": "qt.widgets.painting=true"}),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    drawn = threading.Event()

    def watch(stream):
        for line in stream:
            if "Drawing" in line and "DialogWidget" in line:
                drawn.set()

    reader = threading.Thread(target=watch, args=(proc.stderr,), daemon=True)
    reader.start()
    try:
        deadline = time.monotonic() + 15
        while not drawn.wait(0.05) and proc.poll() is None and time.monotonic() < deadline:
            pass
        shown = drawn.is_set()
        expect(f"{program} offscreen", shown and proc.poll() is None,
               f"ended with {proc.returncode} instead of showing its dialog" if proc.poll() is not None
               else "did not draw its dialog within 15 s")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        reader.join(timeout=10)

shutil.rmtree(runtime_dir, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("PASS")
