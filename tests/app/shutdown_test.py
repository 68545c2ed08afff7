#!/usr/bin/python3
"""Nothing starts once the wizard has begun to end.

SIGTERM during a scan after its first reply,
during Connect while a slow camera holds it, and during a DHCP service command that sleeps: no
camera is asked anything after the signal (the answering cameras' own request logs), no second
service command runs, no window of the wizard shows again once the shutdown has hidden them, and
the process is gone well within the generous limit (the measured times are printed against the
two seconds promised)."""
import os
import re
import signal
import time
import unittest

from Xlib import X, display as xdisplay

from wizard_driver import WizardDriver, wait_for, wizard_pid
from labtest import LAB_DIR, LabTestCase, camera_state, curl, lab, log_size, read_log

FACTORY = [{"user": "admin", "password": "7395"}]
# Longer than any wait here: the slow camera holds Connect until the signal.
SLOW_S = 40


def camera(name, number, accounts, **extra):
    # Static addresses: the cameras answer whatever the wizard does with the DHCP service.
    return dict(name=name, accounts=accounts, mode="Manual", address=f"192.168.1.{number}", prefix=24,
                gateway="192.168.1.1", **extra)


CAMERAS = [
    camera("slow", 70, FACTORY, slow_seconds=SLOW_S),
    camera("dflt1", 71, FACTORY),
    camera("dflt2", 72, FACTORY),
]
ADDRESSES = {c["name"]: c["address"] for c in CAMERAS}
ANSWERING = ("dflt1", "dflt2")
# The promise is two seconds; a loaded machine may take longer, which the printed times show.
GONE_LIMIT_S = 30
SLACK_S = 30


def viewable_windows(connection):
    """The top-level windows mapped on the display now: the wizard is the only program on it."""
    viewable = []
    for window in connection.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state == X.IsViewable:
                viewable.append(window.id)
        except Exception:  # gone between the listing and the question
            continue
    return viewable


