"""Reading the texts of a gettext catalogue or template: each entry's context, text and plural."""
import re

_ESCAPES = {"n": "\n", "t": "\t"}


def _unquote(quoted):
    return re.sub(r"\\(.)", lambda m: _ESCAPES.get(m.group(1), m.group(1)), quoted.strip()[1:-1])


def entries(text):
    """{(context, msgid, msgid_plural): [msgstr, ...]} of the live entries, the header aside."""
    found = {}
    current, field = {}, None

    def finish():
        if current.get("msgid"):
            key = (current.get("msgctxt"), current["msgid"], current.get("msgid_plural"))
            found[key] = [current[name] for name in sorted(current) if name.startswith("msgstr")]

    for line in text.splitlines() + [""]:
        stripped = line.strip()
        if not stripped:
            finish()
            current, field = {}, None
        elif stripped.startswith("#"):
            continue
        elif stripped.startswith('"'):
            current[field] += _unquote(stripped)
        else:
            field, _, rest = stripped.partition(" ")
            current[field] = _unquote(rest)
    return found
