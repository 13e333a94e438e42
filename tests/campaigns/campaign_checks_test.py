#!/usr/bin/env python3
"""The campaign's checks see what they look for: a machine with the product installed, and one
it was removed from, pass; each damage the campaign hunts for, done by hand to a copy, is found
by the check meant for it. Without this a campaign whose checks looked in the wrong place would
pass every trial."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import product  # noqa: E402
from machine import Machine, split_command  # noqa: E402

BIN = Path(os.environ.get("QUILLSET_BIN", "build/bin")).resolve()


def cache_of(machine: Machine) -> Path:
    return next(machine.drive.glob("ProgramData/" + product.REVISION_CODE))


def temp_folder(machine: Machine) -> Path:
    return next((machine.drive / "tmp").iterdir())


def reg_add(machine: Machine, key: str):
    subprocess.run([str(BIN / "quillset-reg"), "add", key, "/f"], env=machine.env(), check=True,
                   stdout=subprocess.DEVNULL)


# What is done to the installed machine, and the check that must notice.
INSTALLED_DAMAGES = [
    ("cached engine cut short", lambda m: os.truncate(cache_of(m) / "setup", 1 << 20), "entry-target"),
    ("cached engine gone", lambda m: (cache_of(m) / "setup").unlink(), "entry-target"),
    ("cached package cut short", lambda m: os.truncate(cache_of(m) / "setup.msi", 4096), "cache-whole"),
    ("cache data gone", lambda m: (cache_of(m) / "setup.dat").unlink(), "installed"),
    ("a product file gone", lambda m: next(m.drive.rglob("file0003.bin")).unlink(), "installed"),
    ("a product file changed", lambda m: next(m.drive.rglob("file0004.bin")).write_bytes(b"x"), "installed"),
    ("installer record gone", lambda m: next((m.prefix / "installer").glob("machine/{*}")).unlink(), "installed"),
    ("support folder left", lambda m: (temp_folder(m) / "zep2").mkdir(), "support-left"),
    ("exchange file left", lambda m: (temp_folder(m) / product.PRODUCT_CODE).write_text("SECRET\n"),
     "support-left"),
    ("cache file under its temporary name", lambda m: (cache_of(m) / "setup.msi.new").write_bytes(b"x"),
     "temp-files"),
    ("installer journal left", lambda m: (m.prefix / "installer/runs/1-2").mkdir(), "temp-files"),
]

ABSENT_DAMAGES = [
    ("empty key left", lambda m: reg_add(m, "HKCU\\Software\\Orvandel Campaign"), "keys-left"),
    ("uninstall entry left", lambda m: reg_add(
        m, "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.TITLE), "absent"),
    ("moved-aside cache left", lambda m: (m.drive / "ProgramData/~0").mkdir(), "absent"),
    ("product folder left", lambda m: (m.drive / "Program Files (x86)" / product.TITLE).mkdir(), "absent"),
]


class CampaignChecks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="quillset-campaign-checks-"))
        cls.setup = product.build(BIN, cls.work / "product", 30, 300_000)
        fresh = Machine(BIN, cls.work / "fresh", "per-machine")
        cls.baseline = set(fresh.registry(cls.work))
        cls.installed = Machine(BIN, cls.work / "installed", "per-machine")
        cls.run_engine(cls.installed, [str(cls.setup.engine), "/s"])
        cls.removed = Machine(BIN, cls.work / "removed", "per-machine")
        shutil.copytree(cls.installed.prefix, cls.removed.prefix, dirs_exist_ok=True, symlinks=True)
        program, *arguments = split_command(cls.removed.snapshot(cls.work).entry()["UninstallString"])
        cls.run_engine(cls.removed, [str(cls.removed.host_path(program))] + arguments + ["/s"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @staticmethod
    def run_engine(machine: Machine, argv: list):
        subprocess.run(argv, env=machine.env(), check=True, timeout=300)

    def copy(self, machine: Machine, name: str) -> Machine:
        target = self.work / "copies" / name.replace(" ", "-")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(machine.prefix, target, symlinks=True)
        return Machine(BIN, target, machine.scope)

    def installed_problems(self, machine: Machine) -> set:
        snap = machine.snapshot(self.work)
        problems = (machine.installed(snap, self.setup, with_engine=True) + machine.leftovers(snap)
                    + machine.cache_whole(snap, self.setup))
        return {check for check, _ in problems}

    def absent_problems(self, machine: Machine) -> set:
        snap = machine.snapshot(self.work)
        return {check for check, _ in machine.absent(snap, self.baseline) + machine.leftovers(snap)}

    def test_clean_machines_pass(self):
        self.assertEqual(self.installed_problems(self.installed), set())
        self.assertEqual(self.absent_problems(self.removed), set())
        self.assertEqual(self.installed.installer_state(self.installed.snapshot(self.work), self.setup), "installed")

    def test_leftovers_of_dead_runs_are_told_from_a_runs_own(self):
        machine = self.copy(self.installed, "dead runs")
        (temp_folder(machine) / "zep1").mkdir()
        (temp_folder(machine) / "zep2").mkdir()
        problems = machine.leftovers(machine.snapshot(self.work), left_before={"zep1"})
        self.assertEqual([(check, detail.split(": ")[1]) for check, detail in problems],
                         [("stale-support", "zep1"), ("support-left", "zep2")])

    def test_each_damage_is_found(self):
        for name, damage, check in INSTALLED_DAMAGES:
            with self.subTest(name):
                machine = self.copy(self.installed, name)
                damage(machine)
                self.assertIn(check, self.installed_problems(machine))
        for name, damage, check in ABSENT_DAMAGES:
            with self.subTest(name):
                machine = self.copy(self.removed, name)
                damage(machine)
                self.assertIn(check, self.absent_problems(machine))


if __name__ == "__main__":
    unittest.main()
