#!/usr/bin/python3
"""Find Ports, driven through the accessibility tree in the camera lab and judged by the lab.

The wizard runs as the recorder's program in the camera lab. Each row's Port is the port the lab
put that camera on (numbered from 1), the PoE log shows each port switched off once in order and
every port on at the end; a camera that stops answering discovery gets no port while the others
keep theirs, and the camera page's message line names it; a PoE switch that refuses a port stops
the run at once with a message and every port on again; Cancel, Escape or the close request in
the middle leave every port on and the column as it was. The window answers accessibility
requests throughout."""
import os
import re
import time
import unittest

from wizard_driver import (BUILD_DIR, TITLE, WizardDriver, close_request, press, seconds_waiting_for_a_core,
                           type_key, wait_for, window_screenshot, wizard_pid)
from labtest import LAB_DIR, LabTestCase, camera_state, lab, log_size, read_log  # noqa: E402

# Driver ports not in a row; one camera factory-new, one static.
CAMERAS = [
    {"name": "gate", "port": 0, "accounts": []},
    {"name": "dock", "port": 5, "accounts": [{"user": "admin", "password": "7395"}]},
    {"name": "hall", "port": 9, "accounts": [{"user": "admin", "password": "7395"}],
     "mode": "Manual", "address": "192.168.1.64", "prefix": 24, "gateway": "192.168.1.1"},
    {"name": "yard", "port": 15, "accounts": [{"user": "admin", "password": "7395"}]},
]
PORTS = 16
# A call libatspi gives up on after about 0.8 s: a longer gap between answered calls, less the
# time the program waited for a core, is a stall.
STALL_S = 0.8
# Sixteen rounds of at most 2 s, the restart and the Rescan, with room to spare.
RUN_BOUND_S = 180


def port_requests(text):
    """(port, state) of every port request in a piece of the PoE log, in order."""
    return [(int(p), int(s)) for p, s in re.findall(r" ioctl fd=\d+ port=(\d+) state=(\d) ", text)]


