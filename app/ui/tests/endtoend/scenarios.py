"""End-to-end scenarios of QVInstallerApp. Usage (inside session.sh):
scenarios.py <build dir> <artefacts dir> <scenario>"""

import os
import plistlib
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

import harness
import pyatspi

BUILD = Path(sys.argv[1])
ARTEFACTS = Path(sys.argv[2])
PROGRAM = BUILD / "app/QVInstallerApp.app/Contents/MacOS/QVInstallerApp"
ISOLATED = os.environ.get("QV_E2E_ISOLATED") == "1"
harness.BUILD = BUILD
harness.TRUSTED_ANCHORS = BUILD / "codesign/QVTrustedAnchors.pem"
# The proxy host the application sends its analytics to; the collector listens there.
PROXY = ["-AnalyticsProxyBaseURL", "127.0.0.1"]


class Scenario(harness.SessionTestCase):
    def setUp(self):
        # Only this run's screenshots stay, so that none of them shows an earlier build.
        shutil.rmtree(self.artefacts(), ignore_errors=True)
        self.folder = harness.temporary_folder()
        self.collector = None
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
            self.desktop.stop_blessed_daemon()
        if self.collector:
            self.collector.stop()

    def start(self, installed=(), default=None, collector_hangs=False):
        if ISOLATED:
            self.collector = harness.Collector(self.folder, hang=collector_hangs)
        self.desktop = harness.Desktop(self.folder, installed=installed, default=default)
        self.app = harness.App(PROGRAM, self.desktop, self.artefacts(), PROXY)
        return self.app

    def artefacts(self):
        return ARTEFACTS / self.id().split(".")[-1]

    def require_collector(self):
        if not ISOLATED:
            self.skipTest("the loopback collector needs root and network and mount namespaces")

    def test_window_opens_at_its_minimum_size_and_closing_it_ends_the_application(self):
        app = self.start(installed=("chrome",), default="chrome")
        app.find("frame", "Quorvel Installer")
        app.screenshot("splash")
        self.assertEqual(app.window_role(), "main-window")
        self.wait_for_configuration_page(app)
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

    def test_a_window_larger_than_its_bounds_keeps_its_content_centred(self):
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        # No window manager holds the window to its largest size here.
        subprocess.run(["xdotool", "windowsize", str(app.window_id), "1100", "800"], check=True)
        extents = lambda role, name: tuple(app.find(role, name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
        harness.eventually(lambda: extents("frame", "Quorvel Installer")[2:] == (1100, 800), "the window to take 1100 by 800")
        window_x, window_y = extents("frame", "Quorvel Installer")[:2]

        def place(role, name):
            x, y, width, height = extents(role, name)
            return x - window_x, y - window_y, width, height

        # The content keeps its largest size, 850 by 584, in the middle of the window: its title
        # spans the content's width inside its 24-point margins.
        left, top = (1100 - 850) // 2, (800 - 584) // 2
        self.assertEqual(place("label", "Select your preferred options")[:3], (left + 24, top + 24, 850 - 48))
        x, y, width, height = place("push button", "Install")
        self.assertLessEqual(abs(x + width / 2 - 550), 1)
        self.assertLessEqual(y + height, top + 584)
        app.screenshot("larger-window")

    def test_a_collector_that_never_answers_does_not_hold_the_application_at_termination(self):
        self.require_collector()
        app = self.start(installed=("chrome",), collector_hangs=True)
        app.find("frame", "Quorvel Installer")

        started = time.monotonic()
        app.press_close_control()

        self.assertEqual(app.wait_exit(), 0)
        self.assertLess(time.monotonic() - started, 10)
        self.assertFalse(app.logged("Flushed tracking events."))
        # Whether the first page came before the close depends on how fast start-up detection ends.
        self.assertIn(self.collector.event_names(), (["Installer Closed"], ["Installer Started", "Installer Closed"]),
                      app.stderr())

    def heard(self, app, *texts):
        """Each text is read out as static text of the window, as a screen reader reads the page."""
        harness.eventually(lambda: all(text in app.texts() for text in texts),
                           f"a screen reader to hear {[text for text in texts if text not in app.texts()]}")

    def copyright(self):
        info = PROGRAM.parents[1] / "Info.plist"
        return plistlib.loads(info.read_bytes())["NSHumanReadableCopyright"]

    def check_disabled(self, node, reason=None):
        """Reported disabled, with nothing to do, and with its reason as its description."""
        state = node.getState()
        self.assertFalse(state.contains(pyatspi.STATE_ENABLED) or state.contains(pyatspi.STATE_SENSITIVE),
                         f"{node.name!r} is reported enabled")
        actions = node.queryAction()
        self.assertEqual([actions.getName(index) for index in range(actions.nActions)], [])
        if reason is not None:
            self.assertEqual(node.description, reason)

    def check_enabled(self, node):
        state = node.getState()
        self.assertTrue(state.contains(pyatspi.STATE_ENABLED) and state.contains(pyatspi.STATE_SENSITIVE),
                        f"{node.name!r} is reported disabled")

    def wait_for_configuration_page(self, app):
        app.find("push button", "Install")
        return app.screenshot("configuration")

    def set_check_box(self, app, name, checked):
        box = app.find("check box", name)
        if box.getState().contains(pyatspi.STATE_CHECKED) != checked:
            app.click(box)
            harness.eventually(lambda: box.getState().contains(pyatspi.STATE_CHECKED) == checked,
                               f"{name!r} to become {'checked' if checked else 'unchecked'}")

    def act_as_a_screen_reader_does(self, app, role, name, action):
        """Runs the control's action, as a screen reader's user does, not the pointer."""
        actions = app.find(role, name).queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        self.assertIn(action, names, f"{name!r} offers no {action} action")
        actions.doAction(names.index(action))

    def toggle_as_a_screen_reader_does(self, app, name):
        self.act_as_a_screen_reader_does(app, "check box", name, "Toggle")

    def ask_to_close(self, app, button):
        """Presses the window's close control once: the close confirmation shows `button`."""
        app.press_close_control()
        return app.find("push button", button)

    def check_progress_bar_as_a_screen_reader_hears_it(self, app, changes):
        """The installing page's bar: a value between 0 and 1, announced as it rises."""
        name = "Installation in progress…"
        bar = app.find("progress bar", name)
        value = bar.queryValue()
        self.assertEqual((value.minimumValue, value.maximumValue), (0.0, 1.0))
        self.assertTrue(0.0 <= value.currentValue <= 1.0, value.currentValue)
        app.screenshot("installing")
        heard = harness.eventually(lambda: changes.of(name) if len(changes.of(name)) >= 3 else None,
                                   "a screen reader to hear the bar rise")
        changes.stop()
        self.assertEqual(heard, sorted(heard))
        self.assertTrue(all(0.0 < value <= 1.0 for value in heard), heard)

    def descriptors(self, folder):
        """The folders that hold an extension descriptor under this root's Application Support."""
        support = folder / "Library/Application Support"
        return sorted(path.parent.relative_to(support).as_posix() for path in support.glob("**/External Extensions/*.json"))

    def test_chrome_and_edge_for_the_current_user_end_on_the_all_set_page(self):
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        self.set_check_box(app, "Chrome", True)
        self.set_check_box(app, "Edge", True)
        self.set_check_box(app, "Install for all users", False)
        app.screenshot("configuration-chosen")

        changes = harness.ValueChanges()
        app.click(app.find("push button", "Install"))
        self.check_progress_bar_as_a_screen_reader_hears_it(app, changes)
        done = app.find("push button", "Open Quorvel in your default browser")
        self.heard(app, "All set!", "All the extensions you selected are ready to use.")
        app.screenshot("all-set")

        self.assertEqual(self.descriptors(self.desktop.home),
                         ["Google/Chrome/External Extensions", "Microsoft Edge/External Extensions"])
        self.assertEqual(self.descriptors(self.desktop.platform_root), [])

        app.click(done)
        self.assertEqual(app.wait_exit(), 0)
        # xdg-open starts the browser on its own, possibly after the application has ended.
        harness.eventually(lambda: any("https://" in line for line in self.desktop.launched("chrome")),
                           "the default browser to open the login page")
        self.assertTrue(app.logged("Flushed tracking events."), app.stderr())
        if ISOLATED:
            names = self.collector.event_names()
            self.assertEqual(names, ["Installer Started", "Install Button Clicked", "Installation Completed",
                                     "Open In Default Browser Button Clicked"], names)

    def test_a_screen_reader_chooses_the_options_through_the_check_boxes(self):
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        checked = lambda name: app.find("check box", name).getState().contains(pyatspi.STATE_CHECKED)
        self.assertEqual([checked(name) for name in ("Chrome", "Edge", "Firefox")], [True, False, False])
        self.assertEqual(app.find("check box", "Install for all users").description,
                         "The Firefox extension is always installed for the current user only.")

        # What a sighted user reads besides the controls.
        self.heard(app, "Select your preferred options", "Quorvel extension for Chrome", "Quorvel extension for Edge",
                   "Quorvel extension for Firefox", "Your default",
                   "By installing Quorvel, you agree to the Terms of Service and acknowledge the Privacy Notice.",
                   self.copyright())
        # Firefox is not installed: its check box can do nothing, and says why.
        self.check_disabled(app.find("check box", "Firefox"), "Not available on this computer")

        # Install can do nothing while nothing is chosen, and a screen reader is told when that changes.
        sensitivity = harness.StateChanges("sensitive")
        self.toggle_as_a_screen_reader_does(app, "Chrome")
        harness.eventually(lambda: not checked("Chrome"), "Chrome to be cleared")
        harness.eventually(lambda: sensitivity.of("Install") == [False], "a screen reader to hear Install go off")
        self.check_disabled(app.find("push button", "Install"))
        for name in ("Edge", "Install for all users"):
            self.toggle_as_a_screen_reader_does(app, name)
        harness.eventually(lambda: checked("Edge") and not checked("Install for all users"),
                           "Edge checked and all users cleared")
        harness.eventually(lambda: sensitivity.of("Install") == [False, True], "a screen reader to hear Install go on")
        sensitivity.stop()
        self.check_enabled(app.find("push button", "Install"))
        app.screenshot("configuration-by-screen-reader")

        self.act_as_a_screen_reader_does(app, "push button", "Install", "Press")
        app.find("push button", "Close")
        self.assertEqual(self.descriptors(self.desktop.home), ["Microsoft Edge/External Extensions"])
        self.assertEqual(self.descriptors(self.desktop.platform_root), [])

        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def wait_focused(self, app, role, name):
        harness.eventually(lambda: app.find(role, name).getState().contains(pyatspi.STATE_FOCUSED),
                           f"{name!r} to have the keyboard")

    def tab_to(self, app, role, name):
        """Presses Tab once: the control named `name` has the keyboard then."""
        app.press_keys("Tab")
        self.wait_focused(app, role, name)

    def check_dialog_is_heard(self, app, title, message):
        """The dialog is read out by its title, and its message with it."""
        dialog = app.find("dialog", title)
        texts = pyatspi.findAllDescendants(dialog, lambda node: node is not None and node.getRoleName() == "label")
        self.assertIn(message, [node.name for node in texts])

    def test_a_keyboard_user_chooses_and_installs_without_the_pointer(self):
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        state = lambda role, name, which: app.find(role, name).getState().contains(which)
        checked = lambda name: state("check box", name, pyatspi.STATE_CHECKED)
        tab_to = lambda role, name: self.tab_to(app, role, name)

        tab_to("check box", "Chrome")
        app.press_keys("space")
        harness.eventually(lambda: not checked("Chrome"), "Space to clear Chrome")
        tab_to("check box", "Edge")
        app.press_keys("Return")
        harness.eventually(lambda: checked("Edge"), "Return to check Edge")
        # Firefox is not installed: Tab passes its check box by.
        tab_to("check box", "Install for all users")
        if checked("Install for all users"):
            app.press_keys("space")
            harness.eventually(lambda: not checked("Install for all users"), "Space to clear all users")
        tab_to("push button", "Install")
        app.screenshot("configuration-keyboard")

        app.press_keys("Return")
        app.find("push button", "Close")
        tab_to("push button", "Close")
        app.screenshot("all-set-keyboard")
        app.press_keys("space")

        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(self.descriptors(self.desktop.home), ["Microsoft Edge/External Extensions"])

    def test_removing_an_installed_extension_is_announced_and_escape_gives_the_keyboard_back(self):
        self.folder_with_chrome_extension_installed()
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        self.heard(app, "Installed")
        self.assertEqual(app.find("check box", "Chrome").description, "Already installed")
        tab_to = lambda role, name: self.tab_to(app, role, name)
        tab_to("check box", "Chrome")
        app.press_keys("space")
        tab_to("check box", "Edge")
        app.press_keys("space")
        tab_to("check box", "Install for all users")
        app.press_keys("space")
        tab_to("push button", "Install")

        app.press_keys("Return")
        app.find("push button", "Continue")
        self.check_dialog_is_heard(app, "Continue the installation?",
                                   "Quorvel will be installed for Edge and removed from Chrome.")
        app.screenshot("continue-installation")
        app.press_keys("Escape")
        harness.eventually(lambda: not app.has("push button", "Continue"), "Escape to dismiss the dialog")
        self.wait_focused(app, "push button", "Install")
        self.assertEqual(self.descriptors(self.desktop.home), ["Google/Chrome/External Extensions"])

        app.press_keys("Return")
        self.wait_focused(app, "push button", "Continue")
        app.press_keys("Return")
        app.find("push button", "Close")
        self.assertEqual(self.descriptors(self.desktop.home), ["Microsoft Edge/External Extensions"])
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def folder_with_chrome_extension_installed(self):
        """The user's folders, where the silent tool has installed the Chrome extension."""
        home = self.folder / "home"
        home.mkdir(parents=True)
        subprocess.run([str(BUILD / "qvinstaller/qvinstaller"), "install", "--chrome"], env=dict(os.environ, HOME=str(home)),
                       check=True, capture_output=True)

    def test_a_failed_run_is_heard_as_well_as_seen(self):
        app = self.start(installed=("chrome",), default="chrome")
        self.wait_for_configuration_page(app)
        # A file where the extension's folder has to go: the installation for Chrome fails.
        support = self.desktop.home / "Library/Application Support"
        support.mkdir(parents=True)
        (support / "Google").write_text("")
        self.set_check_box(app, "Install for all users", False)

        app.click(app.find("push button", "Install"))
        self.heard(app, "Installing Quorvel", "Something went wrong. Please try again.", "0%")
        app.screenshot("installing-failed")
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_chrome_and_edge_for_all_users_through_the_blessed_daemon(self):
        if os.geteuid() != 0:
            self.skipTest("an installation for all users blesses the daemon, which needs root")
        app = self.start(installed=("chrome", "edge"), default="chrome")
        self.wait_for_configuration_page(app)
        self.set_check_box(app, "Chrome", True)
        self.set_check_box(app, "Edge", True)
        self.set_check_box(app, "Install for all users", True)

        app.click(app.find("push button", "Install"))
        app.find("push button", "Open Quorvel in your default browser", seconds=60)
        app.screenshot("all-set")

        root = self.desktop.platform_root
        self.assertTrue((root / "Library/PrivilegedHelperTools/com.quorvel.QVInstallerApp.qvinstallerd").is_file())
        self.assertEqual(self.descriptors(root), ["Google/Chrome/External Extensions", "Microsoft/Edge/External Extensions"])
        self.assertEqual(self.descriptors(self.desktop.home), [])

        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_firefox_asks_before_the_window_closes_and_close_anyway_ends_the_application(self):
        app = self.start(installed=("firefox",), default="firefox")
        self.wait_for_configuration_page(app)
        self.set_check_box(app, "Firefox", True)
        app.click(app.find("push button", "Install"))
        app.find("push button", "Open Quorvel in Firefox")
        app.screenshot("all-set-firefox")

        self.heard(app, "Finish the installation in Firefox",
                   "Open Firefox and add the Quorvel extension to complete the installation.")

        go_back = self.ask_to_close(app, "Go back")
        self.check_dialog_is_heard(app, "You haven't finished yet",
                                   "If you close the installer now, Quorvel will not be installed.")
        app.screenshot("close-confirmation")
        app.click(go_back)
        harness.eventually(lambda: not app.has("push button", "Go back"), "the dialog to go away")
        self.assertIsNone(app.process.poll())

        # Escape dismisses it, and the keyboard is back on the control that had it.
        self.tab_to(app, "push button", "Open Quorvel in Firefox")
        self.ask_to_close(app, "Go back")
        app.press_keys("Escape")
        harness.eventually(lambda: not app.has("push button", "Go back"), "Escape to dismiss the dialog")
        self.wait_focused(app, "push button", "Open Quorvel in Firefox")

        app.click(self.ask_to_close(app, "Close anyway"))

        self.assertEqual(app.wait_exit(), 0)
        self.assertTrue(app.logged("Flushed tracking events."), app.stderr())
        if ISOLATED:
            names = self.collector.event_names()
            self.assertEqual(names[-2:], ["Installation Completed", "Installer Closed"], names)
            closed = [event for _, event in self.collector.events() if event.get("event") == "Installer Closed"]
            self.assertEqual([event["properties"] for event in closed], [{"source": "exitButton"}])

    def test_without_any_browser_the_title_links_to_the_download_page(self):
        app = self.start()
        self.wait_for_configuration_page(app)
        app.find("label", "None of the supported browsers is installed on this computer. "
                          "Visit our download page to get Quorvel for your browser.")
        self.assertFalse(app.has("check box", "Install for all users"), "the all-users toggle is shown")
        for name in ("Chrome", "Edge", "Firefox"):
            self.check_disabled(app.find("check box", name), "Not available on this computer")
        self.check_disabled(app.find("push button", "Install"))
        app.screenshot("no-browser")

        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_without_a_display_the_application_says_so_and_ends(self):
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment["QT_QPA_PLATFORM"] = "xcb"
        run = subprocess.run([str(PROGRAM)], env=environment, capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 69)
        self.assertIn("could not open a window: no display could be reached", run.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], f"Scenario.{sys.argv[3]}"], verbosity=2)
