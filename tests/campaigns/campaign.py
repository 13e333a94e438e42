#!/usr/bin/env python3
"""The kill and disk-full campaign: whole setups killed at random moments and run out of disk
space, each followed by the run that must put things right.

Kinds of run:
  install  the installer service installing the package (quillset-msiexec /i)
  setup    the whole setup from its shipped file on a fresh machine
  repair   the cached engine started again over the installed product (its ModifyPath)
  remove   the command of the product's uninstall entry

A kill trial starts the run in its own process group and kills the group with SIGKILL at a
moment drawn from the run's unkilled duration. A disk-full trial (setup, repair, remove) runs
it on a tmpfs of its own (a user and mount namespace) that is 1-10 MB small or filled down to
64 KB-7 MB. Then the next run (the same action, or the removal it still owes) must complete, and
the machine must hold the product whole (with an uninstall entry pointing to a whole cached
engine) or not at all (no files, records, entry, cache or keys), with no support folder,
exchange file, half-written file or installer journal left. Installed products are removed
through their entry at the end, which must leave the machine as fresh as it was.

Every trial has an id such as kill/repair/1017 that replays it (--replay).
"""

import argparse
import collections
import dataclasses
import json
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import product  # noqa: E402
from machine import SCOPES, Machine, split_command  # noqa: E402

KINDS = ("install", "setup", "repair", "remove")
DISK_FULL_KINDS = ("setup", "repair", "remove")
RUN_TIMEOUT = 300
SPACE_CAUSE = ("space", "disk is full", "disk full")
MB = 1 << 20


@dataclasses.dataclass
class Trial:
    id: str  # mode/kind/seed
    scope: str = ""
    detail: str = ""        # when it was killed, or how much space it had
    killed: bool = False
    first_exit: object = None
    after: str = ""         # the state the killed or starved run left
    left: list = dataclasses.field(default_factory=list)  # its support folder, exchange file
    next_exit: object = None
    problems: list = dataclasses.field(default_factory=list)
    waived: list = dataclasses.field(default_factory=list)

    @property
    def mode(self):
        return self.id.split("/")[0]

    @property
    def kind(self):
        return self.id.split("/")[1]

    @property
    def completed(self):
        return not any(check in ("next-run", "final-removal", "timeout") for check, _ in self.problems)

    @property
    def consistent(self):
        return not any(check not in ("next-run", "final-removal") for check, _ in self.problems)


class RunTimeout(Exception):
    pass


