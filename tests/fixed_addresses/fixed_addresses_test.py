#!/usr/bin/python3
"""Fixed Addresses moves every camera to first + port - 1, proven by the lab's own state.

Fixed Addresses, driven through the accessibility tree and the display server with the wizard as
the recorder's program in the camera lab, and judged by the lab: after Find Ports, four cameras on
ports not in a row are previewed at first + port - 1; lines reaching into the DHCP pool, or onto an
address a device that answers no discovery holds, are refused before anything is sent; Apply
moves every camera but one that refuses the static setting, which the report names; a Rescan
lists each where its own state says, with Mode "Static" and its port; Cancel during Apply leaves
the camera it cancelled with its outcome unknown."""
import csv
import glob
import os
import re
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../app"))
from wizard_driver import WizardDriver, press, wait_for, wizard_pid  # noqa: E402
from labtest import LabTestCase, camera_state, lab  # noqa: E402

# Driver ports not in a row: the list shows 1, 6, 10 and 16.
CAMERAS = [
    {"name": "gate", "port": 0, "accounts": [{"user": "admin", "password": "7395"}]},
    {"name": "dock", "port": 5, "accounts": [{"user": "admin", "password": "7395"}]},
    {"name": "hall", "port": 9, "accounts": [{"user": "admin", "password": "7395"}],
     "mode": "Manual", "address": "192.168.1.64", "prefix": 24, "gateway": "192.168.1.1"},
    {"name": "yard", "port": 15, "accounts": [{"user": "admin", "password": "7395"}]},
]
RUN_BOUND_S = 180
# A device on the camera network that answers no discovery, on port 16's address from .11.
STRANGER = "192.168.1.26"
DNS = "192.168.1.1"


def dotted(number):
    return ".".join(str((number >> s) & 255) for s in (24, 16, 8, 0))


def number(address):
    a, b, c, d = (int(x) for x in address.split("."))
    return (a << 24) | (b << 16) | (c << 8) | d


def port_address(first, port):
    return dotted(number(first) + port - 1)


