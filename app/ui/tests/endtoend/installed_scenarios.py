"""Scenarios of the installed application, run by an unprivileged desktop user in the session that
installed_session prepared: the program where `cmake --install` put it, polkit of the test's own with a
throwaway administrator, nothing blessed yet unless the scenario's preparation did it. Usage (inside
session.sh): installed_scenarios.py <build dir> <artefacts dir> <scenario>"""

import grp
import os
import pty
import select
import shutil
import stat
import subprocess
import sys
import threading
import unittest
from pathlib import Path

import cbor2
import harness
import pyatspi

BUILD = Path(sys.argv[1])
ARTEFACTS = Path(sys.argv[2])
PROGRAM = Path(os.environ["QV_INSTALLED_APPLICATION"])
PASSWORD = os.environ["QV_ADMINISTRATOR_PASSWORD"]
DISMISSING_AGENT = os.environ["QV_DISMISSING_AGENT"]
USER_THEME_PLUGIN = Path(os.environ["QV_USER_THEME_PLUGIN"])
GATE = PROGRAM.parents[1] / "Helpers/qvdaemongate"
APPLICATION_GROUP = grp.getgrnam(os.environ["QV_APPLICATION_GROUP"]).gr_gid
LABEL = "com.quorvel.QVInstallerApp.qvinstallerd"
PROMPT_MESSAGE = "Quorvel Installer needs an administrator to install Quorvel for all users."
MACHINE_SUPPORT = Path("/Library/Application Support")
DESCRIPTORS = {
    "chrome": MACHINE_SUPPORT / "Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json",
    "edge": MACHINE_SUPPORT / "Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json",
}
HELPER = Path("/Library/PrivilegedHelperTools") / LABEL
BLESSED = {
    HELPER: 0o755,
    Path("/Library/LaunchDaemons") / f"{LABEL}.plist": 0o644,
    Path("/etc/systemd/system") / f"{LABEL}.socket": 0o644,
    Path("/etc/systemd/system") / f"{LABEL}.service": 0o644,
}


class PolkitAgent:
    """The desktop's polkit agent for one process: pkttyagent on a terminal of its own, answered as a
    person types at it."""

    def __init__(self, pid):
        ready_read, ready_write = os.pipe()
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.close(ready_read)
            os.set_inheritable(ready_write, True)
            os.execv("/usr/bin/pkttyagent", ["pkttyagent", "--process", str(pid), "--notify-fd", str(ready_write)])
        os.close(ready_write)
        self.output = ""
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        # The agent closes the descriptor once polkit has registered it.
        readable, _, _ = select.select([ready_read], [], [], harness.WAIT_SECONDS)
        os.close(ready_read)
        if not readable:
            raise AssertionError(f"the polkit agent did not register: {self.output}")

    def _read(self):
        while True:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self.output += chunk.decode(errors="replace")

    def text(self):
        with self._lock:
            return self.output

    def prompts(self):
        return self.text().count("Password: ")

    def wait_for_prompt(self, count=1):
        """Everything the agent showed until its `count`-th password prompt."""
        harness.eventually(lambda: self.prompts() >= count, "the administrator's password prompt")
        return self.text()

    def type(self, password, seconds=3):
        """Types a password and answers how the agent says authentication ended, or nothing."""
        before = self.text().count("==== AUTHENTICATION ")
        os.write(self.terminal, (password + "\n").encode())
        try:
            harness.eventually(lambda: self.text().count("==== AUTHENTICATION ") > before, "the end of authentication", seconds)
        except AssertionError:
            return None
        ending = self.text().split("==== AUTHENTICATION ")[before + 1]
        return ending.split(" ====")[0]

    def answer(self, password):
        """pkttyagent turns echo off, discarding what was typed, only after it shows the prompt: a
        password typed in between is lost, so it is typed again until the agent reports an end."""
        for _ in range(10):
            ending = self.type(password)
            if ending:
                return ending
        raise AssertionError(f"the agent never ended authentication: {self.text()}")

    def stop(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.terminal)


