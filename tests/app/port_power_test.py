#!/usr/bin/python3
"""Whatever ends the wizard in the middle of Find Ports, the PoE ports come back on.

SIGTERM, SIGHUP and SIGINT end it through its own shutdown, and the loss of its display ends it
too; SIGKILL, an X protocol error and an abort end it at once, and its power keeper switches every
port on after it; Ctrl-C with its output piped into a reader that has gone ends it through its
shutdown all the same. Each time the lab's PoE log ends with all sixteen ports switched on. A
switch that refuses every port's power is told on the camera page at its entry, and the wizard's
exit status says that a port may be off. Each run has a display of its own, which the display's
loss kills; the window is pressed through that display as a finger would."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from wizard_driver import WizardDriver, wait_for, wizard_pid
from labtest import LAB_DIR, LabTestCase, lab, log_size, read_log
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
# The keeper promises every port on within a second of the wizard's end; a loaded machine may
# take longer, which the measured times show.
KEEPER_LIMIT_S = 10
# The exit status when a port may still be off at the end.
PORTS_MAY_BE_OFF = 3
# Faults provoked inside the wizard by the preloaded library: an X protocol error, an abort.
FAULT_STUB = os.environ.get("VELNOR_FAULT_STUB", "")
X_ERROR, ABORT = signal.SIGUSR1, signal.SIGUSR2


def requests_after_last_off(text):
    requests = port_requests(text)
    offs = [i for i, (_, state) in enumerate(requests) if state == 0]
    return requests[offs[-1] + 1:] if offs else []


def every_port_on_at_the_end(text):
    after = requests_after_last_off(text)
    return len(after) >= PORTS and after[-PORTS:] == [(p, 1) for p in range(PORTS)]


def after_last_off(text):
    """The PoE log's lines after its last off request."""
    lines = text.splitlines()
    offs = [i for i, line in enumerate(lines) if " state=0 " in line]
    return "\n".join(lines[offs[-1] + 1:] if offs else lines) + "\n"


def requesting_pids(text, state):
    """The processes that made the PoE log's requests for that state, in order of their first."""
    pids = []
    for pid in re.findall(rf" pid=(\d+) ioctl fd=\d+ port=\d+ state={state} ", text):
        if int(pid) not in pids:
            pids.append(int(pid))
    return pids


