#!/usr/bin/python3
"""The wizard in German, walked through every page, panel and dialog in the camera lab.

German is chosen on the welcome page. Nothing the wizard shows over the accessibility bus is an
English text of the template that German writes otherwise, or one that German lacks, as it
stands or with its placeholders filled in, nor a stock button's English label."""
import gettext
import os
import re
import unittest

from wizard_driver import BUILD_DIR, HERE, WizardDriver, press, wait_for, window_screenshot
from labtest import LAB_DIR, LabTestCase, camera_state, lab  # noqa: E402

SOURCE_DIR = os.path.join(HERE, "../..")
TEMPLATE = os.path.join(SOURCE_DIR, "po/velnor-config-tool.pot")
CATALOGUE = os.path.join(SOURCE_DIR, "po/de.po")
LANGUAGE = "Deutsch"
# The picture of the welcome page in German, for the README's docs/welcome-page-de.png.
WELCOME_SHOT = os.path.join(BUILD_DIR, "welcome-page-de.png")
# Factory-new (the set-password panel), on the factory login (connect, change password, the wait
# when slow) and with a password of its own (not connected).
CAMERAS = [
    {"name": "fresh", "accounts": []},
    {"name": "factory", "accounts": [{"user": "admin", "password": "7395"}]},
    {"name": "own", "accounts": [{"user": "admin", "password": "Own-Pass-2468"}]},
]
DEFINITION = os.path.join(SOURCE_DIR, "resources/nvr.glade")
# The English labels of the toolkit's stock buttons, which its own catalogue translates.
STOCK_LABELS = {"gtk-yes": "Yes", "gtk-no": "No", "gtk-cancel": "Cancel", "gtk-go-back": "Back", "gtk-ok": "OK",
                "gtk-apply": "Apply", "gtk-close": "Close"}
# Long enough for the wait's dialog, which shows after half a second.
SLOW_S = 2
PLACEHOLDER = re.compile(r"\{\d\}|%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXeEfgGcsp]")
# A filled-in template needs this many letters of its own to be told from any other text.
PATTERN_LETTERS = 4


def unquote(text):
    escapes = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), text)


def read_catalogue(path):
    """{(msgctxt, msgid): {"msgid_plural": str or None, "msgstr": [str], "fuzzy": bool}} of a .po
    or .pot file, its header and obsolete entries left out."""
    entries, entry, key, fuzzy = {}, {}, None, False

    def close():
        if entry.get("msgid"):
            strings = [entry[k] for k in sorted(k for k in entry if k.startswith("msgstr"))]
            entries[(entry.get("msgctxt"), entry["msgid"])] = {
                "msgid_plural": entry.get("msgid_plural"), "msgstr": strings, "fuzzy": fuzzy}

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith('"'):
                entry[key] += unquote(line[1:-1])
                continue
            # An entry ends where the next one's comments or keywords begin.
            if any(k.startswith("msgstr") for k in entry) and (line.startswith("#") or not line
                                                               or line.startswith(("msgctxt", "msgid "))):
                close()
                entry, fuzzy = {}, False
            if line.startswith("#,"):
                fuzzy = fuzzy or "fuzzy" in line
            elif line and not line.startswith("#"):
                key, _, value = line.partition(" ")
                entry[key] = unquote(value.strip()[1:-1])
    close()
    return entries


def english_texts():
    """{English text of the template: why it must not show in German}, and {English: German}."""
    template, german = read_catalogue(TEMPLATE), read_catalogue(CATALOGUE)
    wrong, translations = {}, {}
    for (context, msgid), entry in template.items():
        forms = [msgid] + ([entry["msgid_plural"]] if entry["msgid_plural"] else [])
        translated = german.get((context, msgid))
        strings = translated["msgstr"] if translated and not translated["fuzzy"] else []
        for n, form in enumerate(forms):
            text = strings[min(n, len(strings) - 1)] if strings else ""
            if not text:
                wrong[form] = "no German translation"
            elif text != form:
                wrong[form] = "German writes it otherwise"
                translations.setdefault(form, text)
                translations.setdefault(without_mnemonic(form), without_mnemonic(text))
    return wrong, translations