def luminance(picture, x, y):
    """The relative luminance, 0 to 1, of one pixel of a screenshot."""
    found = subprocess.run(["convert", str(picture), "-crop", f"1x1+{x}+{y}", "-format", "%[fx:luminance]", "info:"],
                           capture_output=True, text=True, check=True)
    return float(found.stdout)


def thread_groups(pid):
    """The real, effective, saved and file-system group of each thread of a process."""
    groups = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith("Gid:"):
                groups.append([int(group) for group in line.split()[1:]])
    return groups


def library_device(process):
    """The device of the file system a process sees at /Library, from its mount table, which any user may
    read (its executable's link only its owner)."""
    device = None
    for line in (process / "mountinfo").read_text().splitlines():
        fields = line.split()
        if fields[4] == "/Library":
            device = fields[2]
    return device


def daemons():
    """The processes running the blessed daemon from this session's /Library (another namespace's daemon
    at the same path runs a file of another file system: another machine's, for this test)."""
    found = set()
    ours = library_device(Path("/proc/self"))
    for process in Path("/proc").iterdir():
        try:
            if process.name.isdigit() and (process / "cmdline").read_bytes().split(b"\0")[0] == bytes(HELPER) \
                    and library_device(process) == ours:
                found.add(int(process.name))
        except OSError:
            continue
    return found


