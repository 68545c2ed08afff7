#!/usr/bin/python3
"""Whatever ends the wizard in the middle of Find Ports, the PoE ports come back on.

SIGTERM, SIGHUP and SIGINT end it through its own shutdown, and the loss of its display ends it
too; each time the lab's PoE log ends with all sixteen ports switched on. Each run has a display
of its own, which the last way kills; the window is pressed through that display as a finger
would."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from wizard_driver import WizardDriver, wait_for, wizard_pid
from labtest import LabTestCase, log_size, read_log
from find_ports_test import port_requests

PORTS = 16
# Static addresses: the cameras answer whatever the wizard does with the DHCP service. Ports
# after the one the run is ended at, so that no round before it waits out its limit.
CAMERAS = [
    {"name": f"cam{port}", "port": port, "accounts": [{"user": "admin", "password": "7395"}],
     "mode": "Manual", "address": f"192.168.1.{60 + port}", "prefix": 24, "gateway": "192.168.1.1",
     "boot_delay": 0.5}
    for port in (9, 12)
]
# The run is ended once this driver port has gone off.
END_AT_PORT = 5
SLACK_S = 30


def requests_after_last_off(text):
    requests = port_requests(text)
    offs = [i for i, (_, state) in enumerate(requests) if state == 0]
    return requests[offs[-1] + 1:] if offs else []


class PrivateDisplay:
    """A virtual display of the test's own, which the test may kill; the accessibility bus is the
    session's, so the wizard's window is read there as usual."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="velnor-display-")
        number_file = os.path.join(self.folder, "display")
        with open(number_file, "w") as out, open(os.path.join(self.folder, "xvfb.log"), "w") as log:
            self.server = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1024x600x24",
                                            "-nolisten", "tcp"], pass_fds=(out.fileno(),), stdout=log, stderr=log)

        def number():
            with open(number_file) as f:
                return f.read().strip()
        self.name = f":{wait_for(number, timeout=10, what='the private display')}"

    def kill(self):
        if self.server.poll() is None:
            self.server.kill()
        self.server.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


class PortPower(WizardDriver, LabTestCase):
    CAMERAS = CAMERAS

    def click(self, node):
        # Through the display the wizard is on: a pointer press at the middle of the widget.
        (x, y), (width, height) = node.position, node.size
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"],
                       check=True, env=dict(os.environ, DISPLAY=self.display.name))

    def on_a_display_of_its_own(self):
        """Runs what follows on a private display; the test's own comes back at its end."""
        self.display = PrivateDisplay()
        self.addCleanup(self.display.kill)
        old = os.environ["DISPLAY"]
        self.addCleanup(os.environ.__setitem__, "DISPLAY", old)
        os.environ["DISPLAY"] = self.display.name

    def at_port_of_find_ports(self):
        """Starts the wizard, reaches the camera list and runs Find Ports up to END_AT_PORT off.
        Returns the wizard (its runner), its process id and where the PoE log stood."""
        from dogtail import tree
        # The wizard of the way before has left the accessibility tree.
        wait_for(lambda: not any(a.name == "velnor-config-tool" for a in tree.root.applications()),
                 what="no wizard on the accessibility bus")
        wizard, frame = self.start_wizard()
        pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.to_the_camera_list(frame)
        wait_for(lambda: self.scans_ended() >= 1, timeout=SLACK_S, what="the scan")
        wait_for(lambda: len(self.camera_rows(frame)) == len(CAMERAS), what="every camera in the list")
        poe_start = log_size("poe.log")
        self.click(frame.child(name="Find Ports", roleName="push button"))
        self.answer(frame, "Yes")
        wait_for(lambda: (END_AT_PORT, 0) in port_requests(read_log("poe.log", poe_start)), timeout=SLACK_S,
                 what=f"port {END_AT_PORT} off")
        return wizard, pid, poe_start

    def test_every_port_is_on_again_whatever_ends_the_wizard_in_find_ports(self):
        ways = [
            # (what ends it, how, its trace, its exit status)
            ("SIGTERM", lambda pid: os.kill(pid, signal.SIGTERM), f"Exiting on signal {signal.SIGTERM.value}...", 0),
            ("SIGHUP", lambda pid: os.kill(pid, signal.SIGHUP), f"Exiting on signal {signal.SIGHUP.value}...", 0),
            ("SIGINT", lambda pid: os.kill(pid, signal.SIGINT), f"Exiting on signal {signal.SIGINT.value}...", 0),
            ("the display killed", lambda pid: self.display.kill(), "display lost: every PoE port on", 1),
        ]
        for way, end, trace, status in ways:
            with self.subTest(way):
                self.on_a_display_of_its_own()
                wizard, pid, poe_start = self.at_port_of_find_ports()
                end(pid)
                exit_status = wizard.wait(timeout=SLACK_S)
                # Nothing off after the end began, and the last sixteen requests are every port on.
                self.assertEqual(requests_after_last_off(read_log("poe.log", poe_start))[-PORTS:],
                                 [(p, 1) for p in range(PORTS)])
                # The search went no further than where it was ended.
                self.assertNotIn((END_AT_PORT + 2, 0), port_requests(read_log("poe.log", poe_start)))
                self.assertIn(trace, self.trace_text())
                self.assertEqual(exit_status, status, way)
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
