"""Every include of the product's code goes down: each `#include "dir/..."` and each library a
target links must follow one edge of LAYERS. Tests may include anything; the product may not
include them.

Usage: check_layers.py SOURCE_ROOT
Prints one line per edge that is not allowed and exits 1; prints a summary and exits 0 when
every include and every link follows the table.
"""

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
    "png": [],
    "packaging": ["png", "platform/bmp"],
    "tools": ["shell", "render", "display", "images", "render/blend", "samples", "platform/memory",
              "platform/startup", "platform/kernel", "platform/screen"],
    "bench": ["tools", "shell", "render", "display", "images", "render/blend", "samples",
              "platform/memory", "platform/sdl", "platform/sdl/present", "platform/kernel",
              "platform/gdi", "platform/pictures", "platform/bmp", "platform/screen"],
    # The screens, each behind the seam, with what the process gives them.
    "platform/memory": ["platform/screen"],
    "platform/web": ["platform/startup", "platform/kernel", "platform/screen"],
    "platform/sdl": ["platform/sdl/box", "platform/sdl/present", "png", "platform/startup",
                     "platform/kernel", "platform/gdi", "platform/screen"],
    "platform/sdl/box": ["platform/kernel"],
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
           "samples"]
SOURCE_SUFFIXES = (".cpp", ".h", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+/[^"]*)"', re.MULTILINE)


def folder_of(path):
    """The table's folder that holds path, or None (tests/, or a folder the table lacks)."""
    best = None
    for folder in LAYERS:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def cycle_in_table():
    """A chain of folders that leads back to its start, or None."""
    state = {}

    def visit(folder, chain):
        state[folder] = "open"
        for below in LAYERS[folder]:
            if state.get(below) == "open":
                return chain + [below]
            if below not in state:
                found = visit(below, chain + [below])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in LAYERS:
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def allowed(source_folder, target_path):
    target_folder = folder_of(target_path)
    return target_folder == source_folder or target_folder in LAYERS[source_folder]


def include_problems(root):
    problems, checked = [], 0
    for top in PRODUCT:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                source_folder = folder_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    checked += 1
                    included = match.group(1)
                    if source_folder is None:
                        problems.append(f"{path}: lies in no folder of the layers table")
                    elif not allowed(source_folder, included):
                        line = text.count("\n", 0, match.start()) + 1
                        problems.append(f"{path}:{line}: includes {included}, but {source_folder} may not "
                                        f"include {folder_of(included) or included.split('/')[0]}")
    return problems, checked


CALL = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(([^)]*)\)", re.S)
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "WIN32", "IMPORTED", "GLOBAL"}


def link_problems(root):
    """Each library's folder is that of its first source; a link between two libraries of the
    table's folders must follow the table as an include does."""
    folders, links = {}, []
    for top in [""] + PRODUCT:
        for directory, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files or (top == "" and directory != root):
                continue
            here = os.path.relpath(directory, root).replace(os.sep, "/")
            with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as cmake:
                text = re.sub(r"#[^\n]*", "", cmake.read())
            for command, arguments in CALL.findall(text):
                words = arguments.split()
                target, rest = words[0], [w for w in words[1:] if w not in KEYWORDS]
                if command == "target_link_libraries":
                    links.extend((here, target, library) for library in rest)
                    continue
                if command == "add_executable":
                    # Programs are where the layers are put together: they choose a screen.
                    folders[target] = None
                    continue
                sources = [w for w in rest if w.endswith(".cpp") and "$" not in w]
                if folders.get(target) is None:
                    folder = os.path.normpath(os.path.join(here, sources[0])) if sources else here
                    folders[target] = folder_of(folder.replace(os.sep, "/"))
    problems = []
    for here, target, library in links:
        source_folder, target_folder = folders.get(target), folders.get(library)
        if source_folder is None or target_folder is None:
            continue
        if target_folder != source_folder and target_folder not in LAYERS[source_folder]:
            problems.append(f"{here}/CMakeLists.txt: {target} ({source_folder}) links {library} "
                            f"({target_folder}), which {source_folder} may not include")
    return problems, len(links)


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    root = arguments[1]
    cycle = cycle_in_table()
    if cycle:
        print("the layers table runs in a circle: " + " -> ".join(cycle))
        return 1
    includes, included = include_problems(root)
    linked_problems, linked = link_problems(root)
    for problem in includes + linked_problems:
        print(problem)
    if includes or linked_problems:
        return 1
    print(f"{included} includes and {linked} links follow the layers table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
