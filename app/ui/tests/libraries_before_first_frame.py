#!/usr/bin/python3
"""Before its first frame the application loads what a minimal Qt Quick window loads, and besides only
what its splash needs: Qt SVG (the logo), libplist (the title, from the bundle's Info.plist), QCoro and
libelf (linked, and too small to cost anything measurable). Everything else waits until it is first
needed: libcrypto until a signature is checked, libcurl until an address is parsed, Qt's image-format
plugins until a page shows an image.
Usage: libraries_before_first_frame.py <application> <minimal Qt Quick window>"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

SPLASH_NEEDS = {"libQt6Svg.so.6", "libplist-2.0.so.3", "libQCoro6Core.so.0", "libelf.so.1"}


def loaded_before_first_frame(program):
    """The shared objects the dynamic loader loads before Qt's render loop reports the first frame; both
    write to standard error, in the order things happen."""
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, XDG_RUNTIME_DIR=folder,
                           XDG_CONFIG_HOME=f"{folder}/config", XDG_DATA_HOME=f"{folder}/data", LD_DEBUG="files",
                           QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true")
        process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        try:
            loaded = set()
            for line in process.stderr:
                if "Frame rendered" in line:
                    return loaded
                if line.rstrip().endswith("generating link map"):
                    loaded.add(Path(line.split("file=", 1)[1].split()[0]).name)
            raise SystemExit(f"{program} ended without showing a frame")
        finally:
            process.kill()
            process.wait()


def main(application, minimal_window):
    unexpected = loaded_before_first_frame(application) - loaded_before_first_frame(minimal_window) - SPLASH_NEEDS
    if unexpected:
        print("Loaded before the first frame, beyond a minimal Qt Quick window and what the splash needs:",
              ", ".join(sorted(unexpected)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
