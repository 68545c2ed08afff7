#!/usr/bin/python3
"""A camera that accepts connections and never answers, beside cameras that answer.

The window answers the accessibility bus all through the scan, a selection and Connect; the
silent camera's row ends "Not Connected" while the others are right. Cancel, Escape and the
window's close request each end such a wait at once and leave no request running (the program's
sockets, and the camera's request log, which logs only requests still there when it answers); a
Rescan right after runs cleanly. Cancel is clicked and Escape typed through the display server,
as a finger and a keyboard give them, also where the wait runs inside another dialog's run: the
entry's countdown, Rescan's, and IP Assign's."""
import os
import time
import unittest

from wizard_driver import (TITLE, WizardDriver, close_request, press, seconds_waiting_for_a_core, type_key,
                           wait_for, wizard_pid)
from labtest import LabTestCase, camera_state, lab, log_size, read_log

# Longer than the transport's 60 s time-out: the camera never answers in time.
SILENT_S = 65
TRANSFER_S = 60
FACTORY = [{"user": "admin", "password": "7395"}]


def camera(name, number, accounts, **extra):
    # Static addresses: the cameras answer whatever the wizard does with the DHCP service.
    return dict(name=name, accounts=accounts, mode="Manual", address=f"192.168.1.{number}", prefix=24,
                gateway="192.168.1.1", **extra)


CAMERAS = [
    camera("silent", 70, FACTORY, faults=["slow-http"], slow_seconds=SILENT_S),
    camera("dflt1", 71, FACTORY),
    camera("dflt2", 72, FACTORY),
    camera("fresh", 73, []),
]
SILENT = "192.168.1.70"
# The Rescan's countdown: 20 ticks of 100 ms.
COUNTDOWN_S = 2
# The entry's countdown after the PoE power cycle: 20 ticks of 3 s.
ENTRY_COUNTDOWN_S = 60
SLACK_S = 20
# A window that answers does so within milliseconds; one that waits for a camera misses calls
# for up to a minute. The bound leaves room for a slow build. Here and in the two bounds below,
# the time the program waited for a core on a loaded machine is left out.
STALL_BOUND_S = 3.0
# Cancel ends the wait at once: the dialog is gone well within this.
CANCEL_BOUND_S = 3.0
# A finger's press on the wait's Cancel, or Escape, inside another dialog's run.
FINGER_BOUND_S = 2.0


class Responsiveness:
    """Asks the window for its position (never cached by the accessibility library) at every poll
    while a test waits; the longest time between two answered calls, less the time the program
    waited for a core meanwhile, is the longest stall."""

    def __init__(self, frame, pid):
        self.frame = frame
        self.pid = pid
        self.longest = 0.0
        self.last = None

    def restart(self):
        self.longest, self.last = 0.0, None

    def sample(self):
        try:
            self.frame.position
        except Exception:  # the call timed out: the window did not answer
            return
        now, core_wait = time.monotonic(), seconds_waiting_for_a_core(self.pid)
        if self.last is not None:
            self.longest = max(self.longest, now - self.last[0] - (core_wait - self.last[1]))
        self.last = now, core_wait

    def poll_until(self, condition, timeout, what):
        def sampled():
            self.sample()
            return condition()
        return wait_for(sampled, timeout=timeout, what=what)


def established_to(pid, address, port=80):
    """The program's TCP connections to the address that are still open."""
    packed = "".join(f"{int(part):02X}" for part in reversed(address.split(".")))
    remote = f"{packed}:{port:04X}"
    with open(f"/proc/{pid}/net/tcp", encoding="utf-8") as f:
        return [line for line in f.read().splitlines()[1:] if line.split()[2] == remote and line.split()[3] == "01"]


def sockets_of(pid):
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:
            continue
    return count


