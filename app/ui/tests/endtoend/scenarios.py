"""End-to-end scenarios of QVInstallerApp. Usage (inside session.sh):
scenarios.py <build dir> <artefacts dir> <scenario>"""

import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

import harness

BUILD = Path(sys.argv[1])
ARTEFACTS = Path(sys.argv[2])
PROGRAM = BUILD / "app/QVInstallerApp.app/Contents/MacOS/QVInstallerApp"
ISOLATED = os.environ.get("QV_E2E_ISOLATED") == "1"
# The proxy host the application sends its analytics to; the collector listens there.
PROXY = ["-AnalyticsProxyBaseURL", "127.0.0.1"]


class Scenario(unittest.TestCase):
    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = harness.Session()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.folder = harness.temporary_folder()
        self.collector = None
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
        if self.collector:
            self.collector.stop()

    def start(self, installed=(), default=None, collector_hangs=False):
        if ISOLATED:
            self.collector = harness.Collector(self.folder, hang=collector_hangs)
        self.desktop = harness.Desktop(self.folder, installed=installed, default=default)
        self.app = harness.App(PROGRAM, self.desktop, ARTEFACTS / self.id().split(".")[-1], PROXY)
        return self.app

    def require_collector(self):
        if not ISOLATED:
            self.skipTest("the loopback collector needs root and network and mount namespaces")

    def test_window_opens_at_its_minimum_size_and_closing_it_ends_the_application(self):
        app = self.start(installed=("chrome",), default="chrome")
        app.find("frame", "Quorvel Installer")
        width, height = app.window_size()
        self.assertGreaterEqual(width, 720)
        self.assertGreaterEqual(height, 536)
        self.assertLessEqual(width, 850)
        self.assertLessEqual(height, 584)
        app.screenshot("window")

        app.press_close_control()

        self.assertEqual(app.wait_exit(), 0)
        self.assertTrue(app.logged("Flushed tracking events."), app.stderr())
        if ISOLATED:
            self.assertEqual(self.collector.event_names()[-1:], ["Installer Closed"], app.stderr())
            closed = [event for _, event in self.collector.events() if event.get("event") == "Installer Closed"]
            self.assertEqual(closed[-1]["properties"], {"source": "exitButton"})

    def test_a_collector_that_never_answers_does_not_hold_the_application_at_termination(self):
        self.require_collector()
        app = self.start(installed=("chrome",), collector_hangs=True)
        app.find("frame", "Quorvel Installer")

        started = time.monotonic()
        app.press_close_control()

        self.assertEqual(app.wait_exit(), 0)
        self.assertLess(time.monotonic() - started, 10)
        self.assertFalse(app.logged("Flushed tracking events."))

    def test_without_a_display_the_application_says_so_and_ends(self):
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment["QT_QPA_PLATFORM"] = "xcb"
        run = subprocess.run([str(PROGRAM)], env=environment, capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 69)
        self.assertIn("could not open a window: no display could be reached", run.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], f"Scenario.{sys.argv[3]}"], verbosity=2)
