"""Driving the wizard as an installer would, in the camera lab.

The program runs unchanged as the recorder's program in the camera lab, and the test works its
window through the accessibility tree and the pointer."""
import os
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, display as xdisplay, protocol

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../lab/tests"))
from labtest import LAB, camera_state, read_log  # noqa: E402
BUILD_DIR = os.environ.get("VELNOR_BUILD_DIR", os.path.join(HERE, "../../build"))
WIZARD = os.path.join(BUILD_DIR, "velnor-config-tool")
TITLE = "Velnor Configuration Tool"
# A camera's event log line when it is up again after its port was switched on.
BOOTED = "power: on after boot"
# The cameras boot in seconds; the DHCP ones then need a lease from the restarted service.
BACK_FROM_POWER_CYCLE_S = 45
# How long a camera list that keeps changing under a read is read again before it counts as empty.
TABLE_SETTLE_S = 10


def wait_for(condition, timeout=30, what="condition"):
    """Polls until the condition gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def screen_centre(node):
    """The node's centre on the screen, from its extents on the accessibility bus."""
    x, y, width, height = node.queryComponent().getExtents(0)  # screen coordinates
    return x + width // 2, y + height // 2


def press(node):
    """Clicks the node as a finger does: through the display server (XTest), so that the press
    goes where the toolkit sends the installer's, to a grab's dialog included."""
    x, y = screen_centre(node)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def type_key(key):
    """Types a key through the display server, to the window that has the keyboard."""
    subprocess.run(["xdotool", "key", key], check=True)


def windows_titled(connection, title):
    """The top-level X windows whose title is the given one."""
    net_wm_name = connection.intern_atom("_NET_WM_NAME")
    for window in connection.screen().root.query_tree().children:
        try:
            name = window.get_full_property(net_wm_name, X.AnyPropertyType)
        except Exception:
            continue
        if name is not None and name.value == title.encode():
            yield window


def close_request(title):
    """Asks the window to close as a window manager does, with WM_DELETE_WINDOW."""
    connection = xdisplay.Display()
    try:
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        for window in windows_titled(connection, title):
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        connection.flush()
    finally:
        connection.close()


def splash_window(connection):
    """The wizard's untitled 1024 by 600 window, while it is mapped."""
    for window in connection.screen().root.query_tree().children:
        try:
            attributes = window.get_attributes()
            geometry = window.get_geometry()
        except Exception:
            continue
        if (attributes.map_state == X.IsViewable and (geometry.width, geometry.height) == (1024, 600)
                and next(windows_titled(connection, TITLE), None) != window):
            return window
    return None


