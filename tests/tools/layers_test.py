#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The layering rules seen failing on small broken trees.

FolderRules runs tools/check_folder_layers.py on a tree made for each case; LibraryHeaders
builds the CMake project in tests/tools/layers, whose libraries are made by tools/Layers.cmake,
and expects the compiler to refuse a header a case does not reach through its links.

Usage: layers_test.py SOURCE_DIR CMAKE [CXX_COMPILER]
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]
CMAKE = sys.argv[2] if len(sys.argv) > 2 else "cmake"
CXX = sys.argv[3] if len(sys.argv) > 3 else ""

EXPORTS = "{\n    global:\n        OpenCOM; CloseCOM; PurgeCOM;\n    local:\n        *;\n};\n"
# A tree that keeps every rule: the bus calls the port, shell uses the bus and names the port
# only in a comment and a string, a qt/ part includes Qt.
CLEAN = {
    "uartio/exports.map": EXPORTS,
    "uartio/uartio.h": "int CloseCOM();\n",
    "bus/OneWire.h": "void CloseLine();\n",
    "bus/OneWire.cpp": '#include "bus/OneWire.h"\n#include "uartio/uartio.h"\n'
                       "void CloseLine() { CloseCOM(); }\n",
    "measure/qt/ReadTemp.cpp": "#include <QThread>\n",
    "shell/Main.cpp": '#include "bus/OneWire.h"\n#include "measure/qt/ReadTemp.h"\n'
                      '// the bus calls CloseCOM() for us\nconst char* text = "CloseCOM()";\n'
                      "int main() { CloseLine(); }\n",
    "shell/CMakeLists.txt":
        "target_include_directories(x PRIVATE ${PROJECT_SOURCE_DIR}/shell/gen)\n",
}


def Missing(header):
    """The compiler's words (GCC's or Clang's) for a header it cannot find."""
    return re.escape(header) + r"(: No such file|' file not found)"


class FolderRules(unittest.TestCase):
    def check(self, changes):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in {**CLEAN, **changes}.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            run = subprocess.run([sys.executable, str(SOURCE / "tools/check_folder_layers.py"),
                                  str(root)], capture_output=True, text=True)
            return run.returncode, run.stderr

    def test_clean_tree_passes(self):
        self.assertEqual(self.check({}), (0, ""))

    def test_each_break_fails_naming_it(self):
        cases = [
            ("include cycle", {"bus/OneWire.h": '#include "shell/Main.h"\n'},
             "folder cycle: bus -> shell -> bus"),
            ("Qt in Qt-free code", {"measure/Decode.cpp": "#include <QString>\n"},
             "measure/Decode.cpp: Qt-free code includes QString"),
            ("qt/ header in Qt-free code",
             {"measure/Cycle.cpp": '#include "measure/qt/ReadTemp.h"\n'},
             "measure/Cycle.cpp: Qt-free code includes measure/qt/ReadTemp.h"),
            ("port interface above the bus", {"shell/Port.cpp": '#include "uartio/uartio.h"\n'},
             "shell/Port.cpp: only the bus uses the serial port, not uartio/uartio.h"),
            ("port call above the bus",
             {"shell/Port.cpp": "int PurgeCOM();\nvoid F() { PurgeCOM(); }\n"},
             "shell/Port.cpp: only the bus calls the serial port, not PurgeCOM"),
            ("include around the published headers",
             {"shell/Up.cpp": '#include "../bus/OneWire.h"\n'},
             "shell/Up.cpp: ../bus/OneWire.h steps around the published headers"),
            ("source root on an include path",
             {"shell/CMakeLists.txt":
              "target_include_directories(x PUBLIC ${PROJECT_SOURCE_DIR})\n"},
             "shell/CMakeLists.txt: the source root on an include path"),
        ]
        for what, changes, message in cases:
            with self.subTest(what):
                code, errors = self.check(changes)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)


class LibraryHeaders(unittest.TestCase):
    @staticmethod
    def configure(build, *options):
        command = [CMAKE, "-S", str(SOURCE / "tests/tools/layers"), "-B", str(build),
                   f"-DQM52_SOURCE_DIR={SOURCE}", *options]
        if CXX:
            command.append(f"-DCMAKE_CXX_COMPILER={CXX}")
        if shutil.which("ninja"):
            command += ["-G", "Ninja"]
        subprocess.run(command, check=True, capture_output=True, text=True)

    @staticmethod
    def build(build, target):
        run = subprocess.run([CMAKE, "--build", str(build), "--target", target],
                             capture_output=True, text=True)
        return run.returncode == 0, run.stdout + run.stderr

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.tree = pathlib.Path(cls.folder.name)
        cls.configure(cls.tree)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_a_header_reaches_only_what_links_its_library(self):
        cases = [  # target, builds, the header it misses
            ("uses_mid", True, None),        # its own private header and a PRIVATE link inside mid
            ("through_public", True, None),  # a PUBLIC link passes the headers on
            ("unlinked", False, "low/Low.h"),
            ("through_private", False, "low/Low.h"),
            ("private_header", False, "low/Secret.h"),
            ("leaked", False, "low/Low.h"),  # a public header needs a PUBLIC link
        ]
        for target, builds, missing in cases:
            with self.subTest(target):
                built, output = self.build(self.tree, target)
                self.assertEqual(built, builds, output)
                if missing:
                    self.assertRegex(output, Missing(missing))

    def test_a_header_made_private_leaves_the_published_ones(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = pathlib.Path(folder)
            self.configure(tree, "-DFX_LOW_PRIVATE_HEADERS=")
            self.assertTrue(self.build(tree, "private_header")[0])
            self.configure(tree, "-DFX_LOW_PRIVATE_HEADERS=Secret.h")
            built, output = self.build(tree, "private_header")
            self.assertFalse(built)
            self.assertRegex(output, Missing("low/Secret.h"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