def without_mnemonic(text):
    return re.sub(r"_(?=\w)", "", text)


def variants(text):
    """The text and the forms the accessibility bus gives it: markup and mnemonics left out."""
    plain = re.sub(r"<[^>]+>", "", text).replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
    return {text.strip(), plain.strip(), without_mnemonic(plain).strip()}


class EnglishFinder:
    """Tells whether a text the window shows is an English text of the template."""

    def __init__(self):
        wrong, self.translations = english_texts()
        # The toolkit's stock buttons show English unless made anew in the language.
        self.stock = stock_labels()
        for label in self.stock:
            if toolkit_german(label) != label:
                wrong.setdefault(label, "the toolkit's stock label left in English")
        german_texts = set(self.translations.values())
        self.exact = {v: why for text, why in wrong.items() for v in variants(text) if v not in german_texts}
        self.patterns = []
        for text, why in wrong.items():
            for variant in variants(text):
                literals = PLACEHOLDER.split(variant.replace("%%", "\0"))
                if len(literals) > 1 and sum(c.isalpha() for c in "".join(literals)) >= PATTERN_LETTERS:
                    pattern = "(.+?)".join(re.escape(part).replace("\0", "%") for part in literals)
                    self.patterns.append((re.compile(pattern, re.S), text, why))
        self.german_texts = german_texts

    def why(self, shown):
        """Why the shown text is English, or None."""
        for text in {shown.strip()} | {line.strip() for line in shown.splitlines()}:
            if not text or text in self.german_texts:
                continue
            if text in self.exact:
                return self.exact[text]
            for pattern, english, why in self.patterns:
                if pattern.fullmatch(text):
                    return f"{why}: {english!r} filled in"
        return None


def toolkit_german(text):
    """The toolkit's own German for a stock button's label."""
    try:
        return gettext.translation("gtk30", "/usr/share/locale", ["de"]).gettext("_" + text).replace("_", "")
    except OSError:
        return text


def stock_labels():
    """The English labels of the stock buttons the interface definition uses."""
    with open(DEFINITION, encoding="utf-8") as f:
        ids = set(re.findall(r'<property name="label">(gtk-[a-z-]+)</property>', f.read()))
    unknown = ids - STOCK_LABELS.keys()
    assert not unknown, f"stock buttons the walk does not know: {unknown}"
    return {STOCK_LABELS[i] for i in ids}


