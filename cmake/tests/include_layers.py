#!/usr/bin/env python3
"""Checks every `#include "..."` of the tree's sources and headers against the layer tables of
ARCHITECTURE.md, and the tables themselves: a row may allow only rows above it, so arrows go down.

Usage: include_layers.py [--source FOLDER] [--architecture FILE]
Prints each violation as `file:line: ...` and exits 1 when there is any."""

import argparse
import fnmatch
import os
import re
import sys
from dataclasses import dataclass, field

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
TEST_FOLDERS = {"tests", "fuzz", "testsupport", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER = ["paths", "may include", "its tests may also include"]


@dataclass
class Layer:
    name: str
    patterns: list
    allowed: set
    test_extras: set
    line: int


@dataclass
class Table:
    layers: list = field(default_factory=list)

    def layer_of(self, path):
        """The layer whose most specific pattern matches the path, or None."""
        best, best_length = None, -1
        for layer in self.layers:
            for pattern in layer.patterns:
                if pattern.endswith("/"):
                    matches = path.startswith(pattern)
                else:
                    matches = fnmatch.fnmatchcase(path, pattern)
                length = len(pattern.replace("*", ""))
                if matches and length > best_length:
                    best, best_length = layer, length
        return best


def names(cell):
    return {name.strip() for name in cell.split(",") if name.strip()}


def read_tables(architecture):
    """The layer tables of the file (every table whose columns are those of HEADER after the name),
    and the problems of their rows."""
    tables, problems = [], []
    table = None
    with open(architecture, encoding="utf-8") as file:
        lines = file.read().splitlines()
    for number, line in enumerate(lines, start=1):
        if not line.startswith("|"):
            table = None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if table is None:
            if cells[1:] == HEADER:
                table = Table()
                tables.append(table)
            continue
        if set(cells[0]) <= set("-: "):
            continue
        if len(cells) != 4:
            problems.append(f"{architecture}:{number}: a row of a layer table needs 4 cells")
            continue
        above = {layer.name for layer in table.layers}
        layer = Layer(cells[0], re.findall(r"`([^`]+)`", cells[1]), names(cells[2]), names(cells[3]), number)
        for name in sorted((layer.allowed | layer.test_extras) - above):
            problems.append(f"{architecture}:{number}: {layer.name} names {name}, which is no layer above it")
        if not layer.patterns:
            problems.append(f"{architecture}:{number}: {layer.name} has no paths")
        table.layers.append(layer)
    if not tables:
        problems.append(f"{architecture}: no layer table (columns: layer | {' | '.join(HEADER)})")
    return tables, problems


def sources(root):
    found = []
    for folder, subfolders, files in os.walk(root):
        # Build trees (wherever they are) and hidden folders hold no sources of ours.
        subfolders[:] = sorted(name for name in subfolders if not name.startswith(".")
                               and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def is_test(path):
    return any(part in TEST_FOLDERS for part in path.split("/")[:-1])


def resolve(root, including, included, all_sources):
    """The tree path an include names, None for one to skip, or a string starting with '?' saying why
    it names nothing."""
    if included.endswith(".moc"):
        return None  # the including file's own generated meta-object code
    beside = os.path.normpath(os.path.join(os.path.dirname(including), included)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, included)):
        return included
    generated = "cmake/" + os.path.basename(included) + ".in"
    if os.path.isfile(os.path.join(root, generated)):
        return generated
    # Reached through an include folder of its target.
    candidates = [path for path in all_sources if path.endswith("/" + included)]
    if len(candidates) == 1:
        return candidates[0]
    if candidates:
        return "?names several files: " + ", ".join(candidates)
    return "?names no file of the tree"


def check_include(tables, including, included_path):
    """Why including the file breaks a layer rule, or None."""
    test = is_test(including)
    if is_test(included_path) and not test:
        return "code that is not test code includes test code"
    for table in tables:
        source, target = table.layer_of(including), table.layer_of(included_path)
        if source is None or target is None or source is target:
            continue
        allowed = source.allowed | (source.test_extras if test else set())
        if target.name not in allowed:
            kind = "the tests of " if test else ""
            return f"{kind}{source.name} may not include {target.name}"
    return None


def check(root, architecture):
    tables, problems = read_tables(architecture)
    if not tables:
        return problems
    all_sources = sources(root)
    for path in all_sources:
        if tables[0].layer_of(path) is None:
            problems.append(f"{path}: lies in no layer of {os.path.basename(architecture)}")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            for number, line in enumerate(file, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target = resolve(root, path, included, all_sources)
                if target is None:
                    continue
                if target.startswith("?"):
                    problems.append(f'{path}:{number}: #include "{included}" {target[1:]}')
                    continue
                why = check_include(tables, path, target)
                if why:
                    problems.append(f'{path}:{number}: #include "{included}": {why}')
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--architecture")
    arguments = parser.parse_args()
    architecture = arguments.architecture or os.path.join(arguments.source, "ARCHITECTURE.md")
    problems = check(arguments.source, architecture)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) or rows break the layers of {architecture}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
