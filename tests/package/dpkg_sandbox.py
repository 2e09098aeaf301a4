"""A dpkg root in a folder of the caller's: its database holds only those of this system's installed
packages that the packages to be tried depend on, directly or not, so that dpkg refuses a package
whose dependencies that closure does not meet. dpkg installs, triggers, removes and purges there
as it does under /, running the maintainer scripts outside a chroot with DPKG_ROOT naming the
folder, which needs no root."""

import os
import re
import subprocess

import deb_package

SYSTEM_STATUS = "/var/lib/dpkg/status"


def _stanzas(text):
    """Each paragraph of a dpkg status file as its raw text and its fields."""
    for raw in text.split("\n\n"):
        if not raw.strip():
            continue
        fields, key = {}, None
        for line in raw.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        yield raw.strip("\n"), fields


class Closure:
    """The installed packages of this system that a set of relation fields needs, each with its
    status paragraph. An alternative is met by the first installed package (or provider) of it."""

    def __init__(self, arch, status_file=SYSTEM_STATUS):
        self.by_name = {}
        with open(status_file) as f:
            for raw, fields in _stanzas(f.read()):
                if fields.get("Status") != "install ok installed":
                    continue
                if fields.get("Architecture") not in (arch, "all"):
                    continue
                self.by_name.setdefault(fields["Package"], []).append((raw, fields))
                for provided in deb_package.relation_names(fields.get("Provides", "")):
                    self.by_name.setdefault(provided, []).append((raw, fields))

    def of(self, relations):
        chosen, stanzas, todo = set(), [], list(relations)
        while todo:
            for group in todo.pop().split(","):
                names = deb_package.relation_names(group)
                found = next((self.by_name[n][0] for n in names if n in self.by_name), None)
                if not names or found is None:
                    continue  # left for dpkg to refuse
                raw, fields = found
                if fields["Package"] in chosen:
                    continue
                chosen.add(fields["Package"])
                stanzas.append((raw, fields))
                todo += [fields.get("Depends", ""), fields.get("Pre-Depends", "")]
        return stanzas


class Sandbox:
    def __init__(self, folder, relations):
        """Makes the dpkg root folder/root whose database holds the closure of relations (Depends and
        Pre-Depends texts); dpkg's log goes to folder/dpkg.log."""
        self.root = os.path.join(folder, "root")
        self.log = os.path.join(folder, "dpkg.log")
        admin = os.path.join(self.root, "var/lib/dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.closure = Closure(arch).of(relations)
        self.packages = sorted(fields["Package"] for _, fields in self.closure)
        with open(os.path.join(admin, "status"), "w") as f:
            f.write("".join(raw + "\n\n" for raw, _ in self.closure))
        open(os.path.join(admin, "available"), "w").close()
        # The closure's packages own no files here; an empty list says so, where dpkg looks for it.
        for _, fields in self.closure:
            name = fields["Package"]
            if fields.get("Multi-Arch") == "same":
                name += ":" + fields["Architecture"]
            open(os.path.join(admin, "info", f"{name}.list"), "w").close()

    def dpkg(self, *args, wrap=()):
        """Runs dpkg on the sandbox (through the command wrap, when given); returns its status and
        everything it and the scripts wrote."""
        cmd = [*wrap, "dpkg", f"--root={self.root}", f"--log={self.log}", "--force-script-chrootless"]
        if os.geteuid() != 0:
            cmd.append("--force-not-root")
        # dpkg looks for the programs it may need in PATH, which for an ordinary user lacks the sbin folders.
        env = {**os.environ, "PATH": os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"}
        p = subprocess.run(cmd + list(args), capture_output=True, text=True, env=env)
        return p.returncode, p.stdout + p.stderr

    def state(self, package):
        """The package's status in the sandbox's database: 'installed', 'config-files', or 'not-installed'."""
        p = subprocess.run(["dpkg-query", f"--admindir={os.path.join(self.root, 'var/lib/dpkg')}",
                            "-W", "-f", "${db:Status-Status}", package], capture_output=True, text=True)
        return p.stdout.strip() if p.returncode == 0 else "not-installed"

    def files(self):
        """Every file and link under the sandbox's root outside dpkg's own database, relative to it."""
        found = set()
        for directory, dirs, names in os.walk(self.root):
            rel = os.path.relpath(directory, self.root)
            if rel == "var/lib/dpkg":
                dirs[:] = []
                continue
            found |= {os.path.normpath(os.path.join(rel, n)) for n in names}
        return found

    def path(self, rel):
        return os.path.join(self.root, rel)


def is_qt(package):
    return bool(re.match(r"(lib)?qt[0-9]", package))
