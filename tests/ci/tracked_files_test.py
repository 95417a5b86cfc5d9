"""The check that nothing tracked is a leftover of a run, on small git checkouts made here, and the
tree's .gitignore against the files runs are known to write."""
from pathlib import Path
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / ".ci"))

from tracked_files import leftovers  # noqa: E402
HAS_GIT = shutil.which("git") is not None
IN_CHECKOUT = HAS_GIT and subprocess.run(["git", "-C", str(ROOT), "rev-parse"],
                                         capture_output=True).returncode == 0


def elf(kind):
    """The first bytes of a 64-bit little-endian ELF file of kind (1 an object, 4 a core dump)."""
    return b"\x7fELF\x02\x01\x01" + bytes(9) + kind.to_bytes(2, "little") + bytes(46)


# Each file a run leaves, what the check says of it, and which .gitignore (if any) is in force.
LEFTOVERS = [
    ("err", "lumiblend: cannot load bmp1.bmp from /home/me: no such file\n\nlumiblend: 出错！\n",
     "is a capture of a program's standard error: lumiblend: cannot load bmp1.bmp from /home/me: no such file"),
    ("tools/stderr.txt", "lumiblend-record: --frames wants a number\n",
     "is a capture of a program's standard error: lumiblend-record: --frames wants a number"),
    ("core", elf(4), "is a core dump"),
    ("shell/main_window.o", elf(1), "is a compiled program or object file"),
    ("liblumiblend_shell.a", b"!<arch>\n/               0     0     0     0       4         `\n",
     "is a library archive"),
    ("out.log", "any text\n", "is what a run writes (.gitignore:2: *.log)"),
]
# Files like them that are the tree's own.
KEPT = [
    ("README.md", "lumiblend: a cross-fade\n\nIt shows two pictures.\n"),
    ("tests/data/small.bmp", b"BM" + bytes(60)),
    ("empty", ""),
    ("tests/data/elf_header_only", b"\x7fELF"),
]


@unittest.skipUnless(HAS_GIT, "git is not installed")
class Leftovers(unittest.TestCase):
    def checkout(self, files, ignore="build/\n*.log\n"):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = Path(folder.name)
        subprocess.run(["git", "init", "-q", str(root)], check=True)
        (root / ".gitignore").write_text(ignore)
        for name, content in files:
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            if isinstance(content, bytes):
                path.write_bytes(content)
            else:
                path.write_text(content, encoding="utf-8")
        subprocess.run(["git", "-C", str(root), "add", "-f", "."], check=True)
        return str(root)

    def test_names_each_leftover_with_what_it_is(self):
        root = self.checkout([(name, content) for name, content, _ in LEFTOVERS] + KEPT)
        self.assertEqual(leftovers(root), sorted((name, what) for name, _, what in LEFTOVERS))

    def test_passes_a_tree_of_its_own_files_only(self):
        self.assertEqual(leftovers(self.checkout(KEPT)), [])

    def test_a_file_only_in_the_work_tree_is_not_tracked(self):
        root = self.checkout(KEPT)
        (Path(root) / "err").write_text("lumiblend: cannot load bmp1.bmp\n")
        self.assertEqual(leftovers(root), [])


@unittest.skipUnless(IN_CHECKOUT, "the sources are not a git checkout")
class TreeIgnores(unittest.TestCase):
    # What the tree's builds, runs and checks write where they are started, by what writes it.
    WRITTEN = [
        "build/CMakeCache.txt",  # make, any BUILD=build...
        "build-clang/ctest.log",
        "out/shell/lumiblend",  # cmake -B out
        "CMakeCache.txt",  # cmake -S . -B . (and its CMakeFiles/)
        "CMakeFiles/Makefile.cmake",
        "err",  # lumiblend 2>err
        "stderr.log",
        "core",  # a crash where core_pattern is "core"
        "core.12345",
        "vgcore.12345",  # valgrind
        "crash-0a1b2c",  # libFuzzer run by hand
        "leak-0a1b2c",
        "timeout-0a1b2c",
        "oom-0a1b2c",
        "lumiblend.gif",  # lumiblend-record
        "lumiblend-20270103-193000.png",  # F12 with the folder here
        "lumiblend-20270103-193000-2.png",
        "tests/ci/__pycache__/synthetic.cpython-311.pyc",  # python3 without -B
        "screen.xwd",  # xwd by hand
    ]

    def test_every_file_a_run_writes_is_ignored(self):
        checked = subprocess.run(["git", "-C", str(ROOT), "check-ignore", "--no-index", "--stdin"],
                                 input="\n".join(self.WRITTEN), capture_output=True, text=True)
        self.assertEqual(sorted(set(self.WRITTEN) - set(checked.stdout.split())), [])

    def test_the_tree_itself_is_not_ignored(self):
        kept = ["Makefile", "README.md", "shell/main_window.cpp", "packaging/lumiblend.1.in", "tests/data"]
        checked = subprocess.run(["git", "-C", str(ROOT), "check-ignore", "--no-index", "--stdin"],
                                 input="\n".join(kept), capture_output=True, text=True)
        self.assertEqual(checked.stdout.split(), [])


if __name__ == "__main__":
    unittest.main()
