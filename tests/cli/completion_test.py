"""The shell completions of both tools: installed by the cli component into the folders each shell
looks in, then loaded and asked by bash (with bash-completion), zsh and fish."""

import os
import subprocess
import tempfile
import shutil
import sys

from cli_harness import Failure, check, check_equal

PLACES = {
    "bash": "share/bash-completion/completions/{tool}",
    "zsh": "share/zsh/vendor-completions/_{tool}",
    "fish": "share/fish/vendor_completions.d/{tool}.fish",
}


def shell(*cmd, env=None):
    p = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=60)
    if p.returncode != 0:
        raise Failure(f"{cmd[0]} failed ({p.returncode}): {p.stderr.strip()}")
    return p.stdout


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


def main():
    build = sys.argv[1]
    for program in ("bash", "zsh", "fish"):
        check(shutil.which(program) is not None, f"{program} is missing (scripts/setup installs it)")
    check(os.path.exists("/usr/share/bash-completion/bash_completion"), "bash-completion is missing")
    with tempfile.TemporaryDirectory(prefix="qn-completion-") as prefix:
        shell("cmake", "--install", build, "--prefix", prefix, "--component", "quistral-nembrin-cli")
        for tool in ("quistral-cli", "nembrin-cli"):
            for name, place in PLACES.items():
                check(os.path.isfile(os.path.join(prefix, place.format(tool=tool))), f"{name} completion of {tool}")
        # bash: options, the interfaces after --scan and as nembrin-cli's arguments.
        check({"--scan", "--force"} <= bash_words(prefix, "quistral-cli", ["--"]), "bash: quistral-cli options")
        check_equal(bash_words(prefix, "quistral-cli", ["--wa"]), {"--watch"}, "bash: --wa")
        check("lo" in bash_words(prefix, "quistral-cli", ["--scan", ""]), "bash: interfaces after --scan")
        check("lo" in bash_words(prefix, "nembrin-cli", [""]), "bash: interfaces for nembrin-cli")
        check_equal(bash_words(prefix, "nembrin-cli", ["--br"]), {"--brief"}, "bash: --br")
        # zsh: compinit finds both functions in the vendor folder and binds them to the tools.
        out = shell("zsh", "-f", "-c",
                    f"fpath=({prefix}/share/zsh/vendor-completions $fpath); autoload -Uz compinit;"
                    f" compinit -u -d {prefix}/zcompdump; print -r -- $_comps[quistral-cli] $_comps[nembrin-cli];"
                    " autoload +X _quistral-cli _nembrin-cli && print loaded")
        check_equal(out.split(), ["_quistral-cli", "_nembrin-cli", "loaded"], "zsh: the functions and their tools")
        # fish: what it offers for a partial word.
        check_equal(fish_words(prefix, "quistral-cli", "--sc"), {"--scan"}, "fish: --sc")
        check("lo" in fish_words(prefix, "quistral-cli", "--scan "), "fish: interfaces after --scan")
        check("--brief" in fish_words(prefix, "nembrin-cli", "--b"), "fish: nembrin-cli --b")
        check("lo" in fish_words(prefix, "nembrin-cli", ""), "fish: interfaces for nembrin-cli")
    print("PASS")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
