#!/usr/bin/env python3
"""Installs the build into a staging folder and checks that every file lands where the README's table
"What `cmake --install` puts where" says, with the mode it says, that nothing else is installed, that
the programs name the paths they were installed at, and that another prefix is refused. Runs as root, in
a private mount namespace whose group database has the application's group, which a staged install
needs and must not add to the machine."""

import argparse
import atexit
import grp
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None


def readme_rows(readme: Path):
    """The (path, mode) rows of the README's install table, paths as written there (for /usr)."""
    text = readme.read_text()
    heading = text.index("What `cmake --install` puts where")
    rows = []
    for line in text[heading:].splitlines()[1:]:
        if rows and not line.startswith("|"):
            break
        match = re.match(r"^\| `([^`]+)` \| (\d{4}|folder) \|", line)
        if match:
            rows.append((match.group(1), match.group(2)))
    return rows


def for_this_build(readme_path: str) -> str:
    """Where a path the README gives for the prefix /usr lands in this build."""
    if readme_path.startswith("/usr/share/polkit-1/actions/"):
        return ARGS.polkit_actions_dir + readme_path[len("/usr/share/polkit-1/actions"):]
    if readme_path.startswith("/usr/lib/systemd/system/"):
        return ARGS.unit_dir + readme_path[len("/usr/lib/systemd/system"):]
    if readme_path.startswith("/etc/"):
        return ARGS.sysconfdir + readme_path[len("/etc"):]
    if readme_path.startswith("/usr/"):
        return ARGS.prefix + readme_path[len("/usr"):]
    return readme_path


class InstallLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.TemporaryDirectory(prefix="qv-install-")
        cls.root = Path(cls.stage.name)
        env = dict(os.environ, DESTDIR=cls.stage.name)
        subprocess.run(["cmake", "--install", ARGS.build], env=env, check=True, capture_output=True)
        cls.rows = [(for_this_build(path), mode) for path, mode in readme_rows(Path(ARGS.readme))]

    @classmethod
    def tearDownClass(cls):
        cls.stage.cleanup()

    def staged(self, path: str) -> Path:
        return self.root / path.lstrip("/")

    def test_the_readme_lists_the_install(self):
        self.assertTrue(self.rows, "the README's install table was not found")

    def test_every_listed_file_is_installed_with_its_mode(self):
        for path, mode in self.rows:
            with self.subTest(path=path):
                staged = self.staged(path)
                self.assertTrue(staged.exists(), f"{path} is not installed")
                if mode == "folder":
                    self.assertTrue(staged.is_dir())
                else:
                    self.assertEqual(oct(stat.S_IMODE(staged.lstat().st_mode)), oct(int(mode, 8)))
                    if os.geteuid() == 0:
                        self.assertEqual(staged.lstat().st_uid, 0)

    def test_nothing_else_is_installed(self):
        listed = [path.rstrip("/") for path, _ in self.rows]
        for file in self.root.rglob("*"):
            if file.is_dir() and not file.is_symlink():
                continue
            installed = "/" + str(file.relative_to(self.root))
            with self.subTest(path=installed):
                self.assertTrue(any(installed == path or installed.startswith(path + "/") for path in listed),
                                f"{installed} is installed but the README does not list it")

    def test_programs_name_the_paths_they_are_installed_at(self):
        helper = for_this_build("/usr/libexec/qvblesshelper")
        configuration = for_this_build("/etc/qvinstaller/blesshelper.plist")
        application = for_this_build("/usr/lib/qvinstaller/QVInstallerApp.app/Contents/MacOS/QVInstallerApp")
        policy = for_this_build("/usr/share/polkit-1/actions/com.quorvel.QVInstallerApp.policy")
        self.assertIn(helper.encode(), self.staged(application).read_bytes())
        self.assertIn(configuration.encode(), self.staged(helper).read_bytes())
        self.assertIn(f'<annotate key="org.freedesktop.policykit.exec.path">{helper}</annotate>',
                      self.staged(policy).read_text())

    def test_the_gate_alone_runs_set_group_id_to_the_applications_group(self):
        bundle = "/usr/lib/qvinstaller/QVInstallerApp.app/Contents/"
        gate = self.staged(for_this_build(bundle + "Helpers/qvdaemongate")).stat()
        self.assertEqual(grp.getgrgid(gate.st_gid).gr_name, ARGS.app_group)
        self.assertTrue(gate.st_mode & stat.S_ISGID)
        for program in self.root.rglob("*"):
            if program.is_file() and program.stat().st_mode & (stat.S_ISGID | stat.S_ISUID):
                self.assertEqual(program, self.staged(for_this_build(bundle + "Helpers/qvdaemongate")),
                                 "only the gate runs with ids of its own")

    def test_a_staged_install_without_the_group_stops_and_says_so(self):
        with tempfile.TemporaryDirectory(prefix="qv-no-group-") as folder:
            groups = Path(folder) / "group"
            groups.write_text("".join(line for line in Path("/etc/group").read_text().splitlines(keepends=True)
                                      if not line.startswith(ARGS.app_group + ":")))
            subprocess.run(["mount", "--bind", str(groups), "/etc/group"], check=True)
            try:
                env = dict(os.environ, DESTDIR=str(Path(folder) / "stage"))
                run = subprocess.run(["cmake", "--install", ARGS.build], env=env, capture_output=True, text=True)
            finally:
                subprocess.run(["umount", "/etc/group"], check=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn(f"The group {ARGS.app_group} does not exist", " ".join(run.stderr.split()))

    def test_another_prefix_is_refused_and_nothing_is_written(self):
        with tempfile.TemporaryDirectory(prefix="qv-elsewhere-") as elsewhere:
            env = dict(os.environ, DESTDIR=elsewhere)
            run = subprocess.run(["cmake", "--install", ARGS.build, "--prefix", "/opt/elsewhere"], env=env,
                                 capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn(f"configured for the prefix {ARGS.prefix}", " ".join(run.stderr.split()))
            self.assertEqual(list(Path(elsewhere).iterdir()), [])


def with_application_group():
    """Binds a copy of the group database that has the application's group over the machine's."""
    folder = Path(tempfile.mkdtemp(prefix="qv-groups-"))
    groups = folder / "group"
    shutil.copy("/etc/group", groups)
    if not any(line.startswith(ARGS.app_group + ":") for line in groups.read_text().splitlines()):
        used = {int(line.split(":")[2]) for line in groups.read_text().splitlines() if line.count(":") >= 3}
        gid = next(candidate for candidate in range(61500, 65000) if candidate not in used)
        with groups.open("a") as file:
            file.write(f"{ARGS.app_group}:x:{gid}:\n")
    subprocess.run(["mount", "--bind", str(groups), "/etc/group"], check=True)
    atexit.register(lambda: (subprocess.run(["umount", "/etc/group"]), shutil.rmtree(folder)))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("build", "readme", "prefix", "sysconfdir", "unit-dir", "polkit-actions-dir", "app-group"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--in-namespace", action="store_true")
    ARGS, rest = parser.parse_known_args()
    if os.geteuid() != 0:
        print("SKIPPED: installing sets the program's group, which needs root", file=sys.stderr)
        sys.exit(77)
    if not ARGS.in_namespace:
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv, "--in-namespace"])
    with_application_group()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
