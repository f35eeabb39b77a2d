#!/usr/bin/env python3
"""The layer check passes the project's tree and fails on what it is for: an
include that climbs, a circle of includes or links, a file of no layer."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECKER = os.path.join(TOP, "cmake", "checklayers.py")

TABLE = """\
# Layers

| layer | library | sources |
|---|---|---|
| 1 | `low_*` | `low/*/` |
| 2 | `mid_a` | `mida/` |
| 2 | `mid_b` | `midb/` |
| 3 | `top` | `top/`, `mida/main.cpp` |
"""


def run(root):
    result = subprocess.run([sys.executable, CHECKER, "--root", root],
                            capture_output=True, text=True, check=False)
    return result.returncode, result.stdout, result.stderr


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(textwrap.dedent(text))


class Scratch(unittest.TestCase):
    """A small tree of four layers, clean until a case plants its fault."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        write(self.root, {
            "docs/architecture.md": TABLE,
            "low/os/os.h": "#pragma once\n",
            "low/mem/mem.h": '#include "low/os/os.h"\n',
            "mida/a.cpp": '#include "mida/a.h"\n#include "midb/b.h"\n#include <vector>\n',
            "mida/a.h": '#include "low/mem/mem.h"\n',
            "mida/main.cpp": '#include "top/top.h"\n',
            "midb/b.h": '#include "low/os/os.h"\n',
            "midb/CMakeLists.txt": "brisko_library(mid_b DEPS low_os)\n",
            "top/top.h": '#include "mida/a.h"\n#include "midb/b.h"\n',
        })

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_a_clean_tree_passes_and_prints_its_graph(self):
        code, out, err = run(self.root)
        self.assertEqual(code, 0, err)
        self.assertIn("1: low_mem low_os", out)
        self.assertIn("mid_a -> low_mem mid_b\n", out)  # mida/main.cpp is top's
        self.assertIn("top -> mid_a mid_b", out)

    def test_faults_fail_and_are_named(self):
        cases = [
            ("an include that climbs", {"midb/b.cpp": '#include "low/os/os.h"\n#include "top/top.h"\n'},
             "midb/b.cpp:2: mid_b (layer 2) includes top/top.h of top (layer 3)"),
            ("a circle of includes in one layer", {"midb/b.cpp": '#include "mida/a.h"\n'},
             "circle: mid_a <-> mid_b"),
            ("a circle of links", {"mida/CMakeLists.txt": "brisko_library(mid_a DEPS mid_b)\n",
                                   "midb/CMakeLists.txt": "brisko_library(mid_b\n  DEPS low_os mid_a)\n"},
             "circle: mid_a <-> mid_b"),
            ("a link that climbs", {"midb/CMakeLists.txt": "brisko_library(mid_b DEPS top)\n"},
             "mid_b links top, a library of layer 3 above its own 2"),
            ("a source of no layer", {"stray/x.cpp": "", "docs/architecture.md": TABLE + "| 3 | `stray` | `stray/sub/` |\n"},
             "stray/x.cpp: belongs to no library"),
            ("an include of a project file of no layer", {"tools/w.h": "", "midb/b.cpp": '#include "tools/w.h"\n'},
             "includes tools/w.h, which belongs to no layer"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                self.setUp()
                write(self.root, files)
                code, _, err = run(self.root)
                self.assertEqual(code, 1, name)
                self.assertIn(message, err)
                self.tearDown()
        self.setUp()  # for tearDown

    def test_a_table_that_cannot_be_read_is_its_own_error(self):
        write(self.root, {"docs/architecture.md": "# Layers\n\nno table here\n"})
        code, _, err = run(self.root)
        self.assertEqual(code, 2)
        self.assertIn("no table headed", err)


class ProjectTree(unittest.TestCase):
    """The project itself, and a scratch copy of it with a fault planted."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        ignore = shutil.ignore_patterns("build*", ".git", "*.png", "*.bin", "corpus")
        for name in os.listdir(TOP):
            src = os.path.join(TOP, name)
            if name.startswith(("build", ".")) or name in ("tests", "tools", "bench"):
                continue
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(cls.root, name), ignore=ignore)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def plant(self, path, line):
        full = os.path.join(self.root, path)
        with open(full, encoding="utf-8") as src:
            original = src.read()
        self.addCleanup(lambda: open(full, "w", encoding="utf-8").write(original))
        with open(full, "w", encoding="utf-8") as out:
            out.write(line + "\n" + original)

    def test_the_project_passes(self):
        code, out, err = run(TOP)
        self.assertEqual(code, 0, err)
        self.assertIn("brisko_game ->", out)

    def test_a_planted_fault_fails(self):
        cases = [
            ("the world includes the game's top", "world/minigame.cpp", '#include "core/GameState.h"',
             "world/minigame.cpp:1: brisko_world (layer 7) includes core/GameState.h of brisko_game (layer 9)"),
            ("the engine and the effects include each other", "engine/render/engine.cpp",
             '#include "effects/partfx.h"', "circle: "),
        ]
        for name, path, line, message in cases:
            with self.subTest(name):
                self.plant(path, line)
                code, _, err = run(self.root)
                self.assertEqual(code, 1, name)
                self.assertIn(message, err)
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
