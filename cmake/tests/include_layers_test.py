#!/usr/bin/env python3
"""The include check on small trees of its own: what it must report, and what it must let pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_layers  # noqa: E402

ARCHITECTURE = """# Layers

| layer | paths | may include | its tests may also include |
|---|---|---|---|
| settings | `cmake/` | | |
| base | `base/` | | settings |
| middle | `middle/`, `top/Vocabulary.*` | base | |
| top | `top/` | middle, base | settings |

| facility | paths | may include | its tests may also include |
|---|---|---|---|
| low | `base/low/` | | |
| high | `base/high/` | low | |
"""

CLEAN_TREE = {
    "cmake/Settings.h.in": "",
    "base/low/Low.h": "",
    "base/low/tests/LowFixture.h": "",
    "base/high/High.h": '#include "base/low/Low.h"\n',
    "base/high/tests/HighTest.cpp": '#include "LowFixture.h"\n#include "qv/Settings.h"\n',
    "middle/Middle.h": '#include "base/high/High.h"\n',
    "middle/Middle.cpp": '#include "Middle.h"\n#include "Middle.moc"\n',
    "top/Vocabulary.h": "",
    "top/Top.cpp": '#include "middle/Middle.h"\n#include <vector>\n',
    "top/tests/TopTest.cpp": '#include "top/Top.h"\n#include "base/low/tests/LowFixture.h"\n#include "qv/Settings.h"\n',
    "top/Top.h": "",
    "build/CMakeCache.txt": "",
    "build/generated/Upward.h": '#include "top/Top.h"\n',
}


class IncludeLayersTest(unittest.TestCase):
    def check(self, changes, architecture=ARCHITECTURE):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN_TREE, **changes}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                    file.write(text)
            with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as file:
                file.write(architecture)
            problems = include_layers.check(root, os.path.join(root, "ARCHITECTURE.md"))
            return [problem.replace(root + "/", "") for problem in problems]

    def test_a_tree_that_keeps_the_layers_passes(self):
        self.assertEqual(self.check({}), [])

    def test_includes_that_break_a_rule_are_reported_with_file_and_line(self):
        cases = [
            ("upward", {"base/low/Low.h": '\n#include "middle/Middle.h"\n'},
             'base/low/Low.h:2: #include "middle/Middle.h": base may not include middle'),
            ("sideways into a file pattern", {"middle/Middle.h": '#include "top/Top.h"\n'},
             'middle/Middle.h:1: #include "top/Top.h": middle may not include top'),
            ("to the layer of a file pattern", {"base/high/High.h": '#include "top/Vocabulary.h"\n'},
             'base/high/High.h:1: #include "top/Vocabulary.h": base may not include middle'),
            ("between facilities", {"base/low/Low.h": '#include "base/high/High.h"\n'},
             'base/low/Low.h:1: #include "base/high/High.h": low may not include high'),
            ("test code from other code", {"top/Top.cpp": '#include "base/low/tests/LowFixture.h"\n'},
             'top/Top.cpp:1: #include "base/low/tests/LowFixture.h": code that is not test code includes test code'),
            ("a test's extra only for tests", {"base/high/High.h": '#include "qv/Settings.h"\n'},
             'base/high/High.h:1: #include "qv/Settings.h": base may not include settings'),
            ("the tests of a layer with their extras", {"top/tests/TopTest.cpp": '#include "qv/Settings.h"\n'
                                                          '#include "top/Top.h"\n'},
             None),
            ("a file of no tree", {"top/Top.cpp": '#include "nowhere/Missing.h"\n'},
             'top/Top.cpp:1: #include "nowhere/Missing.h" names no file of the tree'),
            ("a name two files share", {"base/low/tests/Same.h": "", "middle/tests/Same.h": "",
                                        "top/tests/TopTest.cpp": '#include "Same.h"\n'},
             'top/tests/TopTest.cpp:1: #include "Same.h" names several files: base/low/tests/Same.h, middle/tests/Same.h'),
            ("a source in no layer", {"loose/Loose.cpp": ""},
             "loose/Loose.cpp: lies in no layer of ARCHITECTURE.md"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                problems = self.check(changes)
                self.assertEqual(problems, [] if expected is None else [expected])

    def test_a_table_that_allows_a_layer_below_it_is_reported(self):
        cases = [
            ("a row naming one below it", ARCHITECTURE.replace("| base | `base/` | | settings |",
                                                               "| base | `base/` | middle | settings |"),
             "ARCHITECTURE.md:6: base names middle, which is no layer above it"),
            ("a test extra naming one below it", ARCHITECTURE.replace("| low | `base/low/` | | |",
                                                                      "| low | `base/low/` | | high |"),
             "ARCHITECTURE.md:12: low names high, which is no layer above it"),
            ("a name that is no layer", ARCHITECTURE.replace("| base | `base/` | | settings |",
                                                             "| base | `base/` | | setings |"),
             "ARCHITECTURE.md:6: base names setings, which is no layer above it"),
            ("no table at all", "# Layers\n", "ARCHITECTURE.md: no layer table"),
        ]
        for name, architecture, expected in cases:
            with self.subTest(name):
                problems = self.check({}, architecture)
                self.assertTrue(any(problem.startswith(expected) for problem in problems), problems)


if __name__ == "__main__":
    unittest.main()