def window_screenshot(title, path):
    """Saves what the window (titled so, or the splash for None) shows as a PNG (RGB, no filters)."""
    connection = xdisplay.Display()
    try:
        window = next(windows_titled(connection, title), None) if title else splash_window(connection)
        if window is None:
            raise AssertionError(f"no window titled {title}")
        root = connection.screen().root
        geometry = window.get_geometry()
        origin = window.translate_coords(root, 0, 0)
        width, height = geometry.width, geometry.height
        pixels = root.get_image(-origin.x, -origin.y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        connection.close()
    rows = b"".join(
        b"\0" + bytes(b for i in range(width) for b in reversed(pixels[(r * width + i) * 4:(r * width + i) * 4 + 3]))
        for r in range(height))

    def chunk(kind, data):
        return struct.pack("!I", len(data)) + kind + data + struct.pack("!I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack("!IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def is_wizard_executable(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe").endswith("/velnor-config-tool")
    except OSError:
        return False


def wizard_pid(runner):
    """The wizard's own process under `lab run`: the runner itself once its execs are done, or a
    descendant of it running the executable; never its power keeper, a child of the wizard
    running the same executable."""
    def parent_of(pid):
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])

    if is_wizard_executable(runner.pid):
        return runner.pid
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if not is_wizard_executable(entry) or is_wizard_executable(parent_of(int(entry))):
                continue
            pid = int(entry)
            for _ in range(16):  # the runner is a few generations up at most
                if pid == runner.pid:
                    return int(entry)
                if pid <= 1:
                    break
                pid = parent_of(pid)
        except (OSError, ValueError, IndexError):
            continue
    return None


def seconds_waiting_for_a_core(pid):
    """How long the process's main thread has been ready to run but waited for a core: time
    that the machine's load took from the window, not the program's own work or waits."""
    with open(f"/proc/{pid}/task/{pid}/schedstat", encoding="utf-8") as f:
        return int(f.read().split()[1]) / 1e9


class WizardDriver:
    """Mixed into a LabTestCase: starts the wizard in the lab and works its window."""

    @staticmethod
    def names(text):
        """The names the window may show a text by: a journey in another language adds its own."""
        return (text,)

    def start_wizard(self, splash_shot=None, home=None, env=None, reader=False):
        """Starts the wizard in the lab; `home` is the folder it takes for the installer's home,
        `env` its whole environment when not the test's own. With `reader`, the wizard's output
        goes through a pipe to a process of its own (`self.reader`) that writes the trace."""
        self.trace = open(os.path.join(BUILD_DIR, f"{type(self).__name__}-{self._testMethodName}.out"), "w+")
        self.addCleanup(self.trace.close)
        if home:
            env = dict(env if env is not None else os.environ, HOME=home)
        if reader:
            wizard = subprocess.Popen([LAB, "run", WIZARD], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
            self.reader = subprocess.Popen(["cat"], stdin=wizard.stdout, stdout=self.trace)
            wizard.stdout.close()  # the reader holds the pipe's only read end
            self.addCleanup(self.reader.wait, timeout=30)
            self.addCleanup(self.reader.kill)
        else:
            wizard = subprocess.Popen([LAB, "run", WIZARD], stdout=self.trace, stderr=subprocess.STDOUT, env=env)
        self.addCleanup(self.stop, wizard)
        if splash_shot:
            os.makedirs(os.path.dirname(splash_shot), exist_ok=True)
            wait_for(self.splash_showing, what="the splash")
            window_screenshot(None, splash_shot)

        from dogtail import config, tree
        config.config.searchCutoffCount = 60
        app = tree.root.application("velnor-config-tool")
        frame = app.child(name=TITLE, roleName="frame")
        wait_for(lambda: frame.showing, what="the main window")
        # The accessibility tree may tell of the window before the X server has it (the
        # program's X requests still in its buffer): a close request would find no window.
        wait_for(self.main_window_viewable, what="the main window on the display")
        return wizard, frame

    def trace_text(self):
        """What the wizard has printed so far."""
        self.trace.flush()
        with open(self.trace.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    @staticmethod
    def main_window_viewable():
        connection = xdisplay.Display()
        try:
            return any(w.get_attributes().map_state == X.IsViewable for w in windows_titled(connection, TITLE))
        except Exception:  # a window gone between the listing and the question
            return False
        finally:
            connection.close()

    @staticmethod
    def splash_showing():
        connection = xdisplay.Display()
        try:
            return splash_window(connection) is not None
        finally:
            connection.close()

    @staticmethod
    def stop(wizard):
        if wizard.poll() is None:
            wizard.terminate()
        wizard.wait(timeout=30)

    @staticmethod
    def click(node):
        # A real pointer click: an accessibility "click" action would hold its D-Bus call open
        # while the button runs its modal dialog, and the tree would look hung meanwhile.
        node.click()

    def ask_to_close(self, attempts=5, wait_s=8):
        """Sends the window manager's close request until the quit dialog shows. A request that
        reaches the window before the toolkit listens is lost, as with a real window manager;
        one sent while the dialog is up goes to the dialog's grab and changes nothing."""
        from dogtail import tree
        app = tree.root.application("velnor-config-tool")
        no = self.names("No")
        for _ in range(attempts):
            for title in self.names(TITLE):
                close_request(title)
            deadline = time.monotonic() + wait_s
            while time.monotonic() < deadline:
                if app.findChild(lambda n: n.roleName == "push button" and n.name in no and n.showing,
                                 retry=False, requireResult=False):
                    return
                time.sleep(0.2)
        raise AssertionError("the quit dialog did not show after the close request")

    def trace_text(self):
        """The program's trace so far."""
        self.trace.flush()
        with open(self.trace.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def scans_ended(self):
        """How many scans have ended, by the program's trace. The rows appear while the scan
        still listens, under its progress dialog: the window is the installer's again only then."""
        return self.trace_text().count("--------Ending Broadcast--------")

    @staticmethod
    def camera_rows(frame):
        """The camera list as [{column title: text}], read through the table interface; empty
        while the table is not to be had (a loaded machine's accessibility calls time out)."""
        view = frame.findChild(lambda n: n.roleName in ("table", "tree table") and n.showing, retry=False,
                               requireResult=False)
        if view is None:
            return []
        table = view.queryTable()
        # A row added or changed between two calls leaves a cell the table has not made yet:
        # such a read is thrown away and the table read again.
        deadline = time.monotonic() + TABLE_SETTLE_S
        while True:
            headers = [table.getColumnHeader(c) for c in range(table.nColumns)]
            cells = [[table.getAccessibleAt(r, c) for c in range(table.nColumns)] for r in range(table.nRows)]
            if None not in headers and all(None not in row for row in cells):
                titles = [h.name for h in headers]
                return [{titles[c]: cell.name for c, cell in enumerate(row)} for row in cells]
            if time.monotonic() > deadline:
                return []
            time.sleep(0.1)

    def boots(self):
        """How often each of the lab's cameras has booted after a power cycle."""
        return {c["name"]: read_log(f"cameras/{c['name']}/events.log").count(BOOTED) for c in self.CAMERAS}

    def back_from_the_power_cycle(self, boots_before):
        """Every camera booted since `boots_before`, and powered, addressed and listening now."""
        faults = {c["name"]: c.get("faults", []) for c in self.CAMERAS}
        for name, before in boots_before.items():
            if read_log(f"cameras/{name}/events.log").count(BOOTED) <= before:
                return False
            try:
                state = camera_state(name)
            except (OSError, ValueError):
                return False  # the state file is being rewritten
            listening = state.get("http_listening") or "no-http" in faults[name]
            if state.get("power") != "on" or not state.get("live", {}).get("address") or not listening:
                return False
        return True

    def to_the_camera_list(self, frame):
        """From the welcome page to the camera page as it stands after a Rescan: Next, Next with the
        network page as it is, Yes, then the countdown cancelled and Rescan pressed."""
        self.click(frame.child(name="Next", roleName="push button"))
        wait_for(lambda: self.showing_label(frame, "192.168.1.1"), what="the network page")
        self.click(frame.child(name="Next", roleName="push button"))
        self.confirm_and_rescan(frame)

    def confirm_and_rescan(self, frame):
        """Answers Yes to leave the network page; once every camera is back from the entry's power
        cycle, cancels the minute's countdown and presses Rescan, whose scan follows two seconds
        later, as an installer who need not wait does. JourneyTest and InstallerRunTest wait out
        the real minute."""
        boots = self.boots()
        self.answer(frame, "Yes")
        return self.cancel_countdown_and_rescan(frame, boots)

    def cancel_countdown_and_rescan(self, frame, boots):
        """The rest of `confirm_and_rescan` once Yes is pressed, `boots` counted before it."""
        from dogtail import tree
        app = tree.root.application("velnor-config-tool")
        cancel_names = self.names("Cancel")
        cancel = wait_for(lambda: app.findChild(lambda n: n.roleName == "push button" and n.name in cancel_names
                                                and n.showing and n.sensitive, retry=False, requireResult=False),
                          what="the countdown's Cancel")
        wait_for(lambda: self.back_from_the_power_cycle(boots), timeout=BACK_FROM_POWER_CYCLE_S,
                 what="every camera back from the power cycle")
        self.click(cancel)
        # The countdown's modal run has returned once the entry traces its broadcast address.
        wait_for(lambda: "cancel scan!" in self.trace_text() and "broadcast_addr=" in self.trace_text(),
                 what="the countdown cancelled")
        return self.rescan(frame)

    def rescan(self, frame):
        """Presses Rescan until the program takes it."""
        clicked = self.trace_text().count("rescan clicked")
        rescan_names = self.names("Rescan")
        rescan = frame.findChild(lambda n: n.roleName == "push button" and n.name in rescan_names)
        for _ in range(5):
            self.click(rescan)
            try:
                return wait_for(lambda: self.trace_text().count("rescan clicked") > clicked, timeout=5,
                                what="the Rescan")
            except AssertionError:
                continue  # the press reached the window before the dialog that went had let go
        raise AssertionError("the Rescan was never taken")

    def answer(self, frame_or_app, button_name):
        from dogtail import tree
        app = tree.root.application("velnor-config-tool")
        button = app.child(name=button_name, roleName="push button", showingOnly=True)
        self.click(button)

    def showing_label(self, frame, text):
        return frame.findChild(lambda n: n.roleName == "label" and n.name == text and n.showing,
                               retry=False, requireResult=False)
