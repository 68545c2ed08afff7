#!/usr/bin/python3
"""Reads the password report over the accessibility bus and scrolls it into view, camera by camera.

report_reader.py PID WIDTH HEIGHT ADDRESS...: reads the password report of the program PID over
the accessibility bus, as a screen reader or a test of the installer's journey does, and scrolls
it with the wheel through the display server until every ADDRESS has been on the screen (WIDTH by
HEIGHT) inside the report's scrolled pane (the label's own place if it has none), or the pane
scrolls no further. Prints one JSON object:
the label's text, the pane's extents, the addresses seen and the scroll steps taken."""
import json
import subprocess
import sys
import time

import pyatspi

FIND_S = 30
STEP_SETTLE_S = 2
MOST_STEPS = 400
WHEEL_DOWN = "5"


def application(pid):
    deadline = time.monotonic() + FIND_S
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    raise SystemExit(f"no application of pid {pid} on the accessibility bus")


def report_label(app, first_address):
    """The showing label whose text names the first camera."""
    deadline = time.monotonic() + FIND_S
    while time.monotonic() < deadline:
        found = pyatspi.findDescendant(
            app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and first_address in n.queryText().getText(0, -1)
            and n.getState().contains(pyatspi.STATE_SHOWING))
        if found is not None:
            return found
        time.sleep(0.2)
    raise SystemExit("no showing label names the first camera")


def pane_of(node):
    while node is not None and node.getRole() != pyatspi.ROLE_SCROLL_PANE:
        node = node.parent
    return node


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def main():
    pid, width, height, addresses = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    label = report_label(application(pid), addresses[0])
    text = label.queryText()
    full = text.getText(0, -1)
    # Without a pane of its own the label's own place is all there is to see.
    pane = pane_of(label) or label
    pane_box = tuple(pane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    # What the installer can see: the pane's part of the screen.
    view = (max(pane_box[0], 0), max(pane_box[1], 0),
            min(pane_box[0] + pane_box[2], width) - max(pane_box[0], 0),
            min(pane_box[1] + pane_box[3], height) - max(pane_box[1], 0))
    ranges = {a: (full.find(a), full.find(a) + len(a)) for a in addresses if a in full}
    seen, boxes, steps = set(), {}, 0

    component = label.queryComponent()

    def look():
        origin = component.getExtents(pyatspi.DESKTOP_COORDS)
        for address, (start, end) in ranges.items():
            box = tuple(text.getRangeExtents(start, end, pyatspi.DESKTOP_COORDS))
            if inside(box, view):
                seen.add(address)
                # Within the label, where the name stands whatever the scrolling.
                boxes.setdefault(address, (box[0] - origin[0], box[1] - origin[1], box[2], box[3]))
        return tuple(origin)

    where = look()
    centre = (pane_box[0] + pane_box[2] // 2, pane_box[1] + pane_box[3] // 2)
    while len(seen) < len(ranges) and steps < MOST_STEPS:
        subprocess.run(["xdotool", "mousemove", str(centre[0]), str(centre[1]), "click", WHEEL_DOWN], check=True)
        steps += 1
        deadline = time.monotonic() + STEP_SETTLE_S
        moved = where
        while moved == where and time.monotonic() < deadline:
            time.sleep(0.05)
            moved = look()
        if moved == where:
            break  # the end of the report: the wheel moves it no further
        where = moved
    # A glyph cut away by an ellipsis has no place of its own: two names on one spot were not read.
    clashing = {name for a in boxes for b in boxes if a < b and overlap(boxes[a], boxes[b]) for name in (a, b)}
    print(json.dumps({"text": full, "pane": pane_box, "seen": sorted(seen - clashing), "clashing": sorted(clashing),
                      "steps": steps}))


if __name__ == "__main__":
    main()