def running(pid):
    """The process exists and has not ended (an ended orphan may wait long to be reaped)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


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

    def at_port_of_find_ports(self, **start):
        """Starts the wizard (`start` as start_wizard takes it), reaches the camera list and runs
        Find Ports up to END_AT_PORT off. Returns the wizard (its runner), its process id and
        where the PoE log stood."""
        from dogtail import tree
        # The wizard of the way before has left the accessibility tree.
        wait_for(lambda: not any(a.name == "velnor-config-tool" for a in tree.root.applications()),
                 what="no wizard on the accessibility bus")
        wizard, frame = self.start_wizard(**start)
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
                wait_for(lambda: every_port_on_at_the_end(read_log("poe.log", poe_start)), timeout=KEEPER_LIMIT_S,
                         what="every port on")
                # The search went no further than where it was ended.
                self.assertNotIn((END_AT_PORT + 2, 0), port_requests(read_log("poe.log", poe_start)))
                self.assertIn(trace, self.trace_text())
                self.assertEqual(exit_status, status, way)
                # The wizard switched them on itself and said so: its keeper had nothing to do.
                self.assertEqual(requesting_pids(after_last_off(read_log("poe.log", poe_start)), 1), [pid])
                self.doCleanups()

    def keeper_of(self, pid):
        """The wizard's power keeper: its child running the same executable."""
        def keeper():
            for entry in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{entry}/stat", encoding="utf-8") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                    if parent == pid and os.readlink(f"/proc/{entry}/exe") == os.readlink(f"/proc/{pid}/exe"):
                        return int(entry)
                except (OSError, ValueError, IndexError):
                    continue
            return None
        return wait_for(keeper, what="the wizard's keeper")

    def kill_after_the_terminal_signals(self, pid):
        # What a terminal, a logout or a lost pipe sends the keeper too must not end it: it is
        # still there to act on the wizard's SIGKILL.
        keeper = self.keeper_of(pid)
        for number in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGPIPE, signal.SIGQUIT):
            os.kill(keeper, number)
        os.kill(pid, signal.SIGKILL)

    def interrupt_without_reader(self, pid):
        self.reader.kill()
        self.reader.wait(timeout=SLACK_S)
        os.kill(pid, signal.SIGINT)

    def test_the_keeper_switches_every_port_on_whatever_kills_the_wizard(self):
        # The environment as it is once the way's own display is set.
        def faulty():
            return {"env": dict(os.environ, LD_PRELOAD=FAULT_STUB)}
        ways = [
            # (what ends it, how it is started, how it is ended, its exit status, who switches the ports on,
            #  what the output says of it)
            ("SIGKILL", dict, self.kill_after_the_terminal_signals, -signal.SIGKILL, "keeper", ""),
            ("SIGINT, its output's reader gone", lambda: {"reader": True}, self.interrupt_without_reader, 0,
             "wizard", ""),
            ("an X protocol error", faulty, lambda pid: os.kill(pid, X_ERROR), 1, "keeper",
             "received an X Window System error"),
            ("an abort", faulty, lambda pid: os.kill(pid, ABORT), -signal.SIGABRT, "keeper", ""),
        ]
        self.assertTrue(os.path.isfile(FAULT_STUB), "VELNOR_FAULT_STUB names no library")
        for way, start, end, status, switcher, told in ways:
            with self.subTest(way):
                try:
                    self.check_the_end(way, start, end, status, switcher, told)
                finally:
                    # The next way starts with no wizard of this one left, whatever failed.
                    self.doCleanups()

    def check_the_end(self, way, start, end, status, switcher, told):
        self.on_a_display_of_its_own()
        wizard, pid, poe_start = self.at_port_of_find_ports(**start())
        ended_at = time.monotonic()
        end(pid)
        exit_status = wizard.wait(timeout=SLACK_S)
        wait_for(lambda: every_port_on_at_the_end(read_log("poe.log", poe_start)), timeout=KEEPER_LIMIT_S,
                 what="every port on")
        print(f"{way}: every port on {time.monotonic() - ended_at:.2f} s after the end was sent",
              flush=True)
        text = read_log("poe.log", poe_start)
        self.assertNotIn((END_AT_PORT + 2, 0), port_requests(text))
        self.assertEqual(exit_status, status, way)
        self.assertIn(told, self.trace_text())
        switched_on_by = requesting_pids(after_last_off(text), 1)
        if switcher == "wizard":
            self.assertEqual(switched_on_by, [pid])
        else:
            self.assertEqual(len(switched_on_by), 1, switched_on_by)
            self.assertNotEqual(switched_on_by[0], pid)
            # Its duty done, the keeper ends too.
            wait_for(lambda: not running(switched_on_by[0]), timeout=KEEPER_LIMIT_S, what="the keeper's end")

    def every_port_on_again(self, refusal):
        if os.path.exists(refusal):
            os.remove(refusal)
        for port in range(PORTS):
            lab("poe", str(port), "on")

    def test_a_switch_refusing_every_port_on_is_told_at_the_entry_and_in_the_exit_status(self):
        self.on_a_display_of_its_own()
        refusal = os.path.join(LAB_DIR, "poe.refuse")
        with open(refusal, "w") as f:
            f.write("".join(f"port={port} state=1\n" for port in range(PORTS)))
        self.addCleanup(self.every_port_on_again, refusal)
        poe_start = log_size("poe.log")
        wizard, frame = self.start_wizard()
        pid = wait_for(lambda: wizard_pid(wizard), what="the wizard's process")
        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        self.click(frame.child(name="Next", roleName="push button"))
        self.answer(frame, "Yes")
        message = ("Not every PoE port could be switched on again after the cameras' restart: the PoE switch "
                   "refused. The cameras on those ports stay dark until it powers them.")
        wait_for(lambda: self.showing_label(frame, message), timeout=60, what="the camera page's message")
        # The cycle was asked once more before it was told.
        self.assertEqual(port_requests(read_log("poe.log", poe_start)),
                         2 * ([(p, 0) for p in range(PORTS)] + [(p, 1) for p in range(PORTS)]))
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(wizard.wait(timeout=SLACK_S), PORTS_MAY_BE_OFF)
        self.assertIn("not every PoE port could be switched on at the end", self.trace_text())
        # Once the wizard has gone its keeper tries too, as a port may still be off.
        wait_for(lambda: [p for p in requesting_pids(read_log("poe.log", poe_start), 1) if p != pid],
                 timeout=KEEPER_LIMIT_S, what="the keeper's attempt")

if __name__ == "__main__":
    unittest.main()
