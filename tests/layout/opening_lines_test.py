"""Every source file opens with one line, a whole sentence, that says what it holds."""
import os
import re
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FOLDERS = ["src", "tests", "tools", "bench", "cmake", ".ci"]
SOURCE = re.compile(r"(\.(cpp|h|c|py|sh|cmake)|/CMakeLists\.txt|/(run|lab|isc-dhcp-server|systemctl))$")
DATA = ("/corpus/", "/regressions/", "/__pycache__/", "/broken_bundles/")
COMMENT = re.compile(r'^(//|#|/\*|""")\s*(?P<text>.*?)\s*(\*/|""")?$')


def opening(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        lines = text.read().split("\n")
    first = 1 if lines and lines[0].startswith("#!") else 0
    return lines[first] if first < len(lines) else ""


class OpeningLinesTest(unittest.TestCase):
    def test_every_source_file_opens_with_a_sentence(self):
        wrong = []
        for folder in FOLDERS:
            for place, _, names in os.walk(os.path.join(ROOT, folder)):
                for name in names:
                    path = os.path.join(place, name)
                    relative = os.path.relpath(path, ROOT)
                    if not SOURCE.search("/" + relative) or any(part in "/" + relative for part in DATA):
                        continue
                    line = opening(path)
                    match = COMMENT.match(line)
                    if not match or not match.group("text").endswith((".", ".)")):
                        wrong.append(f"{relative}: {line[:80]}")
        self.assertEqual(wrong, [], "each file's first line (after #!) is one comment sentence ending in a stop")


if __name__ == "__main__":
    unittest.main()
