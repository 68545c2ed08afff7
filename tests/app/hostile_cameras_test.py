#!/usr/bin/python3
"""The real wizard against cameras that misbehave in every way the lab's cameras can.

The faults: no web server, answers slower than the transport's time-outs, a 16 MiB answer,
discovery replies of the wrong size or twice over, broken model texts, an "OK" with a line end, a
connection dropped mid answer, a camera that challenges forever and one that redirects every
request to another address. The program must stay up, list each camera with the status its
faults leave, keep its memory bounded and end every wait within the transport's limits; once the
faults are gone, a Rescan lists every camera connected."""
import json
import os
import re
import time
import unittest

from wizard_driver import HERE, WizardDriver, wait_for, wizard_pid
from labtest import LabTestCase, RecorderListener, camera_state, curl, lab, wait_for as lab_wait_for  # noqa: E402

# Every camera keeps the factory login, so only its fault keeps it from "Connected", and a static
# address, so that it answers whatever the wizard does with the DHCP service.
with open(os.path.join(HERE, "hostile_cameras.json"), encoding="utf-8") as f:
    CAMERAS = [dict(c, accounts=[{"user": "admin", "password": "7395"}], mode="Manual",
                    address=f"192.168.1.{70 + i}", prefix=24, gateway="192.168.1.1")
               for i, c in enumerate(json.load(f))]
# The redirecting camera sends every request to this port of the recorder's camera-network address.
REDIRECT_PORT = 8082
MODEL = "LAB-IPC-2100"
FIRMWARE = "2.14.3"

# The transport's limits (src/camera/curlobject.cpp) and the scan's discovery budget
# (src/discovery/discovery.cpp): each camera listed costs a status check and the factory login,
# side by side; a camera that gives no answer to the first is not asked the second.
TRANSFER_S = 60
FIRST_REPLY_PAUSE_S = 1
LISTENING_BUDGET_S = 30
# The Rescan's countdown is 20 ticks of 100 ms.
COUNTDOWN_S = 2
# Slack for the cameras that answer at once, and for the test's own polling.
SLACK_S = 15
SLOW_SCAN_BOUND_S = FIRST_REPLY_PAUSE_S + LISTENING_BUDGET_S + TRANSFER_S + SLACK_S
QUICK_SCAN_BOUND_S = FIRST_REPLY_PAUSE_S + LISTENING_BUDGET_S + SLACK_S

# The transport stops at 1 MiB: the 16 MiB answer must never be held whole (a std::string that
# grows to it peaks near twice that). The whole program with its toolkit stays well under 200 MiB.
PEAK_BOUND_KIB = 200 * 1024
GROWTH_BOUND_KIB = 8 * 1024
SANITIZED = "ASAN_OPTIONS" in os.environ



def address(name):
    return next(c["address"] for c in CAMERAS if c["name"] == name)


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        return int(re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M).group(1))


