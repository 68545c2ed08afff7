"""The source folders stand in one order: a file includes only its own folder and those below it."""
import os
import re
import sys
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")

# From the bottom up, as the README's map lists them.
ORDER = ["utils", "network", "waits", "camera", "discovery", "ports", "fixed_addresses", "record",
         "language", "app"]

# Page files of every folder reach the widgets through the registry and the process-wide objects.
REGISTRY = {"app/widgets.h", "app/process_objects.h"}

# The program's own design: the scan's progress dialog and the scan start each other; Connect and
# IP Assign's Cancel end by running the selection again; the camera wait names the batch it awaits.
ALLOWED_UPWARD = {
    ("discovery/camera_list.cpp", "app/scan_progress.h"),
    ("camera/connect_panel.cpp", "discovery/camera_selection.h"),
    ("camera/ip_assign_dialog.cpp", "discovery/camera_selection.h"),
    ("waits/camera_work.h", "camera/request_batch.h"),
}
ALLOWED_LOOPS = [{"app/scan_progress", "discovery/camera_list"}]

INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def sources():
    found = {}
    for folder, _, names in os.walk(SOURCE):
        for name in names:
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as text:
                    found[os.path.relpath(path, SOURCE)] = INCLUDE.findall(text.read())
    return found


def unit(path):
    return os.path.splitext(path)[0]


def loops(files):
    """The units (a header with its source) that include each other in a loop, by Tarjan's method."""
    graph = {}
    for path, includes in files.items():
        graph.setdefault(unit(path), set()).update(
            unit(i) for i in includes if i in files and unit(i) != unit(path))
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    sys.setrecursionlimit(10000)

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in graph.get(node, ()):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    for node in list(graph):
        if node not in index:
            visit(node)
    return found


class FolderOrderTest(unittest.TestCase):
    def setUp(self):
        self.files = sources()

    def test_every_folder_has_its_place(self):
        folders = {path.split("/")[0] for path in self.files}
        self.assertEqual(folders - set(ORDER), set(), "a new folder needs its place in ORDER and the README's map")

    def test_no_include_runs_upward_but_the_known_ones(self):
        rank = {folder: place for place, folder in enumerate(ORDER)}
        upward = []
        for path, includes in sorted(self.files.items()):
            for included in includes:
                if included not in self.files or included in REGISTRY:
                    continue
                here, there = path.split("/")[0], included.split("/")[0]
                if rank.get(here, 0) < rank.get(there, 0) and (path, included) not in ALLOWED_UPWARD:
                    upward.append(f"{path} -> {included}")
        self.assertEqual(upward, [])

    def test_no_loop_of_includes_but_the_scans(self):
        self.assertEqual([sorted(loop) for loop in loops(self.files) if loop not in ALLOWED_LOOPS], [])


if __name__ == "__main__":
    unittest.main()
