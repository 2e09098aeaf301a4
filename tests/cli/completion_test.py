"""The shell completions of both tools: installed by the cli component into the folders each shell
looks in, then loaded and asked by bash (with bash-completion), zsh (driven through a pseudo
terminal) and fish; every shell offers exactly the options that --help lists, and the interfaces
where a value or an operand is one."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from cli_harness import Failure, check, check_equal

PLACES = {
    "bash": "share/bash-completion/completions/{tool}",
    "zsh": "share/zsh/vendor-completions/_{tool}",
    "fish": "share/fish/vendor_completions.d/{tool}.fish",
}

# An option line of --help: "  -p, --probe ...", "      --force ...", "  -4 ...".
HELP_OPTION = re.compile(r"^  (?:-([0-9A-Za-z])(?:, |\s|$))?(?:    )?(?:--([a-z][a-z-]*))?")

# Asks zsh's completion system for the words it offers after a line, as typing Tab would: compadd
# is wrapped to write each match, and a function run after each completion says when it is done.
ZSH_DRIVER = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -d $2/dump"
zpty -w z 'PS1=""; bindkey "^I" complete-word; comppostfuncs=(finished); finished() { : > '$2'/done }'
zpty -w z 'compadd() { local -a h; builtin compadd -O h "$@"; print -rl -- $h >> '$2'/hits; builtin compadd "$@" }'
zpty -w -n z "$3"$'\t'
integer deadline=$(( SECONDS + 30 ))
while [[ ! -e $2/done ]] && (( SECONDS < deadline )); do sleep 0.05; done
zpty -d z
[[ -e $2/done ]] || { print -u2 "zsh did not complete the line"; exit 1 }
[[ ! -e $2/hits ]] || cat $2/hits
"""


def shell(*cmd, env=None):
    p = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=60)
    if p.returncode != 0:
        raise Failure(f"{cmd[0]} failed ({p.returncode}): {p.stderr.strip()}")
    return p.stdout


def help_options(binary):
    """The options --help names, each as the shell would complete it."""
    found = set()
    for line in shell(binary, "--help").splitlines():
        m = HELP_OPTION.match(line)
        if m and (m.group(1) or m.group(2)):
            found |= {f"-{m.group(1)}"} if m.group(1) else set()
            found |= {f"--{m.group(2)}"} if m.group(2) else set()
    return found


def bash_words(prefix, tool, words):
    """What the tool's completion function offers for the last of words, as bash calls it."""
    quoted = " ".join(f"'{w}'" for w in [tool, *words])
    script = (f"source /usr/share/bash-completion/bash_completion; source {prefix}/{PLACES['bash'].format(tool=tool)};"
              f" COMP_WORDS=({quoted}); COMP_CWORD={len(words)}; COMP_LINE=\"${{COMP_WORDS[*]}}\";"
              f" COMP_POINT=${{#COMP_LINE}}; _{tool.replace('-', '_')} {tool} '{words[-1]}' '{([tool] + words)[-2]}';"
              " printf '%s\\n' \"${COMPREPLY[@]}\"")
    return set(shell("bash", "--norc", "--noprofile", "-c", script).split())


def fish_words(prefix, tool, line):
    out = shell("fish", "--no-config", "-c",
                f"source {prefix}/{PLACES['fish'].format(tool=tool)}; complete -C '{tool} {line}'")
    return {row.split("\t")[0] for row in out.splitlines()}


def zsh_words(prefix, tool, line):
    with tempfile.TemporaryDirectory(prefix="qn-zsh-") as work:
        out = shell("zsh", "-f", "-c", ZSH_DRIVER, "zsh", f"{prefix}/share/zsh/vendor-completions", work,
                    f"{tool} {line}")
    return set(out.split())


def interfaces(loopback):
    names = set()
    for name in os.listdir("/sys/class/net"):
        with open(f"/sys/class/net/{name}/type") as f:
            if loopback or f.read().strip() != "772":
                names.add(name)
    return names


def main():
    build = sys.argv[1]
    for program in ("bash", "zsh", "fish"):
        check(shutil.which(program) is not None, f"{program} is missing (scripts/setup installs it)")
    check(os.path.exists("/usr/share/bash-completion/bash_completion"), "bash-completion is missing")
    asked = {"bash": lambda p, t, line: bash_words(p, t, line.split(" ")),
             "zsh": zsh_words, "fish": fish_words}
    with tempfile.TemporaryDirectory(prefix="qn-completion-") as prefix:
        shell("cmake", "--install", build, "--prefix", prefix, "--component", "quistral-nembrin-cli")
        for tool in ("quistral-cli", "nembrin-cli"):
            for name, place in PLACES.items():
                check(os.path.isfile(os.path.join(prefix, place.format(tool=tool))), f"{name} completion of {tool}")
        listed = {tool: help_options(os.path.join(prefix, "bin", tool)) for tool in ("quistral-cli", "nembrin-cli")}
        check({"--csv", "--vendor-cache", "--rebuild-vendor-index", "-4"} <= listed["quistral-cli"],
              f"--help of quistral-cli as read here: {sorted(listed['quistral-cli'])}")
        check({"--csv", "--vendor-cache", "-a"} <= listed["nembrin-cli"],
              f"--help of nembrin-cli as read here: {sorted(listed['nembrin-cli'])}")
        without_loopback, every = interfaces(False), interfaces(True)
        for name, words in asked.items():
            for tool in ("quistral-cli", "nembrin-cli"):
                check_equal(words(prefix, tool, "-"), listed[tool], f"{name}: the options of {tool} against --help")
                check_equal(words(prefix, tool, "--"), {w for w in listed[tool] if w.startswith("--")},
                            f"{name}: the long options of {tool}")
            check_equal(words(prefix, "quistral-cli", "--wa"), {"--watch"}, f"{name}: --wa")
            # A scan of a loopback interface finds nothing: it is not offered.
            check_equal(words(prefix, "quistral-cli", "-s "), without_loopback, f"{name}: interfaces after -s")
            check_equal(words(prefix, "quistral-cli", "--scan "), without_loopback, f"{name}: interfaces after --scan")
            check_equal(words(prefix, "nembrin-cli", ""), every, f"{name}: interfaces for nembrin-cli")
            check_equal(words(prefix, "nembrin-cli", "--br"), {"--brief"}, f"{name}: --br")
    print("PASS")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