class Campaign:
    def __init__(self, args):
        self.args = args
        self.bin_dir = Path(args.bin).resolve()
        self.work = Path(args.work).resolve()
        self.setup = product.build(self.bin_dir, self.work / "product", args.files, args.bytes)
        self.waived = set(args.waive)
        self.baselines = {}
        self.durations = {}

    # --- machines and runs ---------------------------------------------------------------------

    def trial_folder(self, trial: Trial) -> Path:
        return self.work / "trials" / trial.id.replace("/", "-")

    def baseline(self, scope: str) -> set:
        """The registry keys of a fresh machine."""
        if scope not in self.baselines:
            folder = self.work / "baseline" / scope
            shutil.rmtree(folder, ignore_errors=True)
            self.baselines[scope] = set(Machine(self.bin_dir, folder / "prefix", scope).registry(folder))
        return self.baselines[scope]

    def run(self, machine: Machine, argv: list, log: Path = None, kill_after: float = None):
        """Runs argv in its own process group; with kill_after, kills the group then. Answers
        the exit code (negative: the signal) and whether the kill came first."""
        if log is not None:
            argv = argv + (["/l=" + str(log)] if argv[0] != str(self.bin_dir / "quillset-msiexec")
                           else ["/l*v", str(log)])
        output = open(log.with_suffix(".out"), "wb") if log is not None else subprocess.DEVNULL
        with output:
            return self._run(machine, argv, output, kill_after)

    def _run(self, machine: Machine, argv: list, output, kill_after: float):
        process = subprocess.Popen(argv, env=machine.env(), start_new_session=True, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=output)
        try:
            return process.wait(timeout=kill_after if kill_after is not None else RUN_TIMEOUT), False
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            if kill_after is None:
                raise RunTimeout(f"{Path(argv[0]).name} ran longer than {RUN_TIMEOUT} s")
            return process.returncode, True

    def strays(self, machine: Machine) -> list:
        """Processes of the machine that outlive the kill of their group by more than the moment
        dying takes; they are killed too."""
        deadline = time.monotonic() + 3
        while (found := processes_of(machine)) and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid, _ in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return [("stray-process", f"{name} (pid {pid}) outlived the kill") for pid, name in found]

    def action(self, kind: str, machine: Machine, snap) -> list:
        """The command line of a run of the kind over the machine as it is."""
        if kind == "install":
            return [str(self.bin_dir / "quillset-msiexec"), "/i", str(self.setup.package), "/qn"]
        if kind == "setup":
            return [str(self.setup.engine), "/s"]
        entry = snap.entry() or {}
        name = "ModifyPath" if kind == "repair" else "UninstallString"
        if not entry.get(name):
            return None
        argv = split_command(entry[name])
        return [str(machine.host_path(argv[0]))] + argv[1:] + ["/s"]

    def removal(self, kind: str, machine: Machine, snap) -> list:
        if kind == "install":
            return [str(self.bin_dir / "quillset-msiexec"), "/x", product.PRODUCT_CODE, "/qn"]
        return self.action("remove", machine, snap)

    def log(self, trial: Trial, step: str) -> Path:
        folder = self.trial_folder(trial) / "logs"
        folder.mkdir(parents=True, exist_ok=True)
        return folder / f"{step}.log"

    def install_first(self, trial: Trial, machine: Machine) -> bool:
        code, _ = self.run(machine, self.action("setup", machine, None), self.log(trial, "install-first"))
        snap = machine.snapshot(self.trial_folder(trial))
        problems = machine.installed(snap, self.setup, with_engine=True)
        if code != 0 or problems:
            trial.problems.append(("prepare", f"the installation before the trial answered {code}: {problems}"))
            return False
        return True

    # --- trials ---------------------------------------------------------------------------------

    def found(self, trial: Trial, machine: Machine, step: str, problems: list):
        """Adds what a step found wrong; with --keep-failed the machine is kept as the step found
        it, for a look at what was left."""
        if problems and self.args.keep_failed:
            kept = self.trial_folder(trial) / f"machine-{step}"
            if not kept.exists():
                shutil.copytree(machine.prefix, kept, symlinks=True)
        trial.problems += problems

    def kill_trial(self, trial: Trial, unkilled: bool = False):
        """A run killed at a moment drawn from its duration (unkilled: the reference run that
        measures it), then the run that completes what it left."""
        rng = random.Random(trial.id)
        trial.scope = rng.choice(sorted(SCOPES))
        fraction = rng.random()
        folder = self.trial_folder(trial)
        shutil.rmtree(folder, ignore_errors=True)
        machine = Machine(self.bin_dir, folder / "prefix", trial.scope)
        if trial.kind in ("repair", "remove") and not self.install_first(trial, machine):
            return
        argv = self.action(trial.kind, machine, machine.snapshot(folder))
        if unkilled:
            started = time.monotonic()
            trial.first_exit, _ = self.run(machine, argv, self.log(trial, "run"))
            self.durations[trial.kind] = time.monotonic() - started
            trial.detail = f"ran {self.durations[trial.kind] * 1000:.0f} ms"
            if trial.first_exit != 0:
                trial.problems.append(("next-run", f"the unkilled run answered {trial.first_exit}"))
        else:
            start, end = self.args.window
            delay = (start + (end - start) * fraction) * self.durations[trial.kind]
            trial.detail = f"kill at {delay * 1000:.0f} of {self.durations[trial.kind] * 1000:.0f} ms"
            started = time.monotonic()
            trial.first_exit, trial.killed = self.run(machine, argv, self.log(trial, "killed"), kill_after=delay)
            if not trial.killed:  # the measure was long (a first run is slow): later kills come earlier
                self.durations[trial.kind] = time.monotonic() - started
            trial.problems += self.strays(machine)
        snap = machine.snapshot(folder)
        trial.after = self.describe(machine, snap)
        trial.left = leftover_kinds(snap)
        problems = machine.entry_target(snap, self.setup) + machine.cache_whole(snap, self.setup)
        if machine.installer_state(snap, self.setup) == "partial":
            problems.append(("after-kill", "the product is partly there and no installer journal is left "
                             "to finish or undo it"))
        if trial.kind == "repair" and snap.entry() is None:
            problems.append(("after-kill", "the repair took the uninstall entry away"))
        self.found(trial, machine, "after-kill", problems)
        self.finish(trial, machine, snap, needs_next=not unkilled)

    def disk_full_trial(self, trial: Trial):
        """A run on a disk too small for it (run inside a user and mount namespace), then the
        same run with room."""
        rng = random.Random(trial.id)
        trial.scope = rng.choice(sorted(SCOPES))
        folder = self.trial_folder(trial)
        shutil.rmtree(folder, ignore_errors=True)
        prefix = folder / "prefix"
        prefix.mkdir(parents=True)
        fresh_tmpfs = trial.kind == "setup" and rng.random() < 0.5
        if fresh_tmpfs:
            size = rng.randint(1, 10) * MB
            mount_tmpfs(prefix, size)
            trial.detail = f"tmpfs of {size // MB} MB"
        else:
            mount_tmpfs(prefix, 256 * MB)
        try:
            machine = Machine(self.bin_dir, prefix, trial.scope)
            if trial.kind in ("repair", "remove") and not self.install_first(trial, machine):
                return
            before = machine.snapshot(folder)
            filler = prefix / "filler"
            if not fresh_tmpfs:
                # Drawn evenly on a log scale: the small amounts are where the runs differ most.
                free = int(math.exp(rng.uniform(math.log(64 << 10), math.log(7 * MB))))
                fill(filler, prefix, free)
                trial.detail = f"free {free >> 10} KB"
            log = self.log(trial, "starved")
            trial.first_exit, _ = self.run(machine, self.action(trial.kind, machine, before), log)
            snap = machine.snapshot(folder)
            trial.after = self.describe(machine, snap)
            trial.left = leftover_kinds(snap)
            self.found(trial, machine, "after-starved", self.check_starved(trial, machine, snap, log))
            if fresh_tmpfs:
                subprocess.run(["mount", "-o", "remount,size=256m", str(prefix)], check=True)
            filler.unlink(missing_ok=True)
            self.finish(trial, machine, snap)
        finally:
            subprocess.run(["umount", "-l", str(prefix)], check=False)

    def check_starved(self, trial: Trial, machine: Machine, snap, log: Path) -> list:
        """A run that ran out of space ended by itself: it succeeded with the product whole, or
        failed saying why, having done all of its work or none of it (a failed repair leaves
        the product as it was)."""
        code = trial.first_exit
        problems = [("crash", f"the run died of signal {-code}")] if code < 0 else []
        installed = machine.installed(snap, self.setup, with_engine=True)
        absent = machine.absent(snap, self.baseline(trial.scope))
        if code == 0:
            problems += absent if trial.kind == "remove" else installed
        elif trial.kind == "repair":
            problems += installed
        elif installed and absent:
            problems.append(("half-done", "the product is neither whole nor gone: "
                             + "; ".join(detail for _, detail in installed)))
        problems += machine.leftovers(snap) + machine.cache_whole(snap, self.setup)
        # The script answers 30 or 31 when the installer failed; the installer's log, in the
        # trace log, must name the cause. (A silent run ended by a run-time error, 11, has no
        # place to say why.)
        if code in (30, 31):
            text = (read_log(log) + read_log(log.with_suffix(".out"))).casefold()
            if not any(cause in text for cause in SPACE_CAUSE):
                problems.append(("cause-logged", f"the run answered {code} and its log does not say that space "
                                 "ran out"))
        return problems

    def finish(self, trial: Trial, machine: Machine, snap, needs_next: bool = True):
        """The next run completes what the first left; the machine then holds the product whole
        (or, after a removal, not at all), and its removal through the entry leaves it fresh."""
        folder = self.trial_folder(trial)
        left_before = {p.name for p in snap.temp_entries}
        try:
            problems = []
            if needs_next:
                argv = self.action(trial.kind, machine, snap)
                if argv is None and trial.kind == "repair":
                    problems.append(("next-run", "no uninstall entry to repair from; the setup is run instead"))
                    argv = self.action("setup", machine, snap)
                if argv is None and trial.kind == "remove":
                    # Killed once it had unregistered the product: whatever it left must go with
                    # the next setup run on the machine and that installation's removal.
                    code, _ = self.run(machine, self.action("setup", machine, snap), self.log(trial, "next-setup"))
                    if code != 0:
                        problems.append(("next-run", f"the setup run after it answered {code}: "
                                         f"{first_error(self.log(trial, 'next-setup'))}"))
                    snap = machine.snapshot(folder)
                    argv = self.action("remove", machine, snap)
                if argv is not None:
                    trial.next_exit, _ = self.run(machine, argv, self.log(trial, "next"))
                    if trial.next_exit != 0:
                        problems.append(("next-run", f"answered {trial.next_exit}: "
                                         f"{first_error(self.log(trial, 'next'))}"))
                snap = machine.snapshot(folder)
            problems += machine.leftovers(snap, left_before) + machine.cache_whole(snap, self.setup)
            if trial.kind == "remove":
                self.found(trial, machine, "after-next", problems + machine.absent(snap, self.baseline(trial.scope)))
                return
            problems += machine.installed(snap, self.setup, with_engine=trial.kind != "install")
            self.found(trial, machine, "after-next", problems)
            argv = self.removal(trial.kind, machine, snap)
            if argv is None:
                return
            code, _ = self.run(machine, argv, self.log(trial, "removal"))
            problems = [] if code == 0 else [("final-removal", f"answered {code}: "
                                                               f"{first_error(self.log(trial, 'removal'))}")]
            snap = machine.snapshot(folder)
            problems += machine.absent(snap, self.baseline(trial.scope)) + machine.leftovers(snap, left_before)
            self.found(trial, machine, "after-removal", problems)
        except RunTimeout as timeout:
            trial.problems.append(("timeout", str(timeout)))

    def describe(self, machine: Machine, snap) -> str:
        state = machine.installer_state(snap, self.setup)
        return state + (" with entry" if snap.entry() is not None else "")

    # --- the campaign ---------------------------------------------------------------------------

    def settle(self, trial: Trial) -> Trial:
        """Sorts the trial's problems into failures and waived ones and frees its folder when it
        passed."""
        trial.problems = list(dict.fromkeys(trial.problems))
        trial.waived = [p for p in trial.problems if p[0] in self.waived]
        trial.problems = [p for p in trial.problems if p[0] not in self.waived]
        if not trial.problems and not trial.waived:
            shutil.rmtree(self.trial_folder(trial), ignore_errors=True)
        return trial

    def run_trial(self, trial_id: str) -> Trial:
        trial = Trial(trial_id)
        try:
            if trial.mode == "disk-full":
                self.disk_full_trial(trial)
            else:
                self.kill_trial(trial, unkilled=trial.mode == "reference")
        except RunTimeout as timeout:
            trial.problems.append(("timeout", str(timeout)))
        return self.settle(trial)

    def disk_full_in_namespace(self, trial_id: str) -> Trial:
        """Runs a disk-full trial in a child inside a user and mount namespace."""
        result = self.work / "trials" / (trial_id.replace("/", "-") + ".json")
        argv = ["unshare", "-rm", sys.executable, str(Path(__file__).resolve()), "--child", trial_id,
                "--json", str(result)] + self.common_arguments()
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0 or not result.is_file():
            trial = Trial(trial_id)
            trial.problems.append(("campaign", f"the trial's child failed: {done.stdout.strip()[-400:]}"))
            return trial
        trial = Trial(**json.loads(result.read_text()))
        trial.problems = [tuple(p) for p in trial.problems]
        trial.waived = [tuple(p) for p in trial.waived]
        result.unlink()
        return trial

    def common_arguments(self) -> list:
        args = ["--bin", str(self.bin_dir), "--work", str(self.work), "--files", str(self.args.files),
                "--bytes", str(self.args.bytes), "--window", ",".join(map(str, self.args.window))]
        for check in self.args.waive:
            args += ["--waive", check]
        return args + (["--keep-failed"] if self.args.keep_failed else [])

    def measure(self, kinds) -> list:
        trials = [self.run_trial(f"reference/{kind}/0") for kind in kinds]
        for trial in trials:
            report(trial)
        return trials


