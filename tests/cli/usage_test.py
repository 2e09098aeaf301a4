"""Options, bad HOST input and exit statuses of both tools; nothing here reaches a resolver or the
network (bad input is refused before any lookup), so it runs anywhere, as any user."""

import json
import subprocess

from cli_harness import check, check_equal, main

BAD_HOSTS = [
    ("", "is empty"),
    ("a" * 256, "longer than 255 bytes"),
    ("peer\x1b[2Jtest", "control character"),
    ("line\nbreak", "control character"),
    ("%n%n%n%n", "format directive (%n)"),
    ("%s%s%s", "format directive (%s)"),
    ("%08x.%08x", "format directive (%08x)"),
]

# Numeric forms that only inet_aton reads, and zones that name no interface: refused before any
# lookup, with what they would have meant.
REFUSED_LITERALS = [
    ("010.1.1.1", "not an address in dotted-decimal form: it would mean 8.1.1.1"),
    ("0x7f.1", "not an address in dotted-decimal form: it would mean 127.0.0.1"),
    ("0", "not an address in dotted-decimal form: it would mean 0.0.0.0"),
    ("fe80::1%4294967297", "the zone '4294967297' names no interface of this machine"),
    ("fe80::1%nosuchif0", "the zone 'nosuchif0' names no interface of this machine"),
]


# Refusals of the command line that both tools word alike: (arguments, the message after "TOOL: ").
BOTH_REFUSE = [
    (["--bogus"], "unknown option '--bogus'"),
    (["-x"], "unknown option '-x'"),
    (["-jx"], "unknown option '-x'"),
    (["--vendor-data"], "option '--vendor-data' needs a value"),
    (["--vendor-data", ""], "--vendor-data needs a folder"),
    (["-j", "--json=1"], "option '--json' takes no value"),
    (["--vendor"], "option '--vendor' is ambiguous: --vendor-data, --vendor-cache"),
    # Two output formats cannot both be written, whichever order they come in.
    (["-j", "--csv"], "-j/--json and --csv exclude each other"),
    (["--csv", "--json"], "-j/--json and --csv exclude each other"),
]

QUISTRAL_REFUSE = [
    (["-t"], "option '-t' needs a value"),
    (["-t", "0"], "invalid timeout '0': give seconds above 0, at most 3600"),
    (["-4", "-6"], "-4 and -6 exclude each other"),
    (["--count", "0", "-w"], "invalid count '0': give a whole number above 0"),
    (["--count", "2"], "--count goes with --watch"),
    (["--force", "h"], "--force goes with --scan"),
    (["-w", "-s", "lo"], "--watch and --scan exclude each other"),
    (["-p", "-w"], "--probe and --watch exclude each other"),
    (["-w", "h"], "--watch takes no HOST"),
    # The first fault is the answer: a later check does not put its own in its place.
    (["--rebuild-vendor-index", "h", "-w"], "--rebuild-vendor-index takes no HOST"),
    (["-t", "soon", "-4", "-6"], "invalid timeout 'soon': give seconds above 0, at most 3600"),
    # What the command line gives is escaped once, where the message is written.
    (["-t", "a\\b\x1b"], "invalid timeout 'a\\x5cb\\x1b': give seconds above 0, at most 3600"),
    (["--uplink-macs", "a\\b\x1b", "--switch", "h"], "invalid count 'a\\x5cb\\x1b': give a whole number"),
]


def run(binary, *args):
    return subprocess.run([binary, *args], capture_output=True, text=True, errors="replace")


def body(_stack, args):
    for binary, name in ((args.quistral, "quistral-cli"), (args.nembrin, "nembrin-cli")):
        for flag in ("-h", "--help"):
            p = run(binary, flag)
            check_equal(p.returncode, 0, f"{name} {flag}")
            check(p.stdout.startswith(f"Usage: {name} [OPTIONS]"), f"{name} {flag}: {p.stdout[:60]!r}")
            check("--vendor-data DIR" in p.stdout and "--no-vendor" in p.stdout and "--json" in p.stdout,
                  f"{name} {flag} names the options")
        for flag in ("-V", "--version"):
            p = run(binary, flag)
            check_equal(p.returncode, 0, f"{name} {flag}")
            check(p.stdout.startswith(name + " ") and p.stdout.count("\n") == 1, f"{name} {flag}: {p.stdout!r}")
        wide = [line for line in run(binary, "--help").stdout.splitlines() if len(line) > 80]
        check_equal(wide, [], f"lines of {name} --help wider than 80 columns")
        cases = BOTH_REFUSE + (QUISTRAL_REFUSE if name == "quistral-cli" else [])
        for bad, message in cases:
            p = run(binary, *bad)
            check_equal((p.returncode, p.stdout, p.stderr),
                        (2, "", f"{name}: {message}\nTry '{name} --help' for more information.\n"),
                        f"{name} {' '.join(bad)}")

    q = args.quistral
    for bad in (["-t"], ["-t", "0"], ["-t", "-1"], ["-t", "soon"], ["-t", "3601"], ["-t", "nan"], ["-4", "-6"]):
        p = run(q, *bad, "%n")
        check_equal(p.returncode, 2, f"quistral-cli {' '.join(bad)}")
        check(p.stderr.startswith("quistral-cli: ") and p.stdout == "", f"quistral-cli {bad}: {p.stderr!r}")
    check_equal(run(args.nembrin, "no/such").returncode, 2, "nembrin-cli takes interface names only")

    for host, reason in BAD_HOSTS:
        for extra in ([], ["-p"], ["-4"]):
            p = run(q, "--no-vendor", *extra, host)
            check_equal(p.returncode, 1, f"exit status for {host[:20]!r} {extra}")
            check_equal(p.stdout, "", f"no answer line for {host[:20]!r}")
            lines = p.stderr.splitlines()
            check_equal(len(lines), 1, f"one message for {host[:20]!r}: {p.stderr!r}")
            check(reason in lines[0] and "not a host name or address" in lines[0], f"message: {lines[0]!r}")
            check("\x1b" not in p.stderr and "\n" not in lines[0], f"control bytes reach the terminal: {p.stderr!r}")
        p = run(q, "--no-vendor", "-j", host)
        check_equal(p.returncode, 1, f"JSON exit status for {host[:20]!r}")
        answers = json.loads(p.stdout)
        check_equal(answers, [{"query": host, "error": answers[0]["error"]}], f"JSON for {host[:20]!r}")
        check(reason in answers[0]["error"], f"JSON error: {answers[0]['error']!r}")

    for host, reason in REFUSED_LITERALS:
        p = run(q, "--no-vendor", host)
        check_equal((p.returncode, p.stdout, p.stderr), (1, "", f"quistral-cli: {host}: {reason}\n"), f"HOST {host}")
        p = run(q, "--no-vendor", "-j", host)
        check_equal(json.loads(p.stdout), [{"query": host, "error": reason}], f"JSON for {host}")

    p = run(q, "--no-vendor", "-j", "%n", "", "%x")
    check_equal([a["query"] for a in json.loads(p.stdout)], ["%n", "", "%x"], "every bad HOST answered")


if __name__ == "__main__":
    main(body, needs_root=False)
