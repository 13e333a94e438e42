"""One machine of the campaign (a QUILLSET_PREFIX) and what it holds after a run: the product's
files, its uninstall entry and identity, the engine cache, the installer's records and whatever
runs leave behind. The checks return problems as (check, detail) pairs; an empty list is a pass.
"""

import dataclasses
import os
import re
import subprocess
from pathlib import Path

import product

SCOPES = {
    "per-machine": "administrator=TRUE\n",
    "per-user": "administrator=FALSE\nuser=tester\n",
}
# Key suffixes: 32-bit keys of HKEY_LOCAL_MACHINE show below Wow6432Node in the 64-bit view.
UNINSTALL = "\\microsoft\\windows\\currentversion\\uninstall\\"
IDENT = "\\orvandel\\quillset\\ident.cache\\"
PRODUCT_FILE = re.compile(r"^file\d{4}\.bin$")
CACHE_FILES = ("setup", "setup.msi", "setup.res", "zep.lib", "setup.dat", "setup.par", "instance.dat")
# Names a file gets while it is being written, before it is moved into place.
PARTIAL_NAME = re.compile(r"\.(new|part)$")


def parse_reg(text: str) -> dict:
    """Keys of a .reg export (casefolded, "HKEY_…\\path") to their values (name -> text as
    written after '=', strings unescaped)."""
    keys, values = {}, None
    lines = text.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1].casefold(), {})
            continue
        if values is None or not line or line[0] not in '@"':
            continue
        while line.endswith("\\") and i < len(lines):  # hex data goes on over several lines
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("@="):
            name, rest = "", line[2:]
        else:
            name, end = _quoted(line, 0)
            rest = line[end + 1:]
        values[name] = _quoted(rest, 0)[0] if rest.startswith('"') else rest
    return keys


def _quoted(text: str, start: int):
    """The string quoted at text[start] with \\\\ and \\" undone, and the index after it."""
    out, i = [], start + 1
    while i < len(text) and text[i] != '"':
        if text[i] == "\\" and i + 1 < len(text):
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out), i + 1


def split_command(command: str) -> list:
    """A Windows command line as the engine's uninstall entry writes it: a quoted or plain program,
    then blank-separated arguments."""
    command = command.strip()
    if command.startswith('"'):
        end = command.index('"', 1)
        program, rest = command[1:end], command[end + 1:]
    else:
        program, _, rest = command.partition(" ")
    return [program] + rest.split()


@dataclasses.dataclass
class Snapshot:
    files: dict            # "bin/file0001.bin" -> sha256 of every product file below drive C:
    roots: set             # folders that hold them
    product_folders: list  # folders named after the product outside the engine cache
    keys: dict             # the registry: casefolded key -> values
    records: list          # the installer's product records
    kept_packages: list
    pending_runs: list     # journals of installer runs not finished
    cache_folders: list    # engine cache folders of the product (and moved-aside "~N" ones)
    temp_entries: list     # whatever is in the temporary folders
    partial_files: list    # files under a temporary name in the cache or the installer's records
    shortcuts: list

    def entry(self):
        """The product's uninstall entry (the engine's, under its title), or None."""
        return self._key(UNINSTALL + product.TITLE.casefold())

    def code_entry(self):
        return self._key(UNINSTALL + product.PRODUCT_CODE.casefold())

    def ident(self):
        return self._key(IDENT + product.PRODUCT_CODE.casefold())

    def maker_value(self):
        return self._key("\\" + product.MAKER_KEY.casefold().removeprefix("software\\"))

    def _key(self, suffix: str):
        for key, values in self.keys.items():
            if key.endswith(suffix):
                return values
        return None


