"""The list of skipped tests `make test` prints, from a JUnit file as CTest writes it: each
skipped test once, with its reason, whatever kind of test skipped."""
from pathlib import Path
import subprocess
import sys
import tempfile
import unittest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "skipped-tests"


def case(name, status, output="", message=""):
    skipped = f'<skipped message="{message}"/>' if message else ""
    return (f'<testcase name="{name}" classname="{name}" time="0" status="{status}">{skipped}'
            f"<system-out>{output}</system-out></testcase>")


CASES = [
    case("Blend.Path/SIMD128  # GetParam() = SIMD128", "notrun",
         "[ RUN      ] Blend.Path/SIMD128\ntests/blend_test.cpp:94: Skipped\nthe SIMD128 path is not built\n"
         "for this processor family\n[  SKIPPED ] Blend.Path/SIMD128 (0 ms)\n", "SKIP_REGULAR_EXPRESSION_MATCHED"),
    case("screencheck.pictures", "notrun", "python3-pil or python3-numpy is not installed (make deps)\n",
         "SKIP_RETURN_CODE=77"),
    case("packaging.ManPages", "notrun", "", "Fixture dependency failed"),
    case("Blend.Plain", "run", "[       OK ] Blend.Plain (0 ms)\n"),
    case("Blend.Broken", "fail", "Failure\n"),
]


class SkippedTests(unittest.TestCase):
    def listed(self, cases):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as junit:
            junit.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite>' + "".join(cases) + "</testsuite>")
        self.addCleanup(Path(junit.name).unlink)
        run = subprocess.run([sys.executable, "-B", str(SCRIPT), junit.name], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.splitlines()

    def test_each_skipped_test_once_with_its_reason(self):
        self.assertEqual(self.listed(CASES), [
            "Skipped, each with its reason:",
            "  Blend.Path/SIMD128: the SIMD128 path is not built for this processor family",
            "  screencheck.pictures: python3-pil or python3-numpy is not installed (make deps)",
            "  packaging.ManPages: Fixture dependency failed",
        ])

    def test_nothing_is_printed_when_nothing_was_skipped(self):
        self.assertEqual(self.listed(CASES[3:]), [])


if __name__ == "__main__":
    unittest.main()
