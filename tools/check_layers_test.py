#!/usr/bin/env python3
"""tools/check_layers.py on small trees of its own (each in a temporary directory, removed however
the test ends): what it reads from the declarations and which includes it refuses, apart from the
program's own tree, whose declarations may change."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# Three floors: top uses mid PRIVATE, mid uses base PUBLIC (so top sees base too); base has a
# private header; side uses base PRIVATE (so its users do not see base through it); a program
# uses top; tests/ is no library.
TREE = {
    "CMakeLists.txt": "kestro1_program(prog SOURCES top/main.cpp USES kestro1_top)\n",
    "base/CMakeLists.txt": "kestro1_library(kestro1_base SOURCES b.cpp HEADERS b.h\n"
                           "  PRIVATE_HEADERS inner.h)  # a comment (with parentheses)\n",
    "base/b.h": "", "base/b.cpp": "", "base/inner.h": "",
    "mid/CMakeLists.txt": "kestro1_library(kestro1_mid SOURCES m.cpp HEADERS m.h\n"
                          "  PUBLIC kestro1_base PRIVATE ${CMAKE_DL_LIBS})\n",
    "mid/m.h": "", "mid/m.cpp": "",
    "side/CMakeLists.txt": "kestro1_library(kestro1_side SOURCES s.cpp HEADERS s.h\n"
                           "  PRIVATE kestro1_base)\n",
    "side/s.h": "", "side/s.cpp": "",
    "side/sub/CMakeLists.txt": "kestro1_library(kestro1_sub SOURCES u.cpp HEADERS u.h)\n",
    "side/sub/u.h": "", "side/sub/u.cpp": "",
    "top/CMakeLists.txt": "kestro1_library(kestro1_top SOURCES t.cpp HEADERS t.h\n"
                          "  PRIVATE kestro1_mid kestro1_side)\n",
    "top/t.h": "", "top/t.cpp": "", "top/main.cpp": "",
    "tests/support/h.h": "", "tests/t.cpp": "",
    "tools/x.cpp": "",
}


def run_check(files, *args):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root, *args],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr


class Includes(unittest.TestCase):
    def test_each_include_as_the_declarations_allow(self):
        cases = [  # file, include, passes
            ("top/t.cpp", "mid/m.h", True),             # a used library
            ("top/t.cpp", "base/b.h", True),            # passed on PUBLIC by mid
            ("top/t.cpp", "side/s.h", True),
            ("top/t.cpp", "side/sub/u.h", False),       # a library of its own in a subfolder
            ("side/s.cpp", "side/sub/u.h", False),
            ("top/t.cpp", "top/t.h", True),             # its own
            ("mid/m.cpp", "top/t.h", False),            # up a floor
            ("base/b.cpp", "mid/m.h", False),
            ("base/b.cpp", "base/inner.h", True),       # its own private header
            ("mid/m.cpp", "base/inner.h", False),       # another library's private header
            ("tests/t.cpp", "base/inner.h", False),
            ("top/main.cpp", "mid/m.h", False),         # the program uses top alone
            ("top/main.cpp", "top/t.h", True),
            ("top/t.cpp", "tests/support/h.h", False),  # no library includes the tests
            ("tests/t.cpp", "tests/support/h.h", True),
            ("tests/t.cpp", "side/sub/u.h", True),      # the tests see every public header
            ("tools/x.cpp", "tests/support/h.h", False),
            ("top/t.cpp", "../mid/m.h", False),         # past its folder
            ("mid/m.cpp", "/usr/include/stdio.h", False),
            ("mid/m.cpp", "m.h", False),                # not from the top
            ("mid/m.cpp", "mid/none.h", False),         # no such header
        ]
        for file, header, passes in cases:
            with self.subTest(file=file, header=header):
                code, out = run_check(TREE, "--probe", file, header)
                self.assertEqual(code, 0 if passes else 1, out)
                if not passes:
                    self.assertTrue(out.startswith(f"{file}:1: {header}: "), out)

    def test_the_whole_tree_with_its_findings_by_line(self):
        self.assertEqual(run_check(TREE), (0, ""))
        wrong = dict(TREE)
        wrong["mid/m.cpp"] = '#include "mid/m.h"\n#include <vector>\n#include "top/t.h"\n'
        wrong["base/b.h"] = '#include <base/../mid/m.h>\n'
        code, out = run_check(wrong)
        self.assertEqual(code, 1)
        self.assertEqual([line.split(": ")[0] for line in out.splitlines()],
                         ["base/b.h:1", "mid/m.cpp:3"], out)


class Declarations(unittest.TestCase):
    def test_libraries_that_use_each_other_are_refused(self):
        cycle = dict(TREE)
        cycle["base/CMakeLists.txt"] = "kestro1_library(kestro1_base SOURCES b.cpp PRIVATE kestro1_top)\n"
        code, out = run_check(cycle)
        self.assertNotEqual(code, 0)
        self.assertIn("use each other", out)
        self.assertIn("kestro1_base", out)

    def test_a_use_of_an_undeclared_library_is_refused(self):
        unknown = dict(TREE)
        unknown["top/CMakeLists.txt"] = "kestro1_library(kestro1_top SOURCES t.cpp PUBLIC kestro1_none)\n"
        code, out = run_check(unknown)
        self.assertNotEqual(code, 0)
        self.assertIn("kestro1_none", out)


if __name__ == "__main__":
    unittest.main()
