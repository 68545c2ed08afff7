#!/usr/bin/python3
"""Lost datagrams (see BENCHMARKS.md), inside a lab session whose cameras lose some of them.

The cameras lose each discovery datagram, request heard or reply sent, with the probability set
through `lab camera NAME set discovery_loss=P loss_seed=S`. Counts, not times, are what matter
here; times never fail it.

  --part scan         the lab of bench/cameras16.json: per loss, Rescans counting the cameras each
                      one lists (`cameras=`) and timing it (netinfo: to cameras=); with
                      --base-wizard also the wizard of another tree at no loss, for the time
  --part find-ports   16 cameras on the 16 PoE ports: per loss, Find Ports runs judged by the
                      lab's ports: each camera's port right, blank or wrong
"""
import argparse
import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

SEED = 28
PORTS = 16
FIND_PORTS_TIMEOUT_S = 300


def set_loss(cameras, loss):
    from scan import lab
    for name in cameras:
        lab("camera", name, "set", f"discovery_loss={loss}", f"loss_seed={SEED}")


def cameras_of(config):
    with open(config, encoding="utf-8") as f:
        data = json.load(f)
    return data["cameras"] if isinstance(data, dict) else data


def scans(args, wizard, losses, runs, tag, cameras):
    """Per loss, the cameras each Rescan listed and its time."""
    from scan import ScanBench
    # Each wizard's trace in a folder of its own.
    workdir = os.path.join(args.workdir, tag.replace(" ", "-"))
    os.makedirs(workdir, exist_ok=True)
    bench = ScanBench(args.lab, wizard, workdir, cameras)
    bench.start()
    results = {}
    try:
        bench.enter_camera_page()
        for loss in losses:
            set_loss(cameras, loss)
            results[loss] = []
            for number in range(1, runs + 1):
                r = bench.rescan()
                results[loss].append(r)
                print(f"{tag}, loss {loss:.0%}, scan {number}/{runs}: {r['replies']} of {len(cameras)} cameras, "
                      f"{r['scan']:.3f} s", flush=True)
    finally:
        set_loss(cameras, 0)
        bench.stop()
    return results


def part_scan(args):
    cameras = [c["name"] for c in cameras_of(args.cameras)]
    losses = [float(p) for p in args.losses.split(",")]
    ours = scans(args, args.wizard, losses, args.runs, "this wizard", cameras)
    base = scans(args, args.base_wizard, [0.0], args.runs, "base wizard", cameras) if args.base_wizard else {}
    print()
    print(f"| Loss | Scans | Cameras listed, minimum | median | Scans missing a camera | Scan time, median |")
    print("|---|---|---|---|---|---|")
    for loss, results in ours.items():
        found = [r["replies"] for r in results]
        print(f"| {loss:.0%} | {len(results)} | {min(found)} of {len(cameras)} | {statistics.median(found):g} | "
              f"{sum(1 for n in found if n < len(cameras))} | {statistics.median(r['scan'] for r in results):.3f} s |")
    if base:
        results = base[0.0]
        found = [r["replies"] for r in results]
        print(f"| 0 % (base wizard) | {len(results)} | {min(found)} of {len(cameras)} | {statistics.median(found):g} | "
              f"{sum(1 for n in found if n < len(cameras))} | {statistics.median(r['scan'] for r in results):.3f} s |")
    return 0


def find_ports_run(bench, macs, ports):
    """One Find Ports run to the end of its Rescan: per camera right, blank or wrong."""
    counted = bench.trace.count()
    bench.button("Find Ports").click()
    bench.button("Yes", within=bench.app).click()
    clicked = bench.trace.wait("find ports clicked", counted)[0]
    rescan = bench.trace.wait("rescan clicked", clicked, timeout=FIND_PORTS_TIMEOUT_S)[0]
    bench.trace.wait("cameras=", rescan)
    bench.trace.wait("broadcast_addr=", rescan)
    named = {}
    for _, line in bench.trace.lines[clicked:rescan]:
        if line.startswith("port "):
            label, mac = line[len("port "):].split(": ", 1)
            named[mac] = int(label) - 1
    tally = {"right": 0, "blank": 0, "wrong": 0}
    for name, mac in macs.items():
        if mac not in named:
            tally["blank"] += 1
        else:
            tally["right" if named[mac] == ports[name] else "wrong"] += 1
    return tally


def part_find_ports(args):
    from scan import ScanBench, camera_state
    cameras = [c["name"] for c in cameras_of(args.cameras)]
    losses = [float(p) for p in args.losses.split(",")]
    macs = {name: camera_state(name)["mac"] for name in cameras}
    ports = {name: camera_state(name)["port"] for name in cameras}
    bench = ScanBench(args.lab, args.wizard, args.workdir, cameras)
    bench.start()
    table = []
    try:
        bench.enter_camera_page()
        bench.rescan()
        for loss in losses:
            set_loss(cameras, loss)
            for number in range(1, args.runs + 1):
                tally = find_ports_run(bench, macs, ports)
                table.append((loss, number, tally))
                print(f"loss {loss:.0%}, Find Ports {number}/{args.runs}: {tally['right']} right, "
                      f"{tally['blank']} blank, {tally['wrong']} wrong", flush=True)
    finally:
        set_loss(cameras, 0)
        bench.stop()
    print()
    print("| Loss | Run | Right | Blank | Wrong |")
    print("|---|---|---|---|---|")
    for loss, number, tally in table:
        print(f"| {loss:.0%} | {number} | {tally['right']} | {tally['blank']} | {tally['wrong']} |")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--part", choices=("scan", "find-ports"), required=True)
    parser.add_argument("--lab", required=True)
    parser.add_argument("--wizard", required=True)
    parser.add_argument("--base-wizard")
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--cameras", required=True)
    parser.add_argument("--losses", required=True)
    parser.add_argument("--runs", type=int, required=True)
    args = parser.parse_args()
    return part_scan(args) if args.part == "scan" else part_find_ports(args)


if __name__ == "__main__":
    sys.exit(main())
