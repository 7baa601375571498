#!/usr/bin/env python3
"""The direction of the layers: every include of the tree's C++ files against the libraries the
CMakeLists.txt files declare (kestro1_library, kestro1_program in the top-level CMakeLists.txt).

An include is written from the one include root, the top of the tree ("kit/txcrt.h"). A finding is
an include that
  - leaves its folder: a name ".." in its path, or a path from "/";
  - is not rooted at a folder of the tree: no such file from the top ("txcrt.h" in kit/);
  - runs the wrong way: a header of a library the including file's library does not use, as
    declared (PUBLIC or PRIVATE, with what those declare PUBLIC, as CMake passes it on);
  - reaches a private header (PRIVATE_HEADERS) from outside its library.
Libraries that use each other, through any number of others, are refused too.
The tests, tools and benchmarks (folders with no library) may include any library's public
headers and their own folder's; no library may include them.

    check_layers.py [--root DIR]               every .cpp and .h of the tree
    check_layers.py [--root DIR] --probe FILE HEADER
                                               one include of HEADER, as if FILE (a path from the
                                               top, which need not exist) held it
Exit status 0 when nothing is found, 1 with each finding on a line of its own.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
DECLARATION = re.compile(r"\b(kestro1_library|kestro1_program)\s*\(")
KEYWORDS = {"SOURCES", "HEADERS", "PRIVATE_HEADERS", "PUBLIC", "PRIVATE", "USES"}


class Unit:
    """A library or a program of the product: its folder, its files and the libraries it uses."""

    def __init__(self, name, folder, kind):
        self.name, self.folder, self.kind = name, folder, kind
        self.lists = {key: [] for key in KEYWORDS}

    def uses(self):
        return self.lists["PUBLIC"] + self.lists["PRIVATE"] + self.lists["USES"]


def without_comments(text):
    """CMake text with its comments blanked out (a "#" inside a quoted argument stays)."""
    out, quoted, comment = [], False, False
    for ch in text:
        if comment:
            if ch == "\n":
                comment = False
                out.append(ch)
            continue
        if ch == '"':
            quoted = not quoted
        elif ch == "#" and not quoted:
            comment = True
            continue
        out.append(ch)
    return "".join(out)


def read_declarations(root, cmake_files):
    units = {}
    for path in cmake_files:
        folder = os.path.relpath(os.path.dirname(path), root)
        folder = "" if folder == "." else folder
        with open(path, encoding="utf-8") as f:
            text = without_comments(f.read())
        for match in DECLARATION.finditer(text):
            end = text.index(")", match.end())
            words = text[match.end():end].split()
            if not words:
                continue
            unit = Unit(words[0], folder, match.group(1))
            key = None
            for word in words[1:]:
                if word in KEYWORDS:
                    key = word
                elif key is not None:
                    unit.lists[key].append(word)
            if unit.name in units:
                sys.exit(f"check_layers: {unit.name} is declared twice")
            units[unit.name] = unit
    return units


def visible_libraries(units, name):
    """The libraries whose headers the files of `name` may include, as CMake's usage
    requirements pass include folders on: its own, those it uses, and their PUBLIC ones."""

    def public_closure(lib, seen):
        for dep in units[lib].lists["PUBLIC"]:
            if dep in units and dep not in seen:
                seen.add(dep)
                public_closure(dep, seen)
        return seen

    seen = {name}
    for dep in units[name].uses():
        if dep in units:
            seen.add(dep)
            public_closure(dep, seen)
    return seen


class Tree:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.cpp_files, cmake_files = [], []
        for directory, subdirs, files in os.walk(self.root):
            # Build trees (their CMakeCache.txt), hidden folders and links are not the tree's own.
            subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and
                                not os.path.islink(os.path.join(directory, d)) and
                                not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
            for name in sorted(files):
                path = os.path.join(directory, name)
                if name == "CMakeLists.txt":
                    cmake_files.append(path)
                elif name.endswith((".cpp", ".h")) and not os.path.islink(path):
                    self.cpp_files.append(os.path.relpath(path, self.root))
        self.units = read_declarations(self.root, cmake_files)
        for name, unit in self.units.items():
            for dep in unit.uses():
                if dep.startswith("kestro1_") and dep not in self.units:
                    sys.exit(f"check_layers: {name} uses {dep}, which no CMakeLists.txt declares")
        cycle = self.cycle()
        if cycle:
            sys.exit("check_layers: the libraries use each other: " + " -> ".join(cycle))
        self.libraries = {u.folder: u for u in self.units.values() if u.kind == "kestro1_library"}
        self.program_of = {}
        for unit in self.units.values():
            if unit.kind == "kestro1_program":
                for source in unit.lists["SOURCES"]:
                    self.program_of[os.path.normpath(os.path.join(unit.folder, source))] = unit
        self.private = {}
        for unit in self.libraries.values():
            for header in unit.lists["PRIVATE_HEADERS"]:
                self.private[os.path.normpath(os.path.join(unit.folder, header))] = unit

    def cycle(self):
        """A path of uses that comes back to where it started, or None: two floors that use
        each other are one floor."""
        state = {}

        def visit(name, path):
            state[name] = "open"
            for dep in self.units[name].uses():
                if dep not in self.units:
                    continue
                if state.get(dep) == "open":
                    return path[path.index(dep):] + [dep]
                if dep not in state:
                    found = visit(dep, path + [dep])
                    if found:
                        return found
            state[name] = "done"
            return None

        for name in sorted(self.units):
            if name not in state:
                found = visit(name, [name])
                if found:
                    return found
        return None

    def library_of(self, path):
        """The library whose folder holds `path` (the deepest such folder), or None."""
        folder = os.path.dirname(path)
        while True:
            if folder in self.libraries:
                return self.libraries[folder]
            if not folder:
                return None
            folder = os.path.dirname(folder)

    def owner(self, path):
        """The unit a file belongs to, or for a file of no library its top folder ("tests")."""
        if path in self.program_of:
            return self.program_of[path]
        return self.library_of(path) or path.split("/")[0]

    def findings(self, path, lines):
        owner = self.owner(path)
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            where = f"{path}:{number}: {header}"
            parts = header.split("/")
            if quote == "<" and not (parts[0] in self.top_folders() and len(parts) > 1):
                continue  # a header of the system or of a package
            if header.startswith("/") or ".." in parts:
                yield f"{where}: leaves its folder; include a header by its path from the top"
                continue
            if not os.path.isfile(os.path.join(self.root, header)):
                yield f"{where}: no such file from the top of the tree; include by its folder and name"
                continue
            message = self.wrong_way(owner, header)
            if message:
                yield f"{where}: {message}"

    def top_folders(self):
        return {p.split("/")[0] for p in self.cpp_files}

    def wrong_way(self, owner, header):
        library = self.library_of(header)
        private_of = self.private.get(os.path.normpath(header))
        if isinstance(owner, str):  # tests, tools, benchmarks
            if private_of is not None:
                return f"a private header of {private_of.name}"
            if library is None and header.split("/")[0] != owner:
                return f"a file of {header.split('/')[0]}/, not a library's"
            return None
        if library is None:
            return f"not a library's header: {owner.name} includes only libraries"
        if private_of is not None and private_of is not owner:
            return f"a private header of {private_of.name}"
        if library.name not in visible_libraries(self.units, owner.name):
            declared = os.path.join(owner.folder, "CMakeLists.txt")
            return (f"a header of {library.name}, which {owner.name} does not use "
                    f"({declared} declares what it uses)")
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--probe", nargs=2, metavar=("FILE", "HEADER"))
    args = parser.parse_args()
    tree = Tree(args.root)
    found = []
    if args.probe:
        path, header = args.probe
        found += tree.findings(os.path.normpath(path), [f'#include "{header}"'])
    else:
        for path in tree.cpp_files:
            with open(os.path.join(tree.root, path), encoding="utf-8") as f:
                found += tree.findings(path, f.read().splitlines())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