def leftover_kinds(snap) -> list:
    """What of a run's temporary files its end left: "support folder", "exchange file"."""
    names = {p.name for p in snap.temp_entries}
    return (["support folder"] if any(n.startswith("zep") and n[3:].isdigit() for n in names) else []) + \
        (["exchange file"] if product.PRODUCT_CODE in names else [])


def processes_of(machine: Machine) -> list:
    """(pid, name) of the processes that run with the machine's prefix."""
    mark = b"QUILLSET_PREFIX=" + str(machine.prefix).encode() + b"\0"
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if mark in (entry / "environ").read_bytes() + b"\0":
                found.append((int(entry.name), (entry / "comm").read_text().strip()))
        except OSError:
            continue
    return found


def mount_tmpfs(folder: Path, size: int):
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)], check=True)


def fill(filler: Path, folder: Path, free: int):
    """Takes the folder's disk down to `free` bytes with one file."""
    stat = os.statvfs(folder)
    size = stat.f_bavail * stat.f_frsize - free
    if size > 0:
        with open(filler, "wb") as stream:
            os.posix_fallocate(stream.fileno(), 0, size)


def read_log(path: Path) -> str:
    """The trace log as text: UTF-16LE as the engine writes it, or 8-bit."""
    if not path.is_file():
        return ""
    data = path.read_bytes()
    if len(data) > 1 and data[1] == 0:
        return data.decode("utf-16-le", errors="replace")
    return data.decode("latin-1")


