"""The layers check on a small tree of two folders, shell/ above images/, with a table of its own:
each fault it is fed fails the check with the file and line that holds it."""
from pathlib import Path
import subprocess
import sys
import tempfile
import unittest

CHECK = Path(__file__).resolve().parent / "check_layers.py"

TABLE = '''LAYERS = {
    "shell": ["images"],
    "images": [],
}
'''
# The tree that follows the table.
TREE = {
    "table.py": TABLE,
    "shell/main.cpp": '#include "shell/main.h"\n#include "images/picture.h"\n',
    "shell/main.h": "#pragma once\n",
    "shell/CMakeLists.txt": "add_library(lumiblend_shell STATIC main.cpp)\n"
                            "target_link_libraries(lumiblend_shell PUBLIC lumiblend_images PNG::PNG)\n",
    "images/picture.h": "#pragma once\n#include <vector>\n",
    "images/CMakeLists.txt": "add_library(lumiblend_images STATIC picture.cpp)\n",
    "images/picture.cpp": '#include "images/picture.h"\n',
}

# Each fault: the files changed from TREE, and the one line the check prints of it.
FAULTS = [
    ("an include that goes back up",
     {"images/picture.h": '#pragma once\n#include <vector>\n#include "shell/main.h"\n'},
     "images/picture.h:3: includes shell/main.h, but images may not include shell"),
    ("a table that runs in a circle",
     {"table.py": TABLE.replace('"images": []', '"images": ["shell"]')},
     "{table}:3: the layers table runs in a circle: shell -> images -> shell"),
    ("a table that names a folder without an entry",
     {"table.py": TABLE.replace('["images"]', '["images", "render"]')},
     "{table}:2: shell may include render, which has no entry of its own"),
    ("a link to a target no CMakeLists.txt defines",
     {"shell/CMakeLists.txt": "add_library(lumiblend_shell STATIC main.cpp)\n"
                              "target_link_libraries(lumiblend_shell PUBLIC\n  lumiblend_image PNG::PNG)\n"},
     "shell/CMakeLists.txt:3: lumiblend_shell links lumiblend_image, which no CMakeLists.txt of the product "
     "defines"),
    ("a link that goes back up",
     {"images/CMakeLists.txt": "add_library(lumiblend_images STATIC picture.cpp)\n"
                               "# the shell, for a start\n"
                               "target_link_libraries(lumiblend_images PRIVATE lumiblend_shell)\n"},
     "images/CMakeLists.txt:3: lumiblend_images (images) links lumiblend_shell (shell), which images may not "
     "include"),
    ("a target without the project's prefix",
     {"images/CMakeLists.txt": "add_library(lumiblend_images STATIC picture.cpp)\nadd_executable(viewer view.cpp)\n"},
     "images/CMakeLists.txt:2: target viewer is not named lumiblend_viewer"),
]


class CheckLayers(unittest.TestCase):
    def run_check(self, changes):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = Path(folder.name)
        for name, text in {**TREE, **changes}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        table = str(root / "table.py")
        run = subprocess.run([sys.executable, "-B", str(CHECK), str(root), "--table", table],
                             capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines(), table

    def test_a_tree_that_follows_its_table_passes(self):
        status, output, _ = self.run_check({})
        self.assertEqual((status, output), (0, ["3 includes and 2 links follow the layers table"]))

    def test_each_fault_fails_with_its_file_and_line(self):
        for what, changes, line in FAULTS:
            with self.subTest(what):
                status, output, table = self.run_check(changes)
                self.assertEqual((status, output), (1, [line.format(table=table)]))


if __name__ == "__main__":
    unittest.main()