class GermanWalk(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.finder = EnglishFinder()

    def shown(self, text):
        """The German the window should show for an English text of the template."""
        return self.finder.translations.get(text, text) if self.in_german else text

    def names(self, text):
        """The text in German, also as the toolkit's stock label, and in English: an English one
        the walk meets is reported, not waited for in vain."""
        if not self.in_german:
            return (text,)
        return tuple(dict.fromkeys([self.shown(text)] + [toolkit_german(text)] * (text in self.finder.stock) + [text]))

    def setUp(self):
        self.in_german = False
        self.found = []  # (where, text, why)
        self.places = []

    def app(self):
        from dogtail import tree
        return tree.root.application("velnor-config-tool")

    def windows(self):
        """The program's showing windows: the main window and whichever dialogs are up."""
        return [w for w in self.app().children if w.showing]

    def dialog(self):
        return next((w for w in self.windows() if w.roleName == "dialog"), None)

    def read(self, where):
        """Checks every text the program's showing windows give over the accessibility bus."""
        self.places.append(where)
        for window in self.windows():
            self.read_node(f"{where}, {window.roleName} {window.name!r}", window, window.roleName == "dialog")

    def read_node(self, where, node, dialog):
        texts = [node.name, node.description]
        try:
            if node.roleName in ("label", "text", "paragraph"):
                texts.append(node.queryText().getText(0, -1))
            if node.roleName in ("table", "tree table"):
                table = node.queryTable()
                texts += [table.getColumnHeader(c).name for c in range(table.nColumns)]
        except NotImplementedError:
            pass
        for text in texts:
            why = text and self.finder.why(text)
            # The main window's texts once, where the walk first met them; a dialog's each time.
            if why and all(text != seen or (dialog and where != seen_where) for seen_where, seen, _ in self.found):
                self.found.append((where, text, why))
        for child in node.children:
            if child.showing:
                self.read_node(where, child, dialog)

    def button(self, where, name):
        names = self.names(name)
        return wait_for(lambda: where.findChild(lambda n: n.roleName == "push button" and n.name in names
                                                and n.showing and n.sensitive, retry=False, requireResult=False),
                        what=f"the button {names[0]!r}")

    def label(self, where, text):
        names = self.names(text)
        return wait_for(lambda: where.findChild(lambda n: n.roleName == "label" and n.name in names and n.showing,
                                                retry=False, requireResult=False), what=f"the label {names[0]!r}")

    def press_and_wait_dialog(self, where, name):
        press(self.button(where, name))
        return wait_for(self.dialog, what=f"the dialog of {name!r}")

    def dialog_gone(self):
        wait_for(lambda: not self.dialog(), timeout=60, what="the dialog to go")

    def choose_german(self, frame):
        """Chooses German in the welcome page's language box, pressed as a finger does."""
        box = frame.findChild(lambda n: n.roleName == "combo box" and n.showing)
        press(box)
        item = wait_for(lambda: self.app().findChild(lambda n: n.roleName == "menu item" and n.name == LANGUAGE
                                                     and n.showing, retry=False, requireResult=False),
                        what="the language list")
        press(item)
        self.in_german = True
        # The main window once its Next is in German (also when it were made anew).
        return wait_for(lambda: next((w for w in self.windows() if w.roleName == "frame" and w.findChild(
            lambda n: n.roleName == "push button" and n.name == self.shown("Next") and n.showing, retry=False,
            requireResult=False)), None), what="the window in German")

    def labels(self, frame):
        return {n.name for n in frame.findChildren(lambda n: n.roleName == "label" and n.showing)}

    def new_label(self, frame, before, what):
        """Waits for a label the window did not show before, and returns its text."""
        return wait_for(lambda: next(iter(self.labels(frame) - before), None), what=what)

    def test_every_page_panel_and_dialog_in_german(self):
        self.addCleanup(lab, "camera", "factory", "set", "faults=")
        wizard, frame = self.start_wizard()
        frame = self.choose_german(frame)
        self.read("welcome page")
        window_screenshot(frame.name, WELCOME_SHOT)

        # The network page, its apply question and a refused pool's message.
        press(self.button(frame, "Next"))
        self.label(frame, "Network 1 (Camera):")
        self.read("network page")
        press(frame.findChild(lambda n: n.roleName in ("toggle button", "switch") and n.showing))
        start, end = sorted(frame.findChildren(lambda n: n.roleName == "text" and n.showing),
                            key=lambda n: n.position[1])[:2]
        wait_for(lambda: start.sensitive, what="the pool entries to be editable")
        start.text, end.text = "192.168.1.300", "192.168.1.200"
        self.press_and_wait_dialog(frame, "Next")
        self.read("network page's apply question")
        before = self.labels(frame)
        press(self.button(self.app(), "Yes"))
        self.new_label(frame, before, "the pool's message")
        self.read("network page with a refused pool")

        # The DHCP server's restart, the countdown, then the camera page after a Rescan.
        faults = os.path.join(LAB_DIR, "service.faults")
        with open(faults, "w") as f:
            f.write("restart sleep 2\n")
        self.addCleanup(lambda: os.path.exists(faults) and os.remove(faults))
        start.text = "192.168.1.100"
        self.press_and_wait_dialog(frame, "Next")
        boots = self.boots()
        press(self.button(self.app(), "Yes"))
        self.label(self.app(), "Starting the DHCP server\u2026")
        self.read("DHCP server's restart")
        os.remove(faults)
        self.button(self.app(), "Cancel")
        self.read("countdown")
        self.cancel_countdown_and_rescan(frame, boots)
        wait_for(lambda: self.scans_ended() >= 1, timeout=60, what="the scan")
        macs = {c["name"]: camera_state(c["name"])["mac"] for c in CAMERAS}
        mac_titles = self.names("Mac")
        wait_for(lambda: {v for r in self.camera_rows(frame) for k, v in r.items() if k in mac_titles}
                 >= set(macs.values()), what="every camera in the list")
        self.dialog_gone()
        self.read("camera page")

        def select(name):
            press(frame.findChild(lambda n: n.roleName == "table cell" and n.name == macs[name] and n.showing))

        # A factory-new camera: the set-password panel, and its message for passwords that differ.
        select("fresh")
        self.button(frame, "Set Password")
        self.dialog_gone()
        self.read("set-password panel")
        first, second = sorted(frame.findChildren(lambda n: n.roleName == "password text" and n.showing),
                               key=lambda n: (n.position[1], n.position[0]))
        first.text, second.text = "Walk-Pass-1357", "Walk-Pass-7531"
        before = self.labels(frame)
        press(self.button(frame, "Set Password"))
        self.new_label(frame, before, "the passwords' message")
        self.dialog_gone()
        self.read("set-password panel with passwords that differ")
        first.text = second.text = "Walk-Pass-1357"
        before = self.labels(frame)
        press(self.button(frame, "Set Password"))
        self.new_label(frame, before, "the first password's report")
        self.dialog_gone()
        self.read("connect panel after the first password")

        # A slow camera on the factory login: the wait's dialog, then the connect panel.
        lab("camera", "factory", "set", "faults=slow-http", f"slow_seconds={SLOW_S}")
        select("factory")
        wait_for(self.dialog, what="the wait's dialog")
        self.read("wait for the cameras' answers")
        self.dialog_gone()
        lab("camera", "factory", "set", "faults=")
        self.button(frame, "Connect")
        self.read("connect panel")
        press(self.button(frame, "Change Password"))
        self.button(frame, "Cancel")
        self.read("change-password panel")
        press(self.button(frame, "Cancel"))

        # The IP assignment of the one camera, and its refusal of a static address in the pool.
        self.press_and_wait_dialog(frame, "IP Assign")
        dialog = self.dialog()
        apply = self.button(dialog, "Apply")
        self.read("IP assignment")
        press(dialog.findChild(lambda n: n.roleName == "radio button" and n.name in self.names("Manual")))
        address, mask = sorted(dialog.findChildren(lambda n: n.roleName == "text" and n.showing),
                               key=lambda n: n.position[1])[:2]
        wait_for(lambda: address.sensitive, what="the address fields to be editable")
        address.text, mask.text = "192.168.1.150", "255.255.255.0"
        before = self.labels(dialog)
        press(apply)
        self.new_label(dialog, before, "the refusal of an address in the pool")
        self.read("IP assignment refusing an address in the pool")
        press(self.button(dialog, "Cancel"))
        self.dialog_gone()

        # Find Ports: its question, its progress, cancelled at once.
        self.press_and_wait_dialog(frame, "Find Ports")
        self.read("Find Ports' question")
        press(self.button(self.app(), "Yes"))
        wait_for(lambda: self.app().findChild(lambda n: n.roleName == "progress bar" and n.showing, retry=False,
                                              requireResult=False), what="Find Ports' progress")
        self.read("Find Ports' progress")
        press(self.button(self.dialog(), "Cancel"))
        wait_for(lambda: "find ports cancelled" in self.trace_text(), what="Find Ports cancelled")
        self.button(frame, "Find Ports")
        self.dialog_gone()
        self.read("camera page after Find Ports")
        select("own")
        self.dialog_gone()
        self.read("camera page with a camera not connected")

        # The final page, then the quit question.
        self.press_and_wait_dialog(frame, "Next")
        self.read("camera page's apply question")
        press(self.button(self.app(), "Yes"))
        self.button(frame, "Save Record…")
        self.read("final page")
        self.ask_to_close()
        self.read("quit question")
        press(self.button(self.app(), "Yes"))
        self.assertEqual(wizard.wait(timeout=60), 0)

        print("walked:", "; ".join(self.places), flush=True)
        if self.found:
            self.fail("English texts in the German wizard (where, text):\n" + "\n".join(
                f"  {where}: {text!r} ({why})" for where, text, why in self.found))


if __name__ == "__main__":
    unittest.main()
