"""Nothing tracked is what a run leaves behind: no file .gitignore says a run writes, no core dump
or compiled file, and no capture of a program's standard error (a file whose every line is one
of the programs' own diagnostics, "lumiblend: ...").

Usage: tracked_files.py CHECKOUT
Prints one line per leftover, naming the file and what it is, and exits 1; exits 0 when there is
none, and 77 when CHECKOUT is not a git checkout (a source archive tracks nothing).
"""

import re
import subprocess
import sys

ELF_MAGIC = b"\x7fELF"
ELF_CORE = 4
ARCHIVE_MAGIC = b"!<arch>\n"
# The programs' diagnostics begin with the program's name, as the tree's programs are named.
DIAGNOSTIC = re.compile(r"lumiblend[\w-]*: ")


def git(root, *arguments, check=True, stdin=b""):
    return subprocess.run(["git", "-C", root, *arguments], input=stdin, capture_output=True, check=check)


def tracked(root):
    return [path for path in git(root, "ls-files", "-z").stdout.decode().split("\0") if path]


def ignored_but_tracked(root):
    """Each tracked file that .gitignore's patterns take in, with the pattern's file and line."""
    listed = git(root, "ls-files", "-z", "--cached", "--ignored", "--exclude-standard").stdout
    paths = [path for path in listed.decode().split("\0") if path]
    if not paths:
        return []
    # --no-index, since check-ignore otherwise says nothing of files that are tracked.
    verbose = git(root, "check-ignore", "-z", "-v", "--no-index", "--stdin", check=False,
                  stdin="\0".join(paths).encode())
    fields = verbose.stdout.decode().split("\0")
    found = []
    for source, line, pattern, path in zip(fields[0::4], fields[1::4], fields[2::4], fields[3::4]):
        found.append((path, f"is what a run writes ({source}:{line}: {pattern})"))
    return found


def what_the_content_is(head, text):
    """What a file is by its bytes, when it is something a run makes; None otherwise."""
    if head.startswith(ELF_MAGIC) and len(head) >= 18:
        order = "little" if head[5] == 1 else "big"
        if int.from_bytes(head[16:18], order) == ELF_CORE:
            return "is a core dump"
        return "is a compiled program or object file"
    if head.startswith(ARCHIVE_MAGIC):
        return "is a library archive"
    lines = [line for line in text.splitlines() if line.strip()] if text is not None else []
    if lines and all(DIAGNOSTIC.match(line) for line in lines):
        return "is a capture of a program's standard error: " + lines[0]
    return None


def leftovers(root):
    found = ignored_but_tracked(root)
    named = {path for path, _ in found}
    for path in tracked(root):
        if path in named:
            continue
        try:
            with open(f"{root}/{path}", "rb") as file:
                content = file.read()
        except (FileNotFoundError, IsADirectoryError):
            continue  # deleted in the work tree, or a submodule
        try:
            text = content.decode("utf-8")
        except UnicodeDecodeError:
            text = None
        what = what_the_content_is(content[:64], text)
        if what:
            found.append((path, what))
    return sorted(found)


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    root = arguments[1]
    if git(root, "rev-parse", "--is-inside-work-tree", check=False).returncode != 0:
        print(f"{root} is not a git checkout: nothing is tracked to check")
        return 77
    found = leftovers(root)
    for path, what in found:
        print(f"{path}: {what}")
    if found:
        print("these tracked files are leftovers of runs: git rm them, and let .gitignore keep them out",
              file=sys.stderr)
        return 1
    print("no tracked file is a leftover of a run")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