def children_running(pid, command):
    """The wizard's children whose command line holds `command`."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
        except (OSError, ValueError, IndexError):
            continue
        if parent == pid and command in line:
            found.append(int(entry))
    return found


def group_running(group):
    """A process of the group that has not ended."""
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


class Shutdown(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    def request_marks(self):
        return {name: log_size(f"cameras/{name}/requests.log") for name in ANSWERING}

    def assert_nothing_asked_since(self, marks, what):
        """A status check of the test's own, sent once the wizard has gone, is the only line each
        answering camera logged since the marks: the wizard asked them nothing after the signal."""
        for name in ANSWERING:
            curl(f"http://{ADDRESSES[name]}/init-cgi/pw_init.cgi?msubmenu=statuscheck&action=view")
            log = f"cameras/{name}/requests.log"
            wait_for(lambda: "statuscheck" in read_log(log, marks[name]), what=f"the test's request to {name}")
            self.assertEqual(len(read_log(log, marks[name]).splitlines()), 1,
                             f"{what}: {name} was asked after the signal:\n{read_log(log, marks[name])}")

    def end_and_watch(self, wizard, pid, what):
        """Sends SIGTERM and watches the display until the process is gone: once the shutdown has
        hidden every window, none may show again. Returns the seconds from the signal to the end."""
        connection = xdisplay.Display()
        self.addCleanup(connection.close)
        hidden = False
        shown_again = []
        sent = time.monotonic()
        os.kill(pid, signal.SIGTERM)
        while wizard.poll() is None:
            if time.monotonic() - sent > GONE_LIMIT_S:
                self.fail(f"{what}: the wizard still runs {GONE_LIMIT_S} s after SIGTERM")
            viewable = viewable_windows(connection)
            if not viewable:
                hidden = True
            elif hidden:
                shown_again = viewable
            time.sleep(0.02)
        took = time.monotonic() - sent
        print(f"{what}: gone {took:.2f} s after SIGTERM (promised: 2 s)", flush=True)
        self.assertEqual(shown_again, [], f"{what}: a window showed again after the shutdown hid them all")
        self.assertEqual(wizard.returncode, 0, what)
        self.assertIn(f"Exiting on signal {signal.SIGTERM.value}...", self.trace_text())
        return took

    def at_the_camera_list(self):
        wizard, frame = self.start_wizard()
        pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.to_the_camera_list(frame)
        return wizard, frame, pid

    def test_sigterm_during_a_scan_after_its_first_reply_asks_no_camera(self):
        wizard, frame, pid = self.at_the_camera_list()
        # The Rescan's broadcast follows its two seconds' countdown.
        replies = {c["name"]: log_size(f"cameras/{c['name']}/discovery.log") for c in CAMERAS}
        marks = self.request_marks()
        wait_for(lambda: any(" answered " in read_log(f"cameras/{name}/discovery.log", since)
                             for name, since in replies.items()), timeout=SLACK_S, what="the scan's first reply")
        self.end_and_watch(wizard, pid, "SIGTERM during the scan")
        self.assertIn("scan stopped by the program's end, no camera asked", self.trace_text())
        self.assert_nothing_asked_since(marks, "the scan")

    def test_sigterm_during_connect_asks_no_camera_again(self):
        from dogtail import rawinput
        wizard, frame, pid = self.at_the_camera_list()
        wait_for(lambda: self.scans_ended() >= 1, timeout=SLACK_S, what="the scan")
        wait_for(lambda: len(self.camera_rows(frame)) == len(CAMERAS), timeout=SLACK_S, what="every camera listed")
        macs = {c["name"]: camera_state(c["name"])["mac"] for c in CAMERAS}
        cells = {name: frame.findChild(lambda n, mac=mac: n.roleName == "table cell" and n.name == mac and n.showing)
                 for name, mac in macs.items()}
        # Every camera selected, each asked for its settings while all of them still answer.
        shown = self.trace_text().count("BUFFER CHANGE ROW")
        self.click(cells["dflt1"])
        wait_for(lambda: self.trace_text().count("BUFFER CHANGE ROW") > shown, what="dflt1's settings")
        for name in ("dflt2", "slow"):
            shown = self.trace_text().count("BUFFER CHANGE ROW")
            rawinput.holdKey("Control_L")
            self.click(cells[name])
            rawinput.releaseKey("Control_L")
            wait_for(lambda: self.trace_text().count("BUFFER CHANGE ROW") > shown, what=f"the settings with {name}")
        # From now on the slow camera holds every request: Connect waits for it.
        lab("camera", "slow", "set", "faults=slow-http")
        self.addCleanup(lab, "camera", "slow", "set", "faults=")
        password = frame.findChild(lambda n: n.roleName == "password text" and n.showing)
        password.text = "7395"
        marks = self.request_marks()
        self.click(frame.child(name="Connect", roleName="push button"))
        # The answering cameras took the login; the slow one holds Connect.
        for name in ANSWERING:
            wait_for(lambda name=name: re.search(r"system\.cgi\?msubmenu=deviceinfo\S* HTTP/1\.1\t200\t",
                                                 read_log(f"cameras/{name}/requests.log", marks[name])),
                     timeout=SLACK_S, what=f"{name}'s answer to Connect")
        marks = self.request_marks()
        self.end_and_watch(wizard, pid, "SIGTERM during Connect")
        self.assert_nothing_asked_since(marks, "Connect")

    def test_sigterm_during_a_sleeping_dhcp_service_command_runs_no_second_command(self):
        faults = os.path.join(LAB_DIR, "service.faults")
        with open(faults, "w") as f:
            f.write(f"restart sleep {SLOW_S}\n")
        self.addCleanup(os.remove, faults)
        wizard, frame = self.start_wizard()
        pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        # The DHCP server on: leaving the network page restarts it.
        self.click(frame.findChild(lambda n: n.roleName in ("toggle button", "switch") and n.showing))
        entries = sorted(frame.findChildren(lambda n: n.roleName == "text" and n.showing),
                         key=lambda n: n.position[1])
        wait_for(lambda: entries[0].sensitive, what="the pool entries to be editable")
        entries[0].text, entries[1].text = "192.168.1.100", "192.168.1.200"
        self.click(frame.child(name="Next", roleName="push button"))
        systemctl_from = log_size("systemctl.log")
        service_from = log_size("service.log")
        marks = self.request_marks()
        self.answer(frame, "Yes")
        # At once, before its dialog's half second if the machine allows: the pending timer must
        # not show it after the shutdown.
        commands = wait_for(lambda: children_running(pid, "isc-dhcp-server restart"), timeout=SLACK_S,
                            what="the restart command running")
        self.end_and_watch(wizard, pid, "SIGTERM during the DHCP service's restart")
        trace = self.trace_text()
        self.assertIn("command ended with the program, its process group ended: /etc/init.d/isc-dhcp-server restart",
                      trace)
        self.assertNotIn("dhcp service enable success", trace)
        self.assertEqual(read_log("systemctl.log", systemctl_from), "", "a second service command ran")
        # The sleeping restart was ended before it restarted anything.
        self.assertEqual(read_log("service.log", service_from), "")
        # Its process group (the shell, the script and its sleep) is gone with the wizard.
        self.assertFalse(any(group_running(group) for group in commands))
        self.assert_nothing_asked_since(marks, "the DHCP service's restart")


if __name__ == "__main__":
    unittest.main()