def first_error(log: Path) -> str:
    lines = [line.strip() for line in (read_log(log.with_suffix(".out")) + "\n" + read_log(log)).splitlines()]
    hits = [line for line in lines if any(word in line.casefold() for word in ("error", "fail", "cannot", "could not"))]
    return (hits[0] if hits else "no error in its log")[:300]


def report(trial: Trial, verbose: bool = True):
    mark = "FAIL" if trial.problems else ("waived" if trial.waived else "ok")
    if verbose or trial.problems:
        print(f"{mark:6} {trial.id:24} {trial.scope:11} {trial.detail:26} exit {trial.first_exit!s:4} "
              f"after: {trial.after:22} next: {trial.next_exit!s:4}", flush=True)
    for check, detail in trial.problems + trial.waived:
        print(f"         {check}: {detail}", flush=True)


def summary(trials: list, replay_command: str) -> bool:
    table = collections.OrderedDict()
    for trial in trials:
        row = table.setdefault((trial.mode, trial.kind), collections.Counter())
        row["trials"] += 1
        row["killed"] += trial.killed
        row["consistent"] += trial.consistent
        row["completed"] += trial.completed
        row["failed"] += bool(trial.problems)
        row["waived"] += bool(trial.waived) and not trial.problems
        row["after:" + (trial.after or "-")] += 1
        for left in trial.left:
            row["left:" + left] += 1
    print("\nmode       kind     trials killed consistent next-run-completed failed waived  states after the run")
    for (mode, kind), row in table.items():
        states = ", ".join(f"{k[6:]} {v}" for k, v in sorted(row.items()) if k.startswith("after:"))
        left = ", ".join(f"{k[5:]} {v}" for k, v in sorted(row.items()) if k.startswith("left:"))
        states += f" (left: {left})" if left else ""
        print(f"{mode:10} {kind:8} {row['trials']:6} {row['killed']:6} {row['consistent']:10} "
              f"{row['completed']:18} {row['failed']:6} {row['waived']:6}  {states}")
    totals = collections.Counter()
    for row in table.values():
        totals.update(row)
    print(f"{'all':19} {totals['trials']:6} {totals['killed']:6} {totals['consistent']:10} "
          f"{totals['completed']:18} {totals['failed']:6} {totals['waived']:6}")
    checks = collections.Counter(check for trial in trials for check, _ in trial.problems)
    waived = collections.Counter(check for trial in trials for check, _ in trial.waived)
    if checks:
        print("failed checks: " + ", ".join(f"{c} {n}" for c, n in checks.most_common()))
    if waived:
        print("waived checks: " + ", ".join(f"{c} {n}" for c, n in waived.most_common()))
    failed = [t for t in trials if t.problems]
    if failed:
        print(f"failed trials (replay one with: {replay_command} --replay ID):")
    for trial in failed:
        print(f"  {trial.id}: {', '.join(dict.fromkeys(check for check, _ in trial.problems))}")
    return not failed