class FixedAddresses(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    @staticmethod
    def app():
        from dogtail import tree
        return tree.root.application("velnor-config-tool")

    def label(self, pattern):
        return self.app().findChild(lambda n: n.roleName == "label" and n.showing and re.fullmatch(pattern, n.name,
                                                                                                   re.S),
                                    retry=False, requireResult=False)

    def rows(self, frame):
        return {row["Mac"]: row for row in self.camera_rows(frame)}

    def entries(self):
        """The dialog's four entries: first address, mask, gateway, DNS server."""
        first = wait_for(lambda: self.label(re.escape("First address (port 1):")), what="the dialog")
        grid = first.parent
        return sorted((n for n in grid.children if n.roleName == "text"), key=lambda n: n.position[1])

    def preview(self):
        label = wait_for(lambda: self.label(r"Port \d+: .*"), what="the preview")
        return label.name.split("\n")

    def apply_button(self):
        return self.app().child(name="Apply", roleName="push button", showingOnly=True)

    def set_first(self, address):
        entry = self.entries()[0]
        entry.text = address
        wait_for(lambda: all(line.split(" \u2192 ")[1].split(":")[0] == port_address(address, int(line.split(":")[0][5:]))
                             for line in self.preview()), what=f"the preview from {address}")

    def open_dialog(self, frame):
        press(frame.child(name="Fixed Addresses\u2026", roleName="push button"))
        return self.entries()

    def scan_again(self, frame):
        scans = self.scans_ended()
        self.rescan(frame)
        wait_for(lambda: self.scans_ended() > scans, timeout=60, what="the Rescan")

    def test_fixed_addresses(self):
        macs = {c["name"]: camera_state(c["name"])["mac"] for c in CAMERAS}
        names = {mac: name for name, mac in macs.items()}
        home = tempfile.mkdtemp(prefix="fixed-addresses-home-")
        self.addCleanup(shutil.rmtree, home, True)
        wizard, frame = self.start_wizard(home=home)
        self.pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        self.click(frame.findChild(lambda n: n.roleName in ("toggle button", "switch") and n.showing))
        entries = sorted(frame.findChildren(lambda n: n.roleName == "text" and n.showing),
                         key=lambda n: n.position[1])
        wait_for(lambda: entries[0].sensitive, what="the pool entries to be editable")
        entries[0].text, entries[1].text = "192.168.1.100", "192.168.1.200"
        self.click(frame.child(name="Next", roleName="push button"))
        self.confirm_and_rescan(frame)
        wait_for(lambda: self.scans_ended() >= 1, timeout=60, what="the scan")
        wait_for(lambda: self.rows(frame).keys() >= set(macs.values()), what="every camera in the list")
        scans = self.scans_ended()
        self.click(frame.child(name="Find Ports", roleName="push button"))
        self.answer(frame, "Yes")
        wait_for(lambda: self.scans_ended() > scans, timeout=RUN_BOUND_S, what="Find Ports")
        wait_for(lambda: all(row["Port"] for row in self.rows(frame).values()), what="every port")
        ports = {names[mac]: int(row["Port"]) for mac, row in self.rows(frame).items()}
        self.assertEqual(ports, {c["name"]: c["port"] + 1 for c in CAMERAS})

        with self.subTest("the preview gives each camera first + port - 1"):
            lab("bridge-host", STRANGER, "add")
            entries = self.open_dialog(frame)
            first = entries[0].text
            self.assertEqual(first, "192.168.1.11")
            # The network page's primary DNS server says none: the entry is empty, and reads its placeholder.
            self.assertEqual([e.text for e in entries[1:3]], ["255.255.255.0", "192.168.1.1"])
            self.assertIn(entries[3].text, ("", "0.0.0.0"))
            lines = self.preview()
            self.assertEqual(len(lines), 4)
            for line, camera in zip(lines, sorted(CAMERAS, key=lambda c: c["port"])):
                port = camera["port"] + 1
                self.assertTrue(line.startswith(f"Port {port}: "), line)
                self.assertIn(macs[camera["name"]], line)
                self.assertIn(f"\u2192 {port_address(first, port)}", line)

        with self.subTest("an address held by a device that answers no discovery is refused"):
            wait_for(lambda: "in use by another device" in self.preview()[3], what="the probe's refusal")
            self.assertTrue(self.preview()[3].startswith("Port 16: "))
            self.assertFalse(self.apply_button().sensitive)
            lab("bridge-host", STRANGER, "del")

        with self.subTest("lines reaching into the DHCP pool are refused, Apply insensitive"):
            self.set_first("192.168.1.91")
            lines = self.preview()
            self.assertEqual(["inside the DHCP pool" in line for line in lines], [False, False, True, True])
            self.assertFalse(self.apply_button().sensitive)

        with self.subTest("Apply moves every camera but the one refusing; the report names it"):
            first = "192.168.1.31"
            self.set_first(first)
            self.entries()[3].text = DNS
            lab("camera", "dock", "set", "faults=refuse-static")
            dock_before = self.rows(frame)[macs["dock"]]["IP"]
            apply = wait_for(lambda: self.apply_button() if self.apply_button().sensitive else None,
                             what="Apply sensitive once the addresses are probed")
            press(apply)
            message = wait_for(lambda: self.label(r"3 of 4 cameras took their fixed address\. Not taken: .*"),
                               timeout=90, what="the report")
            self.assertIn(f"{dock_before} (refused, status 400)", message.name)
            lab("camera", "dock", "set", "faults=")
            rows = self.rows(frame)
            self.assertEqual(rows[macs["dock"]]["IP"], dock_before)
            for name in ("gate", "hall", "yard"):
                self.assertEqual(rows[macs[name]]["IP"], port_address(first, ports[name]), name)
                self.assertEqual(rows[macs[name]]["Mode"], "Static", name)

        with self.subTest("a Rescan lists each camera where its own state says, with its port"):
            self.scan_again(frame)
            wait_for(lambda: len(self.rows(frame)) == 4, what="the four cameras")
            rows = self.rows(frame)
            for name in ("gate", "hall", "yard"):
                state = camera_state(name)
                target = port_address(first, ports[name])
                self.assertEqual(state["mode"], "Manual", name)
                self.assertEqual(state["static"]["address"], target, name)
                self.assertEqual(state["static"]["prefix"], 24, name)
                self.assertEqual(state["static"]["gateway"], "192.168.1.1", name)
                self.assertEqual(state["dns"]["primary"], DNS, name)
                self.assertEqual(rows[macs[name]]["IP"], target, name)
                self.assertEqual(rows[macs[name]]["Mode"], "Static", name)
                self.assertEqual(rows[macs[name]]["Port"], str(ports[name]), name)
            self.assertEqual(camera_state("dock")["mode"], "DHCP")
            self.assertEqual(rows[macs["dock"]]["Mode"], "DHCP")

        with self.subTest("the record shows each camera's mode, address and port as its own state"):
            press(frame.child(name="Save Record\u2026", roleName="push button"))
            save_here = wait_for(lambda: self.app().findChild(
                lambda n: n.roleName == "push button" and n.name == "Save Here" and n.showing,
                retry=False, requireResult=False), what="the record's folder chooser")
            press(save_here)
            wait_for(lambda: glob.glob(os.path.join(home, "cameras-*.csv")), what="the record")
            with open(glob.glob(os.path.join(home, "cameras-*.csv"))[0], newline="", encoding="utf-8") as f:
                record = {row["MAC"].upper(): row for row in csv.DictReader(f)}
            for name in ("gate", "dock", "hall", "yard"):
                state = camera_state(name)
                row = record[state["mac"].upper()]
                self.assertEqual(row["Address"], state["live"]["address"], name)
                self.assertEqual(row["Mode"], "Static" if state["mode"] == "Manual" else "DHCP", name)
                self.assertEqual(row["Port"], str(ports[name]), name)

        with self.subTest("Cancel during Apply: answered rows moved, the cancelled one unknown"):
            lab("camera", "dock", "set", "faults=slow-http", "slow_seconds=8")
            self.open_dialog(frame)
            first = "192.168.1.41"
            self.set_first(first)
            apply = wait_for(lambda: self.apply_button() if self.apply_button().sensitive else None,
                             what="Apply sensitive")
            press(apply)
            cancel = wait_for(self.asking_cancel, timeout=30, what="the wait's Cancel")
            press(cancel)
            message = wait_for(lambda: self.label(r"\d of 4 cameras took their fixed address\. Not taken: .*"),
                               timeout=60, what="the report")
            self.assertIn("cancelled, outcome unknown: it may have moved", message.name)
            lab("camera", "dock", "set", "faults=")
            rows = self.rows(frame)
            self.assertEqual(rows[macs["dock"]]["Status"], "Not Connected")
            for name in ("gate", "hall", "yard"):
                self.assertEqual(rows[macs[name]]["IP"], port_address(first, ports[name]), name)
                # An empty DNS entry sends no DNS server: the one given before stays.
                self.assertEqual(camera_state(name)["dns"]["primary"], DNS, name)
            self.scan_again(frame)
            wait_for(lambda: len(self.rows(frame)) == 4, what="the four cameras")
            rows = self.rows(frame)
            for name in ("gate", "dock", "hall", "yard"):
                wait_for(lambda: camera_state(name)["live"]["address"], what=f"{name}'s address")
                self.assertEqual(rows[macs[name]]["IP"], camera_state(name)["live"]["address"], name)
        self.assertIsNone(wizard.poll())

    def asking_cancel(self):
        """The Cancel of the "Asking" dialog, found by the label beside it."""
        asking = self.label(r"Asking \d+ cameras?: \d+ answered")
        if asking is None:
            return None
        node = asking
        while node is not None and node.roleName != "dialog":
            node = node.parent
        if node is None:
            return None
        return node.findChild(lambda n: n.roleName == "push button" and n.showing, retry=False, requireResult=False)


if __name__ == "__main__":
    unittest.main()
