#!/usr/bin/python3
"""Start-up benchmark of QVInstallerApp against a minimal Qt Quick window, offscreen.

Measures, for each program, the time from exec to its first rendered frame (Qt's render loop logs
each frame), the processor time it spent until then, its peak
resident memory (VmHWM) at that frame, and again one second later (by then the installer has ended its
start-up detection and shows its first page). Runs the two programs in turns, several rounds, and
prints medians and the ratios against the targets (1.3x, 1.5x). A run of each program of its own
lists the shared objects it loads before its first frame.
Usage: bench/app/run.py [build dir] [rounds]; pin it to one processor (taskset -c N) on a busy machine."""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 15
PROGRAMS = {
    "QVInstallerApp": [str(BUILD / "app/QVInstallerApp.app/Contents/MacOS/QVInstallerApp"),
                       "-AnalyticsProxyBaseURL", "127.0.0.1"],
    "minimal Qt Quick window": [str(BUILD / "bench/app/minimal_quick_window")],
}
TARGETS = {"time": 1.3, "memory": 1.5}


def peak_mib(pid):
    status = Path(f"/proc/{pid}/status").read_text()
    return int(next(line for line in status.splitlines() if line.startswith("VmHWM:")).split()[1]) / 1024


def processor_ms(pid):
    """The processor time of all the process's threads so far, through its CPU-time clock
    (clock_getcpuclockid), which counts to the nanosecond, also for threads that have ended."""
    return time.clock_gettime((~pid << 3) | 2) * 1000


def environment(folder, **more):
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(folder), XDG_RUNTIME_DIR=str(folder),
                XDG_CONFIG_HOME=str(folder / "config"), XDG_DATA_HOME=str(folder / "data"),
                QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true", **more)


def shared_objects(command, folder):
    """The shared objects (libraries and plugins) the program loads before its first frame, in the
    order the dynamic loader reports them on the same stream as the render loop's lines; a run of its
    own, as the loader's reports slow the program down."""
    process = subprocess.Popen(command, env=environment(folder, LD_DEBUG="files"), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        loaded = []
        for line in process.stderr:
            if "Frame rendered" in line:
                return loaded
            if line.rstrip().endswith("generating link map"):
                loaded.append(line.split("file=", 1)[1].split()[0])
        raise RuntimeError(f"{command[0]} ended without rendering a frame")
    finally:
        process.kill()
        process.wait()


def measure(command, folder):
    started = time.monotonic()
    process = subprocess.Popen(command, env=environment(folder), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    try:
        for line in process.stderr:
            if "Frame rendered" in line:
                first_frame = time.monotonic() - started
                break
        else:
            raise RuntimeError(f"{command[0]} ended without rendering a frame")
        processor = processor_ms(process.pid)
        at_first_frame = peak_mib(process.pid)
        time.sleep(1)
        return first_frame * 1000, processor, at_first_frame, peak_mib(process.pid)
    finally:
        process.kill()
        process.wait()


def main():
    samples = {name: [] for name in PROGRAMS}
    objects = {}
    for name, command in PROGRAMS.items():
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o700)
            objects[name] = shared_objects(command, Path(folder))
    for _ in range(ROUNDS):
        for name, command in PROGRAMS.items():
            with tempfile.TemporaryDirectory() as folder:
                os.chmod(folder, 0o700)
                samples[name].append(measure(command, Path(folder)))
    medians = {name: [statistics.median(sample[i] for sample in values) for i in range(4)]
               for name, values in samples.items()}
    for name, (ms, processor, mib, later) in medians.items():
        times = [sample[0] for sample in samples[name]]
        print(f"{name:26} first frame {ms:7.1f} ms (min {min(times):.1f}, max {max(times):.1f}), "
              f"processor {processor:5.1f} ms, {len(objects[name])} shared objects loaded before it   "
              f"peak memory {mib:6.1f} MiB at it, {later:6.1f} MiB one second later")
    app, baseline = medians["QVInstallerApp"], medians["minimal Qt Quick window"]
    time_ratio, processor_ratio = app[0] / baseline[0], app[1] / baseline[1]
    memory_ratio, later_ratio = app[2] / baseline[2], app[3] / baseline[3]
    print(f"ratio: time {time_ratio:.2f}x (target {TARGETS['time']}x; processor time {processor_ratio:.2f}x), "
          f"memory at the first frame {memory_ratio:.2f}x (target {TARGETS['memory']}x), one second later {later_ratio:.2f}x")
    extra = [name for name in objects["QVInstallerApp"] if name not in objects["minimal Qt Quick window"]]
    print("loaded by the application only:", ", ".join(Path(name).name for name in extra) or "none")
    return 0 if time_ratio <= TARGETS["time"] and memory_ratio <= TARGETS["memory"] else 1


if __name__ == "__main__":
    sys.exit(main())