class HostileCameras(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    def await_scan(self, number, bound_s):
        """Waits for the number-th scan to start and end, reading the trace (the rows are filled
        only once every camera has answered). Returns its duration."""
        wait_for(lambda: self.trace_text().count("netinfo:") >= number, timeout=COUNTDOWN_S + SLACK_S,
                 what=f"scan {number} to start")
        started = time.monotonic()
        wait_for(lambda: self.trace_text().count("--------Ending Broadcast--------") >= number,
                 timeout=bound_s, what=f"scan {number} to end within {bound_s} s")
        return time.monotonic() - started

    def rows(self, frame):
        """The camera list as [{column title: text}], once the scan has filled it."""
        return wait_for(lambda: self.camera_rows(frame), timeout=SLACK_S, what="rows in the camera list")

    def assert_rows_per_camera(self, rows, expected, macs):
        """expected: camera name -> the row counts allowed for it."""
        counts = {name: sum(row["Mac"] == macs[name] for row in rows) for name in expected}
        for name, allowed in expected.items():
            self.assertIn(counts[name], allowed, f"{name}: {counts[name]} rows in {rows}")
        self.assertEqual(len(rows), sum(counts.values()), f"rows of no camera: {rows}")

    def assert_up(self, wizard, when):
        self.assertIsNone(wizard.poll(), f"the wizard ended {when}")

    def test_hostile_cameras_leave_the_wizard_up_and_listing_the_rest(self):
        macs = {c["name"]: camera_state(c["name"])["mac"] for c in CAMERAS}
        # The lab's own faults are real: the 401 loop refuses the right login, the dropped
        # answer stops short of its length.
        code, status, _ = curl(f"http://{address('authloop')}/kvt-cgi/system.cgi?msubmenu=deviceinfo"
                               "&action=view", "admin", "7395")
        self.assertEqual((code, status), (0, 401), "auth-loop")
        code, _, _ = curl(f"http://{address('dropmid')}/init-cgi/pw_init.cgi?msubmenu=statuscheck"
                          "&action=view")
        self.assertEqual(code, 18, "drop-mid-answer: curl's partial file")

        redirect_target = RecorderListener(self, REDIRECT_PORT)
        wizard, frame = self.start_wizard()
        pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        self.click(frame.child(name="Next", roleName="push button"))
        self.confirm_and_rescan(frame)
        baseline = peak_memory_kib(pid)

        # The first scan, the Rescan's after the cancelled countdown: the slow camera's status
        # check ends at the time-out, once; it is not asked for the login after it.
        duration = self.await_scan(1, SLOW_SCAN_BOUND_S)
        print(f"first scan {duration:.1f} s", flush=True)
        self.assert_up(wizard, "during the first scan")
        self.assertGreater(duration, TRANSFER_S - SLACK_S, "the slow camera was not waited for")
        listed = self.rows(frame)
        # A reply repeating an earlier one (same address and MAC) adds no row, however many
        # replies came between the two: the twice-answering camera has one row.
        with self.subTest("a row per camera, none for the reply of the wrong size"):
            expected_rows = {c["name"]: (1,) for c in CAMERAS}
            expected_rows.update({"wrongsize": (0,)})
            self.assert_rows_per_camera(listed, expected_rows, macs)
        rows = {row["Mac"]: row for row in listed}
        expected = {"nohttp": "Not Connected", "slow": "Not Connected", "huge": "Not Connected",
                    "double": "Connected", "notutf8": "Connected", "unterm": "Connected",
                    "okline": "Connected", "dropmid": "Not Connected", "authloop": "Not Connected",
                    "redirect": "Not Connected"}
        for name, status in expected.items():
            with self.subTest(camera=name):
                row = rows[macs[name]]
                self.assertEqual(row["Status"], status, row)
                self.assertEqual(row["Firmware"], FIRMWARE if status == "Connected" else "Unknown", row)
                self.assertEqual(row["IP"], camera_state(name)["live"]["address"], row)
        self.assertTrue(rows[macs["notutf8"]]["Model"].startswith(MODEL + "\ufffd"))
        self.assertEqual(rows[macs["unterm"]]["Model"], (MODEL * 2)[:23])
        self.assertEqual(redirect_target.connections(), [], "a redirect off the camera was followed")

        peak = peak_memory_kib(pid)
        print(f"VmHWM {baseline} kB before the scan, {peak} kB after", flush=True)
        # An address-sanitizer build keeps freed memory aside and pads every allocation (it starts
        # near 200 MiB already), so neither its peak nor its growth says anything about holding the
        # large answer; the bounds hold for the real program.
        if not SANITIZED:
            self.assertLess(peak, PEAK_BOUND_KIB)
            self.assertLess(peak - baseline, GROWTH_BOUND_KIB, f"VmHWM {baseline} kB before, {peak} kB after")

        # Without their faults the same cameras answer in full: their rows were the faults' doing.
        for camera in CAMERAS:
            lab("camera", camera["name"], "set", "faults=")
        lab_wait_for("nohttp's web server", lambda: camera_state("nohttp")["http_listening"])
        self.click(frame.child(name="Rescan", roleName="push button"))
        self.await_scan(2, QUICK_SCAN_BOUND_S)
        self.assert_up(wizard, "during the Rescan")
        listed = self.rows(frame)
        self.assert_rows_per_camera(listed, {c["name"]: (1,) for c in CAMERAS}, macs)
        rows = {row["Mac"]: row for row in listed}
        for camera in CAMERAS:
            with self.subTest(camera=camera["name"]):
                row = rows[macs[camera["name"]]]
                self.assertEqual((row["Status"], row["Model"], row["Firmware"]),
                                 ("Connected", MODEL, FIRMWARE), row)
        if not SANITIZED:
            self.assertLess(peak_memory_kib(pid), PEAK_BOUND_KIB)


if __name__ == "__main__":
    unittest.main()
