"""Every include of the product's code goes down: each `#include "dir/..."` and each library a
target links must follow one edge of LAYERS. Tests may include anything; the product may not
include them. A library the product links by the project's prefix must be one of the product's
own, and every target of the tree's CMake files is named lumiblend_..., so that none can clash
with a library's own targets; programs may keep the names people type (lumiblend,
lumiblend-record).

Usage: check_layers.py SOURCE_ROOT [--table FILE]
Prints one line per fault, with its file and line, and exits 1; prints a summary and exits 0
when every include and every link follows the table. The table is the LAYERS of FILE, by
default this file's own.
"""

import argparse
import ast
import os
import re
import sys

# Each folder and the folders its files may include and its targets may link, besides itself.
# A file belongs to the longest folder here that holds it. Nothing here may reach tests/.
LAYERS = {
    "shell": ["render", "display", "images", "render/blend"],
    "render": ["display", "images", "render/blend"],
    "display": ["images", "render/blend"],
    "images": [],
    "render/blend": [],
    "samples": [],
    "png": ["whole_file"],
    "whole_file": [],
    "packaging": ["png", "platform/bmp"],
    "tools": ["shell", "render", "display", "images", "render/blend", "samples", "platform/memory",
              "platform/startup", "platform/kernel", "platform/screen", "whole_file"],
    "bench": ["tools", "shell", "render", "display", "images", "render/blend", "samples",
              "platform/memory", "platform/sdl", "platform/sdl/present", "platform/kernel",
              "platform/gdi", "platform/pictures", "platform/bmp", "platform/screen"],
    # The screens, each behind the seam, with what the process gives them.
    "platform/memory": ["platform/screen"],
    "platform/web": ["platform/startup", "platform/kernel", "platform/bmp", "platform/screen"],
    "platform/sdl": ["platform/sdl/box", "platform/sdl/present", "png", "platform/startup",
                     "platform/kernel", "platform/gdi", "platform/screen", "whole_file"],
    "platform/wayland": ["platform/sdl", "platform/sdl/box", "platform/sdl/present", "platform/startup",
                         "platform/kernel", "platform/screen"],
    "platform/sdl/box": ["platform/sdl/present", "platform/kernel", "platform/screen"],
    "platform/sdl/present": ["platform/screen"],
    # The services, each on the ones below it, the seam at the bottom.
    "platform/startup": ["platform/user", "platform/kernel", "platform/screen"],
    "platform/ddraw": ["platform/user", "platform/gdi", "platform/screen"],
    "platform/user": ["platform/gdi", "platform/pictures", "platform/bmp", "platform/kernel", "platform/winmm",
                      "platform/screen"],
    "platform/gdi": ["platform/bmp", "platform/screen"],
    "platform/kernel": ["platform/screen"],
    "platform/winmm": ["platform/screen"],
    "platform/pictures": ["platform/bmp"],
    "platform/bmp": [],
    "platform/screen": [],
}

PRODUCT = ["shell", "display", "images", "render", "platform", "packaging", "png", "tools", "bench",
           "samples", "whole_file"]
SOURCE_SUFFIXES = (".cpp", ".h", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+/[^"]*)"', re.MULTILINE)
PREFIX = "lumiblend_"


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


class Table:
    """The layers read from a LAYERS dict in a Python file, with the line of each folder's entry,
    so that a fault of the table is told where it is."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as source:
            tree = ast.parse(source.read(), path)
        found = [node.value for node in tree.body if isinstance(node, ast.Assign)
                 and any(isinstance(name, ast.Name) and name.id == "LAYERS" for name in node.targets)]
        if not found or not isinstance(found[0], ast.Dict):
            raise ValueError(f"{path}: holds no LAYERS dict")
        self.below, self.lines = {}, {}
        for key, value in zip(found[0].keys, found[0].values):
            self.lines[key.value] = key.lineno
            self.below[key.value] = [item.value for item in value.elts]

    def where(self, folder):
        return f"{self.path}:{self.lines[folder]}"

    def problems(self):
        """Folders named below others that have no entry, and a chain that leads back to its start."""
        problems = [f"{self.where(folder)}: {folder} may include {below}, which has no entry of its own"
                    for folder, folders in self.below.items() for below in folders if below not in self.below]
        cycle = self.cycle()
        if cycle:
            problems.append(f"{self.where(cycle[-2])}: the layers table runs in a circle: " + " -> ".join(cycle))
        return problems

    def cycle(self):
        state = {}

        def visit(folder, chain):
            state[folder] = "open"
            for below in self.below[folder]:
                if state.get(below) == "open":
                    return chain[chain.index(below):] + [below]
                if below in self.below and below not in state:
                    found = visit(below, chain + [below])
                    if found:
                        return found
            state[folder] = "done"
            return None

        for folder in self.below:
            if folder not in state:
                found = visit(folder, [folder])
                if found:
                    return found
        return None

    def folder_of(self, path):
        """The table's folder that holds path, or None (tests/, or a folder the table lacks)."""
        best = None
        for folder in self.below:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def allowed(self, source_folder, target_folder):
        return target_folder == source_folder or target_folder in self.below[source_folder]


def include_problems(root, table):
    problems, checked = [], 0
    for top in PRODUCT:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                source_folder = table.folder_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    checked += 1
                    included = match.group(1)
                    if source_folder is None:
                        problems.append(f"{path}: lies in no folder of the layers table")
                    elif not table.allowed(source_folder, table.folder_of(included)):
                        problems.append(f"{path}:{line_of(text, match.start())}: includes {included}, but "
                                        f"{source_folder} may not include "
                                        f"{table.folder_of(included) or included.split('/')[0]}")
    return problems, checked


CALL = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(([^)]*)\)", re.S)
WORD = re.compile(r"[^\s()]+")
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "WIN32", "IMPORTED", "GLOBAL"}


