#!/usr/bin/python3
"""Start-up benchmark of QVInstallerApp against a minimal Qt Quick window, offscreen.

Measures, for each program, the time from exec to its first rendered frame (Qt's render loop logs
each frame) and its peak resident memory (VmHWM) one second after that frame. Runs the two programs
in turns, several rounds, and prints medians and the ratios against the targets (1.3x, 1.5x).
Usage: bench/app/run.py [build dir] [rounds]"""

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


def measure(command, folder):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(folder), XDG_RUNTIME_DIR=str(folder),
                       XDG_CONFIG_HOME=str(folder / "config"), XDG_DATA_HOME=str(folder / "data"),
                       QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true")
    started = time.monotonic()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in process.stderr:
            if "Frame rendered" in line:
                first_frame = time.monotonic() - started
                break
        else:
            raise RuntimeError(f"{command[0]} ended without rendering a frame")
        time.sleep(1)
        status = Path(f"/proc/{process.pid}/status").read_text()
        peak_kib = int(next(line for line in status.splitlines() if line.startswith("VmHWM:")).split()[1])
        return first_frame * 1000, peak_kib / 1024
    finally:
        process.kill()
        process.wait()


def main():
    samples = {name: [] for name in PROGRAMS}
    for _ in range(ROUNDS):
        for name, command in PROGRAMS.items():
            with tempfile.TemporaryDirectory() as folder:
                os.chmod(folder, 0o700)
                samples[name].append(measure(command, Path(folder)))
    medians = {name: (statistics.median(t for t, _ in values), statistics.median(m for _, m in values))
               for name, values in samples.items()}
    for name, (ms, mib) in medians.items():
        times = [t for t, _ in samples[name]]
        print(f"{name:26} first frame {ms:7.1f} ms (min {min(times):.1f}, max {max(times):.1f})   peak memory {mib:6.1f} MiB")
    app, baseline = medians["QVInstallerApp"], medians["minimal Qt Quick window"]
    time_ratio, memory_ratio = app[0] / baseline[0], app[1] / baseline[1]
    print(f"ratio: time {time_ratio:.2f}x (target {TARGETS['time']}x), memory {memory_ratio:.2f}x (target {TARGETS['memory']}x)")
    return 0 if time_ratio <= TARGETS["time"] and memory_ratio <= TARGETS["memory"] else 1


if __name__ == "__main__":
    sys.exit(main())