class SilentCamera(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    def rows(self, frame):
        """The camera list as {MAC: {column title: text}}."""
        return {row["Mac"]: row for row in self.camera_rows(frame)}

    def statuses(self, frame):
        rows = self.rows(frame)
        return {c["name"]: rows.get(camera_state(c["name"])["mac"], {}).get("Status") for c in CAMERAS}

    def cell(self, frame, name):
        mac = camera_state(name)["mac"]
        return frame.findChild(lambda n: n.roleName == "table cell" and n.name == mac and n.showing)

    def select_after_rescan(self, frame, name):
        """Selects a camera's row and waits for its settings. A press right after the Rescan's
        dialog went is at times not taken: pressed again while the row is still not selected."""
        shown = self.trace_text().count("BUFFER CHANGE ROW")

        def settings_shown():
            if self.trace_text().count("BUFFER CHANGE ROW") > shown:
                return True
            cell = self.cell(frame, name)
            if not cell.selected:
                self.click(cell)
            return False
        wait_for(settings_shown, what=f"{name}'s settings")

    def asking(self, app, text=None):
        """The progress dialog's label while it shows (with this text, when given)."""
        return app.findChild(lambda n: n.roleName == "label" and n.name.startswith("Asking ") and n.showing
                             and (text is None or n.name == text), retry=False, requireResult=False)

    def cancelled(self):
        return self.trace_text().count(f"cancelled, not answered: {SILENT}")

    def cancel_of_asking(self, app):
        """The Cancel of the progress dialog that shows now."""
        dialog = self.asking(app)
        while dialog.roleName != "dialog":
            dialog = dialog.parent
        return dialog.child(name="Cancel", roleName="push button")

    def assert_ends_at_once(self, app, watch, end, what, bound=CANCEL_BOUND_S):
        """Ends the wait by `end` and checks it ended at once, leaving no connection to the camera."""
        before = self.cancelled()
        started, core_wait = time.monotonic(), seconds_waiting_for_a_core(self.pid)
        end()
        watch.poll_until(lambda: not self.asking(app), bound + SLACK_S, f"the dialog to go after {what}")
        self.assertLess(time.monotonic() - started - (seconds_waiting_for_a_core(self.pid) - core_wait), bound, what)
        wait_for(lambda: self.cancelled() == before + 1, timeout=SLACK_S, what=f"the trace of {what}")
        wait_for(lambda: not established_to(self.pid, SILENT), timeout=SLACK_S,
                 what=f"no connection to the silent camera after {what}")

    def test_a_silent_camera_never_stops_the_window_and_every_wait_can_be_cancelled(self):
        from dogtail import rawinput, tree
        wizard, frame = self.start_wizard()
        app = tree.root.application("velnor-config-tool")
        self.pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        watch = Responsiveness(frame, self.pid)

        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        self.click(frame.child(name="Next", roleName="push button"))
        self.answer(frame, "Yes")

        # The entry's scan, inside the countdown's run: a click on the wait's Cancel ends it at
        # once; the silent camera's row stays as the scan left it.
        watch.poll_until(lambda: self.asking(app, "Asking 4 cameras: 3 answered"),
                         ENTRY_COUNTDOWN_S + TRANSFER_S / 2, "the entry scan's progress dialog")
        cancel = self.cancel_of_asking(app)
        self.assert_ends_at_once(app, watch, lambda: press(cancel), "Cancel during the entry scan",
                                 FINGER_BOUND_S)
        watch.poll_until(lambda: self.scans_ended() == 1, SLACK_S, "the entry scan's end")
        self.assertEqual(self.statuses(frame)["silent"], "Not Connected")

        # Rescan's scan, inside its countdown's run: Escape ends it at once.
        self.rescan(frame)
        watch.poll_until(lambda: self.asking(app, "Asking 4 cameras: 3 answered"), COUNTDOWN_S + SLACK_S,
                         "the Rescan's progress dialog")
        self.assert_ends_at_once(app, watch, lambda: type_key("Escape"), "Escape during Rescan's scan",
                                 FINGER_BOUND_S)
        watch.poll_until(lambda: self.scans_ended() == 2, SLACK_S, "the Rescan's end")

        # A Rescan right after runs cleanly. The scan: the three quick cameras answer at once, the
        # silent one costs its status check's time-out, once: a camera that gave no answer is not
        # asked for its login on top of it. The window answers all along.
        self.rescan(frame)
        watch.restart()
        watch.poll_until(lambda: self.asking(app, "Asking 4 cameras: 3 answered"), TRANSFER_S,
                         "the progress dialog with the three quick cameras answered")
        watch.poll_until(lambda: self.scans_ended() == 3, TRANSFER_S + SLACK_S, "the scan's end")
        self.assertLess(watch.longest, STALL_BOUND_S, "the window stalled during the scan")
        self.assertIn(f"{SILENT}/init-cgi/", self.trace_text())
        self.assertNotIn(f"{SILENT}/kvt-cgi/", self.trace_text(), "the silent camera was asked for its login")
        watch.poll_until(lambda: not self.asking(app), SLACK_S, "the progress dialog to go")
        self.assertEqual(self.statuses(frame), {"silent": "Not Connected", "dflt1": "Connected",
                                                "dflt2": "Connected", "fresh": "Need Password"})
        sockets = sockets_of(self.pid)

        # A selection with the silent camera: Cancel ends it at once, the rows stay as they were.
        self.click(self.cell(frame, "dflt1"))
        wait_for(lambda: "BUFFER CHANGE ROW" in self.trace_text(), what="dflt1's settings")
        watch.restart()
        rawinput.holdKey("Control_L")
        self.click(self.cell(frame, "silent"))
        rawinput.releaseKey("Control_L")
        dialog_label = watch.poll_until(lambda: self.asking(app, "Asking 2 cameras: 1 answered"), SLACK_S,
                                        "the progress dialog of the selection")
        self.assertLess(watch.longest, STALL_BOUND_S, "the window stalled during the selection")
        dialog = dialog_label
        while dialog.roleName != "dialog":
            dialog = dialog.parent
        cancel = dialog.child(name="Cancel", roleName="push button")
        self.assert_ends_at_once(app, watch, lambda: press(cancel), "Cancel")
        self.assertEqual(self.statuses(frame)["silent"], "Not Connected")
        self.assertLessEqual(sockets_of(self.pid), sockets, "a socket left open after Cancel")

        # A Rescan right after runs cleanly; without its fault the camera is listed connected.
        every_camera_right = {"silent": "Connected", "dflt1": "Connected", "dflt2": "Connected",
                              "fresh": "Need Password"}
        lab("camera", "silent", "set", "faults=")
        self.rescan(frame)
        watch.poll_until(lambda: self.scans_ended() == 4, SLACK_S * 3, "the Rescan's end")
        watch.poll_until(lambda: self.statuses(frame) == every_camera_right, SLACK_S, "every camera listed as it is")

        # IP Assign's Apply with the camera silent again, inside IP Assign's run: a click on the
        # wait's Cancel, then Escape, end it at once; the camera keeps its address.
        self.select_after_rescan(frame, "silent")
        lab("camera", "silent", "set", "faults=slow-http")
        assign = frame.child(name="IP Assign", roleName="push button")
        for way in ("Cancel", "Escape"):
            wait_for(lambda: assign.sensitive, what="IP Assign for the silent camera")
            self.click(assign)
            apply = wait_for(lambda: app.findChild(lambda n: n.roleName == "push button" and n.name == "Apply"
                                                   and n.showing, retry=False, requireResult=False),
                             what="the IP assignment dialog")
            self.click(apply)
            watch.poll_until(lambda: self.asking(app, "Asking 1 camera: 0 answered"), SLACK_S,
                             "the progress dialog of IP Assign")
            if way == "Cancel":
                cancel = self.cancel_of_asking(app)
                end = lambda: press(cancel)  # noqa: E731
            else:
                end = lambda: type_key("Escape")  # noqa: E731
            self.assert_ends_at_once(app, watch, end, f"{way} during IP Assign's Apply", FINGER_BOUND_S)
            wait_for(lambda: not apply.showing, what=f"the IP assignment dialog to go after {way}")
        self.assertEqual(camera_state("silent")["live"]["address"], SILENT)

        # A Rescan right after runs cleanly.
        lab("camera", "silent", "set", "faults=")
        self.rescan(frame)
        watch.poll_until(lambda: self.scans_ended() == 5, SLACK_S * 3, "the Rescan's end")
        watch.poll_until(lambda: self.statuses(frame) == every_camera_right, SLACK_S, "every camera listed as it is")

        # Connect with the camera silent again: Escape ends the selection's wait, Connect runs to
        # the transport's time-out with the window answering, and the selection that follows it
        # asks only the camera that answered; the close request ends the next selection's wait
        # without closing the wizard.
        lab("camera", "silent", "set", "faults=slow-http")
        log = os.path.join("cameras", "silent", "requests.log")
        quiet_from = log_size(log)
        # Counted from here: the cancelled selection above already traced dflt1's settings, and a
        # press while dflt2 is still being asked would be held back.
        self.select_after_rescan(frame, "dflt2")
        rawinput.holdKey("Control_L")
        self.click(self.cell(frame, "silent"))
        rawinput.releaseKey("Control_L")
        watch.poll_until(lambda: self.asking(app), SLACK_S, "the progress dialog of the selection")
        self.assert_ends_at_once(app, watch, lambda: rawinput.pressKey("Escape"), "Escape")

        before_connect = self.statuses(frame)
        password = frame.findChild(lambda n: n.roleName == "password text" and n.showing)
        password.text = "7395"
        connects = self.trace_text().count("BUFFER CONNECT")
        settings = self.trace_text().count("BUFFER CHANGE ROW")
        connect_from = len(self.trace_text())
        cancelled_before_connect = self.cancelled()
        watch.restart()
        self.click(frame.child(name="Connect", roleName="push button"))
        watch.poll_until(lambda: self.trace_text().count("BUFFER CONNECT") == connects + 2, TRANSFER_S + SLACK_S,
                         "Connect to end at the silent camera's time-out")
        watch.poll_until(lambda: self.trace_text().count("BUFFER CHANGE ROW") == settings + 2, SLACK_S,
                         "the selection that follows Connect")
        watch.poll_until(lambda: not self.asking(app), SLACK_S, "the progress dialog to go after Connect")
        self.assertLess(watch.longest, STALL_BOUND_S, "the window stalled during Connect")
        after_connect = self.trace_text()[connect_from:]
        self.assertIn(f"{SILENT}/kvt-cgi/system.cgi", after_connect)
        self.assertNotIn(f"{SILENT}/kvt-cgi/network.cgi", after_connect,
                         "the silent camera was asked for its settings after it gave no answer to Connect")
        self.assertEqual(self.cancelled(), cancelled_before_connect, "a camera cancelled after Connect")

        self.click(self.cell(frame, "dflt2"))
        wait_for(lambda: self.trace_text().count("BUFFER CHANGE ROW") == settings + 3, what="dflt2's settings")
        rawinput.holdKey("Control_L")
        self.click(self.cell(frame, "silent"))
        rawinput.releaseKey("Control_L")
        watch.poll_until(lambda: self.asking(app), SLACK_S, "the progress dialog of the selection")
        self.assert_ends_at_once(app, watch, lambda: close_request(TITLE), "the close request")
        self.assertIsNone(wizard.poll(), "the close request ended the wizard")
        self.assertFalse(app.findChild(lambda n: n.roleName == "push button" and n.name == "No" and n.showing,
                                       retry=False, requireResult=False), "the quit dialog showed")
        # A login the camera never answered changes nothing in its row; the other is connected.
        self.assertEqual(self.statuses(frame), before_connect)
        self.assertEqual(before_connect["dflt2"], "Connected")

        # The camera logs a request once it has answered it, and it answers after SILENT_S: a
        # request still connected then would be logged. Each one was cancelled or timed out
        # before, so none ever is.
        deadline = time.monotonic() + SILENT_S + SLACK_S / 2
        while time.monotonic() < deadline:
            self.assertEqual(read_log(log, quiet_from), "", "a request was still running when the camera answered")
            time.sleep(1)


if __name__ == "__main__":
    unittest.main()
