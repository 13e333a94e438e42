#!/usr/bin/env python3
"""The include checker over small trees: what it lets through and how it names a broken rule."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

RULES = """
top/          -> low/ base/
low/          -> base/
low/special.cpp -> top/entry.h
low/sub/      -> base/
base/         -> -
harness/      -> *
host low/sub/ harness/
framework gtest/ -> harness/
except top/main.cpp -> low/sub/ : the composition root builds the host's implementation
"""

# The headers every case can include.
HEADERS = ["top/entry.h", "low/api.h", "low/sub/impl.h", "base/types.h", "harness/fixture.h"]


def run_checker(files, rules=RULES):
    with tempfile.TemporaryDirectory() as root:
        for path, text in list(files.items()) + [(header, "#pragma once\n") for header in HEADERS]:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        with open(os.path.join(root, "rules.txt"), "w", encoding="utf-8") as out:
            out.write(rules)
        result = subprocess.run([sys.executable, CHECKER, "--root", root, "--rules", os.path.join(root, "rules.txt")],
                                capture_output=True, text=True)
        return result.returncode, result.stderr


class CheckIncludesTest(unittest.TestCase):
    def test_allowed_includes_pass(self):
        code, err = run_checker({
            "top/a.cpp": '#include "low/api.h"\n#include "base/types.h"\n#include <vector>\n#include <stdint.h>\n',
            "low/special.cpp": '#include "top/entry.h"\n',
            "low/b.cpp": '#include "api.h"\n',  # found beside the file
            "low/sub/c.cpp": '#include <unistd.h>\n#include <sys/stat.h>\n#include "base/types.h"\n',
            "top/main.cpp": '#include "low/sub/impl.h"\n',
            # A test finds headers from the test folder it is built with.
            "harness/tests/support/s.h": "#pragma once\n",
            "harness/tests/unit/t.cpp": '#include <gtest/gtest.h>\n#include "top/entry.h"\n#include "support/s.h"\n'
                                        '#include <signal.h>\n',
        })
        self.assertEqual((code, err), (0, ""))

    def test_broken_rules_name_file_line_include_and_rule(self):
        cases = [
            ({"low/up.cpp": '// comment\n#include "top/entry.h"\n'},
             'low/up.cpp:2: #include "top/entry.h": top/entry.h belongs to top/; low/ may include only low/, base/'),
            # A sub-folder with a line of its own is not part of its parent's rights.
            ({"top/deep.cpp": '#include "low/sub/impl.h"\n'}, "low/sub/impl.h belongs to low/sub/"),
            # A file's own line adds to that file only.
            ({"low/other.cpp": '#include "top/entry.h"\n'}, "low/other.cpp:1"),
            # Relative spellings are resolved to the header they name.
            ({"base/rel.h": '#include "../low/api.h"\n'}, "low/api.h belongs to low/; base/ may include only base/"),
            ({"low/host.cpp": "#include <fcntl.h>\n"}, "low/host.cpp:1: #include <fcntl.h>: a host header"),
            ({"low/sig.cpp": "#include <csignal>\n"}, "a host header"),
            ({"low/t.cpp": "#include <gtest/gtest.h>\n"}, "a framework header; only harness/ may include it"),
            ({"low/gone.cpp": '#include "low/missing.h"\n'}, "no such header in the source tree"),
            ({"stray/x.cpp": "#include <vector>\n"}, "stray/x.cpp: no line of"),
            ({"base/ok.h": "#include <string>\n", "base/no.cpp": '#include "harness/fixture.h"\n'},
             "harness/fixture.h belongs to harness/"),
        ]
        for files, message in cases:
            with self.subTest(message=message):
                code, err = run_checker(files)
                self.assertEqual(code, 1)
                self.assertIn(message, err)
                self.assertIn("1 include(s) break the module rules", err)

    def test_bad_rules_are_refused(self):
        for rules, message in [
            ("except top/ -> low/\n", "an exception needs its reason"),
            ("top/ low/\n", "expected 'FROM -> TO ...'"),
            ("framework gtest/ harness/\n", "expected 'framework PREFIX -> FOLDER ...'"),
        ]:
            with self.subTest(rules=rules):
                code, err = run_checker({"top/a.cpp": "\n"}, rules)
                self.assertEqual(code, 1)
                self.assertIn(message, err)

    def test_build_files_are_left_out(self):
        code, err = run_checker({"build/CMakeCache.txt": "", "build/CMakeFiles/id.cpp": '#include "top/entry.h"\n',
                                 ".git/hook.cpp": '#include "nowhere.h"\n'})
        self.assertEqual((code, err), (0, ""))


if __name__ == "__main__":
    unittest.main()
