#!/usr/bin/python3
"""The committed translation template is the one the sources make now.

It is extracted again into a temporary file and compared with po/velnor-config-tool.pot, its
creation date aside. A failure names each text missing from the template (a text the installer
can see that no translator is given) and each text it holds that the sources no longer have.

Run by ctest: template_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from po_file import entries  # noqa: E402

DATE = re.compile(r'^"POT-Creation-Date: [^"]*"\n', re.MULTILINE)


def main():
    source_dir = sys.argv[1]
    committed = os.path.join(source_dir, "po", "velnor-config-tool.pot")
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "fresh.pot")
        subprocess.run(["cmake", f"-DSOURCE_DIR={source_dir}", f"-DOUTPUT={fresh}",
                        "-P", os.path.join(source_dir, "cmake", "ExtractTemplate.cmake")], check=True)
        with open(fresh, encoding="utf-8") as made:
            fresh_text = made.read()
    with open(committed, encoding="utf-8") as kept:
        committed_text = kept.read()
    if DATE.sub("", fresh_text) == DATE.sub("", committed_text):
        print("the template is current")
        return 0
    made, kept = entries(fresh_text), entries(committed_text)
    # A key's context is None where it has none: order by the key's printed form.
    for key in sorted(set(made) - set(kept), key=repr):
        print(f"missing from the template: {key}")
    for key in sorted(set(kept) - set(made), key=repr):
        print(f"in the template, no longer in the sources: {key}")
    if set(made) == set(kept):
        print("the template's comments or file references differ from the sources'")
    print("run `cmake --build BUILD --target update-po` and commit po/")
    return 1


if __name__ == "__main__":
    sys.exit(main())