def namespaces_work() -> bool:
    probe = subprocess.run(["unshare", "-rm", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def window(text: str) -> tuple:
    start, end = (float(x) for x in text.split(","))
    if not 0 <= start <= end:
        raise argparse.ArgumentTypeError("FROM,TO with 0 <= FROM <= TO")
    return start, end


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.environ.get("QUILLSET_BIN", ""), help="the built programs (QUILLSET_BIN)")
    parser.add_argument("--work", help="folder for the setup and the trials (default: a new temporary one)")
    parser.add_argument("--kills", type=int, default=100, help="killed runs, shared evenly by the kinds")
    parser.add_argument("--disk-full", type=int, default=40, help="disk-full runs, shared by setup, repair, remove")
    parser.add_argument("--kinds", default=",".join(KINDS), help="kinds of run to kill")
    parser.add_argument("--seed", type=int, help="first trial seed (default: drawn)")
    parser.add_argument("--window", type=window, default=(0.0, 1.0), metavar="FROM,TO",
                        help="the part of a run's duration kills fall in, as fractions (default 0,1)")
    parser.add_argument("--files", type=int, default=300, help="files of the product")
    parser.add_argument("--bytes", type=int, default=3_000_000, help="size of the product's files together")
    parser.add_argument("--waive", action="append", default=[],
                        help="a check whose failures are reported but do not fail the campaign")
    parser.add_argument("--keep-failed", action="store_true", help="keep the machines of failed trials")
    parser.add_argument("--replay", action="append", default=[], help="run only this trial id (repeatable)")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    parser.add_argument("--json", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.bin:
        parser.error("--bin or QUILLSET_BIN names the built programs")
    own_work = args.work is None
    if own_work:
        args.work = tempfile.mkdtemp(prefix="quillset-campaign-")
    campaign = Campaign(args)

    if args.child:  # one disk-full trial inside the namespace the parent made
        trial = campaign.run_trial(args.child)
        Path(args.json).write_text(json.dumps(dataclasses.asdict(trial)))
        return 0

    replay = " ".join([sys.executable, str(Path(__file__).resolve())] + campaign.common_arguments())
    kinds = [k for k in args.kinds.split(",") if k]
    wanted = args.replay
    # The unkilled runs measure the kinds' durations (and show that the checks pass them).
    needed = {t.split("/")[1] for t in wanted if not t.startswith("disk-full")} if wanted else set(kinds)
    if not wanted and not args.kills:
        needed = set()
    print(f"setup: {campaign.setup.folder} ({len(campaign.setup.files)} files); work folder: {campaign.work}")
    trials = campaign.measure(sorted(needed & set(KINDS), key=KINDS.index))
    if any(t.problems for t in trials):
        print("the unkilled runs already fail: the figures below would mean nothing")
        summary(trials, replay)
        return 1
    can_starve = namespaces_work()
    if not can_starve:
        print("disk-full trials skipped: this host refuses user and mount namespaces (unshare -rm)")
    seed = args.seed if args.seed is not None else random.randrange(1, 10**6) * 1000
    print(f"seed {seed}")

    if not wanted:
        kills = collections.Counter({kind: args.kills // len(kinds) for kind in kinds})
        for kind in kinds[:args.kills % len(kinds)]:
            kills[kind] += 1
        for i in range(args.disk_full if can_starve else 0):
            wanted.append(f"disk-full/{DISK_FULL_KINDS[i % len(DISK_FULL_KINDS)]}/{seed + i}")
    else:
        kills = collections.Counter()
    # A run can end before its kill comes: kill trials go on until each kind has its kills.
    n = 0
    while any(kills.values()) and n < 3 * args.kills:
        kind = kinds[n % len(kinds)]
        if kills[kind]:
            trial = campaign.run_trial(f"kill/{kind}/{seed + n}")
            kills[kind] -= trial.killed
            trials.append(trial)
            report(trial, verbose=False)
        n += 1
    for trial_id in wanted:
        if trial_id.startswith("disk-full/"):
            if not can_starve:
                continue
            trial = campaign.disk_full_in_namespace(trial_id)
        else:
            trial = campaign.run_trial(trial_id)
        trials.append(trial)
        report(trial, verbose=bool(args.replay))
    passed = summary(trials, replay)
    if own_work and passed:
        shutil.rmtree(args.work, ignore_errors=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
