#!/usr/bin/python3
"""The catalogues of po/LINGUAS.

  catalogue_test.py check SOURCE_DIR     each compiles with `msgfmt --check` (format strings,
                                         header, plural forms)
  catalogue_test.py complete SOURCE_DIR  each translates every text of the committed template:
                                         none missing, untranslated or fuzzy

Each failure names the language and the texts.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from po_file import entries  # noqa: E402


def languages(po_dir):
    with open(os.path.join(po_dir, "LINGUAS")) as linguas:
        return [line.strip() for line in linguas if line.strip() and not line.startswith("#")]


def check(po_dir, language):
    result = subprocess.run(["msgfmt", "--check", "--output-file=/dev/null", os.path.join(po_dir, f"{language}.po")],
                            capture_output=True, text=True)
    return [] if result.returncode == 0 else [f"{language}.po: msgfmt --check: {result.stderr.strip()}"]


def complete(po_dir, language):
    with open(os.path.join(po_dir, "velnor-config-tool.pot"), encoding="utf-8") as template:
        wanted = entries(template.read())
    path = os.path.join(po_dir, f"{language}.po")
    with open(path, encoding="utf-8") as catalogue:
        given = entries(catalogue.read())
    failures = [f"{language}.po lacks {key}" for key in wanted if key not in given]
    failures += [f"{language}.po leaves untranslated {key}" for key in wanted
                 if key in given and not all(given[key])]
    fuzzy = subprocess.run(["msgattrib", "--only-fuzzy", "--no-obsolete", path], capture_output=True, text=True,
                           check=True).stdout
    failures += [f"{language}.po has fuzzy {key}" for key in entries(fuzzy)]
    return failures


def main():
    mode, source_dir = sys.argv[1], sys.argv[2]
    po_dir = os.path.join(source_dir, "po")
    failures = []
    for language in languages(po_dir):
        failures += (check if mode == "check" else complete)(po_dir, language)
    for failure in failures:
        print(failure)
    print(f"{len(failures)} failures in {', '.join(languages(po_dir))}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
