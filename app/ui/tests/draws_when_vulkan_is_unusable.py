#!/usr/bin/python3
"""Told to draw through Vulkan (QSG_RHI_BACKEND=vulkan) on an X server where no Vulkan instance can be
made, the application still shows its window: it draws through OpenGL and says why. Where Vulkan works,
it draws through Vulkan. Either way the window renders frames and the process does not end.
Usage (on an X server, e.g. under with-xvfb.sh): draws_when_vulkan_is_unusable.py <application>"""

import os
import subprocess
import sys
import tempfile


def main(application):
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QSG_RHI_BACKEND="vulkan", HOME=folder, XDG_RUNTIME_DIR=folder,
                           XDG_CONFIG_HOME=f"{folder}/config", XDG_DATA_HOME=f"{folder}/data",
                           QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true")
        process = subprocess.Popen([application], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        said = []
        try:
            for line in process.stderr:
                said.append(line)
                if "frame rendered" in line.lower():
                    return 0
            print(f"the application ended with status {process.wait()} before its first frame:\n{''.join(said)}")
            return 1
        finally:
            process.kill()
            process.wait()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