class FindPorts(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    @staticmethod
    def rows(frame):
        """The camera list as {MAC: {column title: text}}."""
        return {row["Mac"]: row for row in WizardDriver.camera_rows(frame)}

    @staticmethod
    def showing(text_pattern):
        from dogtail import tree
        app = tree.root.application("velnor-config-tool")
        return app.findChild(lambda n: n.roleName == "label" and re.fullmatch(text_pattern, n.name) and n.showing,
                             retry=False, requireResult=False)

    def answering_until(self, frame, condition, timeout, what):
        """Asks the window for its extents every 50 ms until condition holds; fails when the
        window went without answering for STALL_S of its own. A loaded machine (the sanitizer
        build beside five other tests) keeps the program waiting for a core for a second at a
        time: that wait is left out, as it is no wait of the program's. Returns the longest
        gap between answers and the longest of the program's own."""
        last_answer = time.monotonic()
        last_core_wait = seconds_waiting_for_a_core(self.pid)
        longest = longest_own = 0.0

        def gap_to(now):
            return now - last_answer, now - last_answer - (seconds_waiting_for_a_core(self.pid) - last_core_wait)
        deadline = last_answer + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"{what}: not within {timeout} s")
            try:
                frame.queryComponent().getExtents(0)
                now = time.monotonic()
                gap, own = gap_to(now)
                longest, longest_own = max(longest, gap), max(longest_own, own)
                last_answer, last_core_wait = now, seconds_waiting_for_a_core(self.pid)
            except Exception:  # the call timed out: the window did not answer
                pass
            time.sleep(0.05)
        gap, own = gap_to(time.monotonic())
        longest, longest_own = max(longest, gap), max(longest_own, own)
        self.assertLess(longest_own, STALL_S, f"the window stopped answering during {what}")
        return longest, longest_own

    def find_ports(self, frame):
        self.click(frame.child(name="Find Ports", roleName="push button"))
        self.answer(frame, "Yes")

    def run_to_end(self, frame, what):
        """Waits, answering, until the run's Rescan has filled the list."""
        scans = self.scans_ended()
        longest, own = self.answering_until(frame, lambda: self.scans_ended() > scans, RUN_BOUND_S, what)
        print(f"{what}: longest wait for the window {longest:.2f} s, {own:.2f} s of it the program's own",
              flush=True)

    def cancel_in_the_middle(self, frame, way):
        from dogtail import tree
        app = tree.root.application("velnor-config-tool")
        before = {mac: row["Port"] for mac, row in self.rows(frame).items()}
        poe_start = log_size("poe.log")
        trace_start = len(self.trace_text())
        self.find_ports(frame)
        self.answering_until(frame, lambda: (6, 0) in port_requests(read_log("poe.log", poe_start)), 60,
                             "the run's first ports")
        if way == "Cancel":
            press(app.child(name="Cancel", roleName="push button", showingOnly=True))
        elif way == "Escape":
            type_key("Escape")
        else:
            close_request(TITLE)

        def ports_after_last_off():
            requests = port_requests(read_log("poe.log", poe_start))
            return requests[max(i for i, (_, state) in enumerate(requests) if state == 0) + 1:]
        self.answering_until(frame, lambda: len(ports_after_last_off()) >= PORTS, 10, way)
        self.assertEqual(ports_after_last_off(), [(p, 1) for p in range(PORTS)])
        # The run is over once the button is there again.
        wait_for(lambda: frame.child(name="Find Ports", roleName="push button").sensitive, what="the run's end")
        trace = self.trace_text()[trace_start:]
        self.assertIn("find ports cancelled", trace)
        self.assertNotIn("rescan clicked", trace)
        self.assertNotIn("Exiting...", trace)
        self.assertEqual({mac: row["Port"] for mac, row in self.rows(frame).items()}, before)

    def refused_port_stops_the_run(self, frame, refused):
        before = {mac: row["Port"] for mac, row in self.rows(frame).items()}
        poe_start = log_size("poe.log")
        trace_start = len(self.trace_text())
        refusal = os.path.join(LAB_DIR, "poe.refuse")
        with open(refusal, "w") as f:
            f.write(f"port={refused} state=0\n")
        self.addCleanup(lambda: os.path.exists(refusal) and os.remove(refusal))
        self.find_ports(frame)
        message = f"Find Ports stopped: port {refused + 1} could not be switched off."
        wait_for(lambda: self.showing(re.escape(message)), timeout=60, what="the message")
        os.remove(refusal)
        # No port went off after the refused one, and every port is on again.
        self.assertEqual(port_requests(read_log("poe.log", poe_start)),
                         [(p, 0) for p in range(refused + 1)] + [(p, 1) for p in range(PORTS)])
        self.assertTrue(self.showing(r"Every port is on again\..*"), "the ports' state not told")
        self.answer(frame, "OK")
        wait_for(lambda: frame.child(name="Find Ports", roleName="push button").sensitive, what="the run's end")
        trace = self.trace_text()[trace_start:]
        self.assertIn(f"find ports stopped: port {refused + 1} could not be switched off", trace)
        self.assertNotIn("rescan clicked", trace)
        self.assertEqual({mac: row["Port"] for mac, row in self.rows(frame).items()}, before)

    def test_find_ports_fills_the_port_column_by_the_lab_and_cancel_leaves_every_port_on(self):
        macs = {c["name"]: camera_state(c["name"])["mac"] for c in CAMERAS}
        wizard, frame = self.start_wizard()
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
        # The list fills while the scan listens; its end closes the countdown's dialog.
        wait_for(lambda: self.scans_ended() >= 1, timeout=60, what="the scan")
        wait_for(lambda: self.rows(frame).keys() >= set(macs.values()), what="every camera in the list")
        self.assertTrue(all(row["Port"] == "" for row in self.rows(frame).values()), "a port before Find Ports")

        with self.subTest("every camera on the lab's port, numbered from 1"):
            poe_start = log_size("poe.log")
            self.find_ports(frame)
            self.run_to_end(frame, "Find Ports")
            rows = self.rows(frame)
            for camera in CAMERAS:
                self.assertEqual(rows[macs[camera["name"]]]["Port"], str(camera_state(camera["name"])["port"] + 1),
                                 camera["name"])
            self.assertEqual(port_requests(read_log("poe.log", poe_start)),
                             [(p, 0) for p in range(PORTS)] + [(p, 1) for p in range(PORTS)])
            self.assertIsNone(self.showing(r"No port found.*"), "a message though every camera has its port")
            window_screenshot(TITLE, os.path.join(BUILD_DIR, "camera-page-ports.png"))

        with self.subTest("a camera that does not answer discovery gets no port, the others theirs"):
            lab("camera", "dock", "set", "faults=wrong-size-reply")
            self.find_ports(frame)
            self.run_to_end(frame, "Find Ports without dock")
            message = self.showing(r"No port found for 1 camera: .*")
            self.assertIsNotNone(message, "the message line names the camera without a port")
            self.assertIn(macs["dock"], message.name)
            lab("camera", "dock", "set", "faults=")
            scans = self.scans_ended()
            self.click(frame.child(name="Rescan", roleName="push button"))
            wait_for(lambda: self.scans_ended() > scans, timeout=60,
                     what="the Rescan")
            self.assertIn(macs["dock"], self.rows(frame))
            rows = self.rows(frame)
            self.assertEqual(rows[macs["dock"]]["Port"], "")
            for name in ("gate", "hall", "yard"):
                self.assertEqual(rows[macs[name]]["Port"], str(camera_state(name)["port"] + 1), name)

        with self.subTest("a port the switch refuses stops the run at once, every port on again"):
            self.refused_port_stops_the_run(frame, refused=5)

        # Cancel, Escape on the progress dialog and the window's close request all cancel.
        for way in ("Cancel", "Escape", "close request"):
            with self.subTest(f"{way} in the middle: every port on, the column as it was"):
                self.cancel_in_the_middle(frame, way)
        self.assertIsNone(wizard.poll())


if __name__ == "__main__":
    unittest.main()