class Machine:
    def __init__(self, bin_dir: Path, prefix: Path, scope: str):
        self.bin_dir, self.prefix, self.scope = bin_dir, prefix, scope
        prefix.mkdir(parents=True, exist_ok=True)
        (prefix / "machine.profile").write_text(SCOPES[scope])
        self.drive = prefix / "drive_c"

    def env(self) -> dict:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["QUILLSET_PREFIX"] = str(self.prefix)
        return env

    def host_path(self, windows: str) -> Path:
        """The host file of a path on drive C:, found without regard to case as the engine does."""
        if not re.match(r"^[cC]:\\", windows):
            raise ValueError(f"not a path on drive C: {windows}")
        path = self.drive
        for name in filter(None, windows[3:].split("\\")):
            exact = path / name
            if not exact.exists() and path.is_dir():
                exact = next((p for p in path.iterdir() if p.name.casefold() == name.casefold()), exact)
            path = exact
        return path

    def registry(self, scratch: Path) -> dict:
        keys = {}
        for hive in ("HKLM", "HKCU"):
            out = scratch / f"{hive}.reg"
            subprocess.run([str(self.bin_dir / "quillset-reg"), "export", hive, str(out), "/y"], env=self.env(),
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            keys.update(parse_reg(out.read_bytes().decode("latin-1")))
            out.unlink()
        return keys

    def snapshot(self, scratch: Path) -> Snapshot:
        files, roots, product_folders, cache_folders, shortcuts = {}, set(), [], [], []
        revision = product.REVISION_CODE.casefold()
        for folder, dirs, names in os.walk(self.drive):
            here = Path(folder)
            for d in dirs:
                if d.casefold() == revision or d.startswith("~"):
                    cache_folders.append(here / d)
                elif d == product.TITLE:
                    product_folders.append(here / d)
            for name in names:
                if PRODUCT_FILE.match(name):
                    files[f"{here.name}/{name}"] = product.sha256(here / name)
                    roots.add(here.parent)
                elif name.startswith(product.TITLE) and "Start Menu" in folder:
                    shortcuts.append(here / name)
        installer = self.prefix / "installer"
        records = [p for p in installer.glob("*/" + product.PRODUCT_CODE) if p.parent.name != "packages"]
        kept = list((installer / "packages").glob(product.PRODUCT_CODE + ".msi*"))
        runs = list((installer / "runs").iterdir()) if (installer / "runs").is_dir() else []
        partial = [p for root in [installer, *cache_folders] for p in root.rglob("*") if PARTIAL_NAME.search(p.name)]
        temp_entries = [p for t in (self.drive / "tmp").glob("*") for p in (t.iterdir() if t.is_dir() else [t])]
        return Snapshot(files=files, roots=roots, product_folders=product_folders, keys=self.registry(scratch),
                        records=records, kept_packages=kept, pending_runs=runs, cache_folders=cache_folders,
                        temp_entries=temp_entries, partial_files=partial, shortcuts=shortcuts)

    # --- checks -------------------------------------------------------------------------------

    def entry_target(self, snap: Snapshot, setup: product.Setup) -> list:
        """An uninstall entry points to a whole copy of the shipped engine."""
        entry = snap.entry()
        if entry is None:
            return []
        problems = []
        for name in ("UninstallString", "ModifyPath"):
            command = entry.get(name, "")
            if not command:
                problems.append(("entry-target", f"the uninstall entry has no {name}"))
                continue
            engine = self.host_path(split_command(command)[0])
            if not engine.is_file():
                problems.append(("entry-target", f"{name} points to {engine.relative_to(self.prefix)}, which is gone"))
            elif product.sha256(engine) != setup.digests["setup"]:
                problems.append(("entry-target", f"{name} points to a damaged engine "
                                 f"({engine.stat().st_size} of {setup.engine.stat().st_size} bytes)"))
        return problems

    def cache_whole(self, snap: Snapshot, setup: product.Setup) -> list:
        """Every shipped file in an engine cache equals what was shipped."""
        problems = []
        for folder in snap.cache_folders:
            for name, digest in setup.digests.items():
                path = folder / name
                if path.is_file() and product.sha256(path) != digest:
                    problems.append(("cache-whole", f"{path.relative_to(self.prefix)} differs from the shipped "
                                     f"file ({path.stat().st_size} bytes)"))
        return problems

    def installer_state(self, snap: Snapshot, setup: product.Setup) -> str:
        """"installed", "absent", "pending" (a journal waits for the next installer run) or
        "partial", from the installer's side alone."""
        whole = snap.files == setup.files and len(snap.roots) == 1
        if snap.records and snap.kept_packages and whole:
            return "installed"
        if not snap.records and not snap.files:
            return "absent"
        return "pending" if snap.pending_runs else "partial"

    def installed(self, snap: Snapshot, setup: product.Setup, with_engine: bool) -> list:
        problems = []
        missing = [f for f in setup.files if f not in snap.files]
        damaged = [f for f in setup.files if f in snap.files and snap.files[f] != setup.files[f]]
        if missing or damaged or len(snap.roots) != 1:
            problems.append(("installed", f"{len(missing)} product files missing, {len(damaged)} damaged, "
                             f"in {len(snap.roots)} folders"))
        for present, what in ((snap.records, "the installer's record"), (snap.kept_packages, "the kept package"),
                              (snap.maker_value(), "the product's registry value"),
                              (snap.shortcuts, "the start menu shortcut")):
            if not present:
                problems.append(("installed", f"{what} is missing"))
        if with_engine:
            entry, ident = snap.entry(), snap.ident()
            if entry is None:
                problems.append(("installed", "no uninstall entry"))
            if ident is None:
                problems.append(("installed", "no identity registration"))
            else:
                cache = self.host_path(ident.get("", "C:\\"))
                for name in CACHE_FILES:
                    if not (cache / name).is_file():
                        problems.append(("installed", f"the engine cache lacks {name}"))
            problems += self.entry_target(snap, setup)
        return problems

    def absent(self, snap: Snapshot, baseline_keys: set) -> list:
        left = []
        if snap.files or snap.product_folders:
            left.append(f"{len(snap.files)} product files in {len(snap.product_folders)} product folders")
        for items, what in ((snap.records, "the installer's record"), (snap.kept_packages, "the kept package"),
                            (snap.cache_folders, "the engine cache"), (snap.shortcuts, "the start menu shortcut")):
            if items:
                left.append(f"{what} ({', '.join(str(p.relative_to(self.prefix)) for p in items)})")
        for values, what in ((snap.entry(), "the uninstall entry"), (snap.code_entry(), "the installer's entry"),
                             (snap.ident(), "the identity registration"), (snap.maker_value(), "the product's key")):
            if values is not None:
                left.append(what)
        problems = [("absent", "left: " + "; ".join(left))] if left else []
        extra = sorted(set(snap.keys) - baseline_keys)
        if extra:
            problems.append(("keys-left", f"{len(extra)} keys a fresh machine lacks: {', '.join(extra[:4])}"))
        return problems

    def leftovers(self, snap: Snapshot, left_before: set = frozenset()) -> list:
        """What no finished run may leave: its support folder and exchange file, those of runs
        killed before it (left_before: what was in the temporary folder when it started), files
        under temporary names, journals of installer runs."""
        problems = []
        names = sorted(p.name for p in snap.temp_entries)
        stale = [name for name in names if name in left_before]
        own = [name for name in names if name not in left_before]
        if stale:
            problems.append(("stale-support", "left by a dead run in the temporary folder: " + ", ".join(stale[:6])))
        if own:
            problems.append(("support-left", "in the temporary folder: " + ", ".join(own[:6])))
        if snap.partial_files:
            problems.append(("temp-files", ", ".join(str(p.relative_to(self.prefix)) for p in snap.partial_files)))
        if snap.pending_runs:
            problems.append(("temp-files", "installer journals left: " + ", ".join(p.name for p in snap.pending_runs)))
        return problems