def without_comments(text):
    """CMake's text with each comment blanked out, so that offsets still give its lines."""
    return re.sub(r"#[^\n]*", lambda comment: " " * len(comment.group()), text)


def link_problems(root, table):
    """Each library's folder is that of its first source; a link between two libraries of the
    table's folders must follow the table as an include does, and a library linked by the
    project's prefix must be one the product defines."""
    folders, links = {}, []
    for top in [""] + PRODUCT:
        for directory, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files or (top == "" and os.path.normpath(directory) != os.path.normpath(root)):
                continue
            here = os.path.relpath(directory, root).replace(os.sep, "/")
            cmake_path = os.path.normpath(os.path.join(here, "CMakeLists.txt")).replace(os.sep, "/")
            with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as cmake:
                text = without_comments(cmake.read())
            for call in CALL.finditer(text):
                command = call.group(1)
                words = [(word.group(), call.start(2) + word.start()) for word in WORD.finditer(call.group(2))]
                target, rest = words[0][0], [(w, at) for w, at in words[1:] if w not in KEYWORDS]
                if command == "target_link_libraries":
                    links.extend((f"{cmake_path}:{line_of(text, at)}", target, library) for library, at in rest)
                    continue
                if command == "add_executable":
                    # Programs are where the layers are put together: they choose a screen.
                    folders[target] = None
                    continue
                sources = [w for w, _ in rest if w.endswith(".cpp") and "$" not in w]
                if folders.get(target) is None:
                    folder = os.path.normpath(os.path.join(here, sources[0])) if sources else here
                    folders[target] = table.folder_of(folder.replace(os.sep, "/"))
    problems = []
    for where, target, library in links:
        if library.startswith(PREFIX) and library not in folders:
            problems.append(f"{where}: {target} links {library}, which no CMakeLists.txt of the product defines")
            continue
        source_folder, target_folder = folders.get(target), folders.get(library)
        if source_folder is None or target_folder is None:
            continue
        if not table.allowed(source_folder, target_folder):
            problems.append(f"{where}: {target} ({source_folder}) links {library} "
                            f"({target_folder}), which {source_folder} may not include")
    return problems, len(links)


TARGET = re.compile(r"\b(add_library|add_executable|lumiblend_add_test)\s*\(\s*([^\s)]+)")


def cmake_files(root):
    """The tree's CMake files, not those of build folders or hidden ones."""
    for directory, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if not f.startswith((".", "build")))
        if "CMakeLists.txt" in files:
            yield os.path.relpath(os.path.join(directory, "CMakeLists.txt"), root).replace(os.sep, "/")


def name_problems(root):
    """Targets named without the project's prefix, each with its file and line."""
    problems = []
    for path in cmake_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as cmake:
            text = without_comments(cmake.read())
        for match in TARGET.finditer(text):
            command, name = match.groups()
            program = command == "add_executable" and (name == "lumiblend" or name.startswith("lumiblend-"))
            if "$" in name or name.startswith(PREFIX) or program:
                continue
            problems.append(f"{path}:{line_of(text, match.start())}: target {name} is not named {PREFIX}{name}")
    return problems


def main(arguments):
    parser = argparse.ArgumentParser(description="Checks that includes and links go down the layers table.")
    parser.add_argument("root", metavar="SOURCE_ROOT")
    parser.add_argument("--table", default=os.path.abspath(__file__),
                        help="a Python file whose LAYERS dict is the table (by default this file)")
    args = parser.parse_args(arguments[1:])
    try:
        table = Table(args.table)
    except (OSError, SyntaxError, ValueError, AttributeError) as error:
        print(f"check_layers.py: cannot read the table: {error}", file=sys.stderr)
        return 2
    table_problems = table.problems()
    if table_problems:
        print("\n".join(table_problems))
        return 1
    includes, included = include_problems(args.root, table)
    linked_problems, linked = link_problems(args.root, table)
    problems = includes + linked_problems + name_problems(args.root)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{included} includes and {linked} links follow the layers table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