class InstalledScenario(harness.SessionTestCase):
    def setUp(self):
        self.folder = harness.temporary_folder()
        self.desktop = harness.Desktop(self.folder, installed=("chrome", "edge"), default="chrome", platform_root=None)
        self.apps = []
        self.agents = []

    def tearDown(self):
        for app in self.apps:
            app.stop()
        for agent in self.agents:
            agent.stop()

    def start(self, arguments=()):
        app = harness.App(PROGRAM, self.desktop, ARTEFACTS, arguments=arguments, sealed_copy=False)
        self.apps.append(app)
        app.find("push button", "Install")
        return app

    def agent_for(self, app):
        agent = PolkitAgent(app.process.pid)
        self.agents.append(agent)
        return agent

    def choose(self, app, *browsers, all_users=True):
        for name in ("Chrome", "Edge"):
            box = app.find("check box", name)
            if box.getState().contains(pyatspi.STATE_CHECKED) != (name.lower() in browsers):
                app.click(box)
        box = app.find("check box", "Install for all users")
        if box.getState().contains(pyatspi.STATE_CHECKED) != all_users:
            app.click(box)

    def assert_root_file(self, path, mode):
        status = path.stat()
        self.assertEqual(status.st_uid, 0, path)
        self.assertEqual(stat.S_IMODE(status.st_mode), mode, path)

    def assert_blessed(self):
        for path, mode in BLESSED.items():
            self.assert_root_file(path, mode)
        bundled = PROGRAM.parents[1] / "Library/LaunchServices" / LABEL
        self.assertEqual(HELPER.read_bytes(), bundled.read_bytes())

    def assert_installed_for_all_users(self, *browsers):
        for browser in browsers:
            descriptor = DESCRIPTORS[browser]
            self.assert_root_file(descriptor, 0o644)
            folder = descriptor.parent
            while folder != MACHINE_SUPPORT.parent:
                self.assert_root_file(folder, 0o755)
                folder = folder.parent

    def test_the_right_password_blesses_the_daemon_once_for_every_later_run(self):
        portal = harness.DesktopPortal(color_scheme=1)
        self.addCleanup(portal.stop)
        app = self.start()
        # Only the gate holds the application's group; the window runs with its user's ids alone, and
        # its session bus reaches it: the screen reader found its controls, and the dark appearance.
        gate = GATE.stat()
        self.assertEqual((gate.st_gid, stat.S_IMODE(gate.st_mode)), (APPLICATION_GROUP, 0o2755))
        self.assertFalse(PROGRAM.stat().st_mode & stat.S_ISGID)
        for groups in thread_groups(app.process.pid):
            self.assertNotIn(APPLICATION_GROUP, groups)
        self.assertLess(luminance(app.screenshot("configuration-dark"), 20, 20), 0.2)
        self.choose(app, "chrome", "edge")
        agent = self.agent_for(app)
        app.click(app.find("push button", "Install"))
        self.assertIn(PROMPT_MESSAGE, agent.wait_for_prompt())
        app.screenshot("asking-for-the-password")
        self.assertEqual(agent.answer(PASSWORD), "COMPLETE")
        app.find("push button", "Open Quorvel in your default browser")
        app.screenshot("all-set")
        self.assert_blessed()
        self.assert_installed_for_all_users("chrome", "edge")
        self.assertTrue(app.logged("Successfully blessed daemon!"), app.stderr())
        self.assertEqual(agent.prompts(), 1)
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

        # A later run finds the daemon current: nothing to ask, and no agent to ask it.
        again = self.start()
        self.choose(again, "chrome", "edge")
        again.click(again.find("push button", "Install"))
        again.find("push button", "Open Quorvel in your default browser")
        self.assertFalse(again.logged("Need to bless daemon"), again.stderr())
        again.press_close_control()
        self.assertEqual(again.wait_exit(), 0)

    def refused_then_installed_for_the_current_user(self, app, status):
        app.find("push button", "Install for current user only")
        app.screenshot("authorization-error")
        self.assertTrue(app.logged(f"Failed to copy authorization right! [{status}]"), app.stderr())
        app.click(app.find("push button", "Install for current user only"))
        app.find("push button", "Open Quorvel in your default browser")
        self.assertTrue((self.desktop.home / "Library/Application Support" / DESCRIPTORS["chrome"].relative_to(MACHINE_SUPPORT)).is_file())
        self.assertFalse(HELPER.exists())
        self.assertFalse(DESCRIPTORS["chrome"].exists())
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_a_wrong_password_shows_the_authorization_error_and_the_current_user_can_still_install(self):
        app = self.start()
        self.choose(app, "chrome")
        agent = self.agent_for(app)
        app.click(app.find("push button", "Install"))
        agent.wait_for_prompt()
        self.assertEqual(agent.answer("not the password"), "FAILED")
        self.refused_then_installed_for_the_current_user(app, -60005)

    def test_a_dismissed_prompt_shows_the_authorization_error_and_the_current_user_can_still_install(self):
        app = self.start()
        self.choose(app, "chrome")
        agent = subprocess.Popen([DISMISSING_AGENT, str(app.process.pid)], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(agent.stdout.readline().strip(), "registered")
            app.click(app.find("push button", "Install"))
            self.assertEqual(agent.stdout.readline().strip(), "asked")
            self.refused_then_installed_for_the_current_user(app, -60006)
        finally:
            agent.terminate()
            agent.wait()

    def test_without_an_agent_the_authorization_error_shows_and_the_current_user_can_still_install(self):
        app = self.start()
        self.choose(app, "chrome")
        app.click(app.find("push button", "Install"))
        self.refused_then_installed_for_the_current_user(app, -60007)

    def test_closing_the_window_while_the_password_is_asked_ends_the_application_and_blesses_nothing(self):
        app = self.start()
        self.choose(app, "chrome")
        agent = self.agent_for(app)
        app.click(app.find("push button", "Install"))
        agent.wait_for_prompt()

        app.press_close_control()

        self.assertEqual(app.wait_exit(), 0)
        # polkit dropped the check with the application: the password typed now blesses nothing.
        self.assertNotEqual(agent.type(PASSWORD), "COMPLETE")
        self.assertFalse(HELPER.exists())
        self.assertEqual(daemons(), set())

    def test_an_older_daemon_is_blessed_again_and_replaced(self):
        older = daemons()
        self.assertTrue(older, "the older daemon is not running")
        app = self.start()
        self.choose(app, "chrome", "edge")
        agent = self.agent_for(app)
        app.click(app.find("push button", "Install"))
        agent.wait_for_prompt()
        self.assertEqual(agent.answer(PASSWORD), "COMPLETE")
        app.find("push button", "Open Quorvel in your default browser")
        self.assertTrue(app.logged('Need to bless daemon... [QVInstallerDaemonConfiguration(currentVersion: "0.9.0") vs 1.0.0]'),
                        app.stderr())
        self.assert_blessed()
        self.assert_installed_for_all_users("chrome", "edge")
        running = daemons()
        self.assertTrue(running, f"no daemon runs; the application logged:\n{app.stderr()[-3000:]}")
        self.assertFalse(running & older, "the older daemon still runs")
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_install_presses_while_the_removal_waits_for_the_password_ask_once(self):
        self.assertTrue(DESCRIPTORS["chrome"].exists(), "Chrome's extension is not installed for all users")
        app = self.start()
        self.choose(app, "edge")
        agent = self.agent_for(app)
        app.click(app.find("push button", "Install"))
        app.click(app.find("push button", "Continue"))
        agent.wait_for_prompt()

        # The page stays as it was, but Install does nothing while the removal waits: no second dialog.
        app.click(app.find("push button", "Install"))
        self.assertEqual(agent.answer(PASSWORD), "COMPLETE")
        # The default browser's extension was not chosen: the all-set page only closes.
        app.find("push button", "Close")
        self.assertFalse(app.has("push button", "Continue"))
        self.assertEqual(agent.prompts(), 1)
        self.assertFalse(DESCRIPTORS["chrome"].exists())
        self.assert_installed_for_all_users("edge")
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)

    def test_a_theme_plugin_of_the_users_runs_without_the_group_and_the_daemon_serves_it_nothing(self):
        self.assertTrue(daemons(), "the daemon is not running")
        # The user's own plugin, in the user's own folder, handed over every way Qt takes one.
        plugins = self.desktop.home / "plugins"
        (plugins / "platformthemes").mkdir(parents=True)
        shutil.copy(USER_THEME_PLUGIN, plugins / USER_THEME_PLUGIN.name)
        shutil.copy(USER_THEME_PLUGIN, plugins / "platformthemes" / USER_THEME_PLUGIN.name)
        report = self.desktop.home / "plugin-report"
        os.environ.update(QT_QPA_PLATFORMTHEME="qvusertheme", QT_PLUGIN_PATH=str(plugins), QV_PLUGIN_REPORT=str(report))
        try:
            app = self.start(arguments=("-platformpluginpath", str(plugins), "-platformtheme", "qvusertheme"))
        finally:
            for name in ("QT_QPA_PLATFORMTHEME", "QT_PLUGIN_PATH", "QV_PLUGIN_REPORT"):
                del os.environ[name]

        lines = report.read_text().splitlines()
        self.assertIn(f"ran {app.process.pid}", lines)
        threads = [line for line in lines if line.startswith("thread ")]
        self.assertTrue(threads, lines)
        for line in threads:
            self.assertNotIn(APPLICATION_GROUP, [int(group) for group in line.split()[3:]], line)
        # Straight to the daemon, the plugin is refused before anything it could send is read.
        answer = bytes.fromhex(next(line.split()[1] for line in lines if line.startswith("answer ")))
        first = cbor2.loads(answer[4:4 + int.from_bytes(answer[:4], "big")])
        self.assertEqual((first["t"], first["a"][0]["code"]), (2, 4102), first)

        # The window still installs for all users: its connection goes through the gate.
        self.choose(app, "chrome")
        app.click(app.find("push button", "Install"))
        app.find("push button", "Open Quorvel in your default browser")
        self.assertFalse(app.logged("Need to bless daemon"), app.stderr())
        self.assert_installed_for_all_users("chrome")
        app.press_close_control()
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], f"InstalledScenario.{sys.argv[3]}"], verbosity=2)
