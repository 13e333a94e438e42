#!/usr/bin/env python3
"""Checks every source file's #include lines against the module table (include_rules.txt).

Usage: check_includes.py [--root DIR] [--rules FILE] [--stamp FILE --depfile FILE]

Prints one line per include that breaks a rule, naming the file, the line, the include and
the rule, and exits with 1 if there is any. With --stamp the build records a successful run;
the depfile lists every file and folder read, so the build runs the check again when a source
changes or a file is added.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Standard headers are for everyone; <csignal> and <signal.h> are left out on purpose: signals
# are the host's.
CXX_STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())
C_STANDARD = set("""
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h stdarg.h
stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())


class RulesError(Exception):
    pass


class Rules:
    """The table: what each folder (or single file) may include, and who may use host headers."""

    def __init__(self, path):
        self.path = path
        self.allowed = {}  # folder or file -> set of folders/headers, "*" for all
        self.host = set()
        self.frameworks = []  # (prefix, folders)
        with open(path, encoding="utf-8") as rules:
            for number, line in enumerate(rules, 1):
                line = line.split("#", 1)[0].strip()
                if line:
                    self._read(line, f"{path}:{number}")
        self.folders = sorted((key for key in self.allowed if key.endswith("/")), key=len, reverse=True)

    def _read(self, line, where):
        words = line.split()
        if words[0] == "host":
            self.host.update(words[1:])
        elif words[0] == "framework":
            if len(words) < 4 or words[2] != "->":
                raise RulesError(f"{where}: expected 'framework PREFIX -> FOLDER ...'")
            self.frameworks.append((words[1], set(words[3:])))
        else:
            exception = words[0] == "except"
            if exception:
                line, _, reason = line[len("except"):].partition(" : ")
                if not reason.strip():
                    raise RulesError(f"{where}: an exception needs its reason after ' : '")
            source, arrow, targets = line.partition("->")
            if not arrow or not source.strip() or len(source.split()) != 1:
                raise RulesError(f"{where}: expected 'FROM -> TO ...'")
            targets = set(targets.split()) - {"-"}
            self.allowed.setdefault(source.strip(), set()).update(targets)

    def folder_of(self, path):
        """The longest folder of the table that holds path, or None."""
        return next((folder for folder in self.folders if path.startswith(folder)), None)

    def may_include(self, source, header):
        folder = self.folder_of(source)
        rights = self.allowed.get(folder, set()) | self.allowed.get(source, set())
        return "*" in rights or header in rights or self.folder_of(header) in rights | {folder}

    def rights_text(self, source):
        folder = self.folder_of(source)
        rights = sorted(self.allowed.get(folder, set()) | self.allowed.get(source, set()))
        return f"{folder} may include only {', '.join([folder] + rights)}"


def source_files(root):
    """Every C and C++ file below root, leaving out hidden and build folders."""
    files, folders = [], []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders if not name.startswith(".")
                               and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt")))
        folders.append(folder)
        files += [os.path.join(folder, name) for name in sorted(names) if name.endswith(SOURCE_SUFFIXES)]
    return files, folders


def resolve(root, source, header):
    """The repository path a quoted include names, searched as the compiler does: the file's own
    folder, the source root, include/, and the test folder a test is built with."""
    source_folder = os.path.dirname(source)
    search = [source_folder, "", "include"]
    parts = source_folder.split("/")
    search += ["/".join(parts[:i + 1]) for i, part in enumerate(parts) if part == "tests"]
    for folder in search:
        candidate = os.path.normpath(os.path.join(folder, header))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_file(root, rules, source):
    """The broken rules of one file (relative to root), as messages."""
    problems = []
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE_LINE.match(line)
            if not match:
                continue
            quoted, header = match.group(1) == '"', match.group(2)
            spelled = f'"{header}"' if quoted else f"<{header}>"
            where = f"{source}:{number}: #include {spelled}"
            project_header = resolve(root, source, header) if quoted else None
            if not quoted and os.path.isfile(os.path.join(root, "include", header)):
                project_header = os.path.join("include", header)
            if quoted and project_header is None:
                problems.append(f"{where}: no such header in the source tree")
            elif project_header:
                if not rules.may_include(source, project_header):
                    owner = rules.folder_of(project_header) or "a folder without a rule"
                    problems.append(f"{where}: {project_header} belongs to {owner}; {rules.rights_text(source)}")
            elif header in CXX_STANDARD or header in C_STANDARD:
                continue
            else:
                framework = next((folders for prefix, folders in rules.frameworks if header.startswith(prefix)), None)
                folder = rules.folder_of(source)
                if framework is not None:
                    if folder not in framework:
                        problems.append(f"{where}: a framework header; only {', '.join(sorted(framework))} may include it")
                elif folder not in rules.host:
                    problems.append(f"{where}: a host header; only {', '.join(sorted(rules.host))} may include host headers")
    return problems


def write_depfile(depfile, stamp, read):
    escaped = " \\\n  ".join(path.replace(" ", "\\ ") for path in read)
    with open(depfile, "w", encoding="utf-8") as out:
        out.write(f"{stamp}: \\\n  {escaped}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--rules", default=os.path.join(here, "include_rules.txt"))
    parser.add_argument("--stamp")
    parser.add_argument("--depfile")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    try:
        rules = Rules(arguments.rules)
    except (OSError, RulesError) as error:
        print(f"include rules: {error}", file=sys.stderr)
        return 1

    files, folders = source_files(root)
    problems = []
    for path in files:
        source = os.path.relpath(path, root)
        if rules.folder_of(source) is None and source not in rules.allowed:
            problems.append(f"{source}: no line of {arguments.rules} says what its folder may include")
            continue
        problems += check_file(root, rules, source)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) break the module rules of {arguments.rules}", file=sys.stderr)
        return 1
    if arguments.depfile:
        write_depfile(arguments.depfile, arguments.stamp, [os.path.abspath(arguments.rules), os.path.abspath(__file__)] + folders + files)
    if arguments.stamp:
        with open(arguments.stamp, "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
