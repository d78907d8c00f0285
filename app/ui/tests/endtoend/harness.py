"""Drives the real QVInstallerApp as a user would: a desktop of fake browsers, the window's controls
found through the accessibility tree (AT-SPI) and used with real pointer and keyboard events
(xdotool), and a loopback collector for the analytics traffic. Runs inside session.sh."""

import contextlib
import json
import os
import plistlib
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pyatspi
from gi.repository import GLib
from Xlib import X, display as xdisplay
from Xlib.protocol import event as xevent

# Set by the scenarios: the build folder and its trusted anchors.
BUILD = None
TRUSTED_ANCHORS = None

# Generous bounds for a loaded CI machine; every wait ends as soon as its condition holds.
WAIT_SECONDS = 30

BROWSER_ENTRIES = {
    "chrome": "google-chrome.desktop",
    "edge": "microsoft-edge.desktop",
    "firefox": "firefox.desktop",
}


def eventually(condition, what, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


@contextlib.contextmanager
def x_display():
    """A connection to the session's X server. Before it hangs up, every request made on it has been
    answered: the server drops the requests of a client that leaves before the server read them."""
    connection = xdisplay.Display()
    try:
        yield connection
    finally:
        connection.sync()
        connection.close()


class HeardEvents:
    """What a screen reader hears of one kind of AT-SPI event, from the moment it is made until
    `stop`: for each event, the value `read` takes from it, by the name of the element it came from."""

    def __init__(self, event, read):
        self.event = event
        self.read = read
        self.values = {}
        pyatspi.Registry.registerEventListener(self._heard, self.event)

    def _heard(self, event):
        try:
            self.values.setdefault(event.source.name, []).append(self.read(event))
        except Exception:
            pass

    def of(self, name):
        """The values heard so far from the control named `name`, in order."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.values.get(name, [])

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self._heard, self.event)


class ValueChanges(HeardEvents):
    """The values a control takes (AT-SPI's accessible-value events)."""

    def __init__(self):
        super().__init__("object:property-change:accessible-value", lambda event: event.source.queryValue().currentValue)


class StateChanges(HeardEvents):
    """The changes of one state of a control (AT-SPI's object:state-changed:<state> events)."""

    def __init__(self, state):
        super().__init__(f"object:state-changed:{state}", lambda event: bool(event.detail1))


class Collector:
    """The analytics service behind the proxy: https on 127.0.0.1:443, trusted through a test
    authority that replaces the system's certificates in this session's mount namespace."""

    def __init__(self, folder: Path, hang=False):
        self.batches = []
        self.hang = hang
        self._lock = threading.Lock()
        pki = folder / "pki"
        pki.mkdir()
        (pki / "server.ext").write_text("subjectAltName=IP:127.0.0.1\n")
        script = (
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
            "-subj '/CN=Collector Test CA' -keyout ca.key -out ca.pem && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-subj '/CN=127.0.0.1' -keyout server.key -out server.csr && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 "
            "-extfile server.ext -out server.pem")
        subprocess.run(["sh", "-c", script], cwd=pki, check=True, capture_output=True)
        certs = folder / "certs"
        certs.mkdir()
        shutil.copy(pki / "ca.pem", certs / "ca-certificates.crt")
        subprocess.run(["mount", "--bind", str(certs), "/etc/ssl/certs"], check=True)

        collector = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with collector._lock:
                    collector.batches.append((self.path, json.loads(body)))
                if collector.hang:
                    time.sleep(WAIT_SECONDS)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.end_headers()
                self.wfile.write(b'{"success":true}')

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 443), Handler)
        self.server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(pki / "server.pem", pki / "server.key")
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def events(self):
        with self._lock:
            return [(path, event) for path, batch in self.batches for event in batch.get("batch", [])]

    def event_names(self):
        return [event.get("event") for _, event in self.events() if event.get("type") == "track"]

    def stop(self):
        self.server.shutdown()
        subprocess.run(["umount", "/etc/ssl/certs"], check=False)


class Desktop:
    """A user's folders with desktop entries of fake browsers that record how they were started, and a
    platform root of its own (or the machine's, `/`, with `platform_root` None)."""

    def __init__(self, folder: Path, installed=(), default=None, platform_root="root"):
        self.folder = folder
        self.home = folder / "home"
        self.platform_root = folder / platform_root if platform_root else None
        self.launches = folder / "launches"
        for path in (self.home, self.launches, self.data / "applications", self.config):
            path.mkdir(parents=True, exist_ok=True)
        if self.platform_root:
            # The daemon and the application check signatures against the anchors under the platform root.
            anchors = self.platform_root / "Library/Security"
            anchors.mkdir(parents=True)
            shutil.copy(TRUSTED_ANCHORS, anchors / "QVTrustedAnchors.pem")
        self.fake_browser = folder / "fake-browser"
        self.fake_browser.write_text(f'#!/bin/sh\necho "$0 $*" >> "{self.launches}/$(basename "$0").log"\n')
        self.fake_browser.chmod(0o755)
        for browser in installed:
            self.install_browser(browser)
        if default:
            entry = BROWSER_ENTRIES.get(default, f"{default}.desktop")
            if default not in BROWSER_ENTRIES:
                self.write_entry(default, entry)
            (self.config / "mimeapps.list").write_text(
                "[Default Applications]\n"
                f"x-scheme-handler/https={entry}\nx-scheme-handler/http={entry}\ntext/html={entry}\n")

    @property
    def data(self):
        return self.home / ".local/share"

    @property
    def config(self):
        return self.home / ".config"

    def write_entry(self, name, entry):
        program = self.folder / name
        if not program.exists():
            program.symlink_to(self.fake_browser)
        (self.data / "applications" / entry).write_text(
            f"[Desktop Entry]\nType=Application\nName={name}\nExec={program} %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n")

    def install_browser(self, browser):
        self.write_entry(browser, BROWSER_ENTRIES[browser])

    def stop_blessed_daemon(self):
        """Ends the daemon that blessing started from this platform root, if any."""
        daemon = self.platform_root / "Library/PrivilegedHelperTools/com.quorvel.QVInstallerApp.qvinstallerd"
        for process in Path("/proc").iterdir():
            try:
                if process.name.isdigit() and Path(os.readlink(process / "exe")) == daemon:
                    os.kill(int(process.name), 15)
            except OSError:
                continue

    def launched(self, name):
        log = self.launches / f"{name}.log"
        return log.read_text().splitlines() if log.exists() else []

    def environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        runtime = self.folder / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data),
            "XDG_DATA_DIRS": str(self.folder / "no-system-data"),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_CONFIG_DIRS": str(self.folder / "no-system-config"),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CURRENT_DESKTOP": "QVTest",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QUICK_BACKEND": "software",
            # Every log line on standard error, where there is no journal.
            "QV_LOG_LEVEL": "debug",
            "PATH": f"{self.folder}:{env.get('PATH', '/usr/bin:/bin')}",
        })
        if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
            env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        if self.platform_root:
            env["QV_PLATFORM_ROOT"] = str(self.platform_root)
        return env


WRITE_KEY = "end-to-end-write-key"


def bundle_with_write_key(program: Path, folder: Path):
    """A copy of the application's bundle whose info dictionary names an analytics write key (a build
    without one sends no events), its program signed again with the build's identity to seal it."""
    bundle = folder / "QVInstallerApp.app"
    shutil.copytree(program.parents[2], bundle, symlinks=True, ignore=shutil.ignore_patterns("*.debug"))
    info = bundle / "Contents/Info.plist"
    values = plistlib.loads(info.read_bytes())
    values["QVSegmentWriteKey"] = WRITE_KEY
    info.write_bytes(plistlib.dumps(values))
    copy = bundle / "Contents/MacOS" / program.name
    identity = BUILD / "codesign/identities/developer-id"
    subprocess.run([str(BUILD / "qvcodesign/qvcodesign"), "--sign", "--key", str(identity / "key.pem"),
                    "--chain", str(identity / "chain.pem"), "--identifier", "com.quorvel.QVInstallerApp",
                    "--options", "runtime", "--entitlements", str(BUILD / "app/QVInstallerApp.entitlements"),
                    "--info-plist", str(info), str(copy)], check=True, capture_output=True)
    return copy


class App:
    """One run of the application's program in the session, seen through its accessibility tree."""

    def __init__(self, program: Path, desktop: Desktop, artefacts: Path, arguments=(), sealed_copy=True):
        """`sealed_copy` runs a copy of the program's bundle with an analytics write key; otherwise the
        program runs where it is, as installed."""
        if sealed_copy:
            program = bundle_with_write_key(program, desktop.folder)
        self.desktop = desktop
        self.artefacts = artefacts
        self.log = desktop.folder / "app.log"
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([str(program), *arguments], env=desktop.environment(),
                                            stdout=subprocess.DEVNULL, stderr=log)
        try:
            self.accessible = eventually(self._find_application, "the application in the accessibility tree")
            self.window_id = eventually(self._find_window, "the application's X window")
        except AssertionError as error:
            raise AssertionError(f"{error}; the application logged:\n{self.stderr()[-3000:]}") from None

    def _find_application(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the application ended early ({self.process.returncode}): {self.stderr()}")
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None and application.get_process_id() == self.process.pid:
                    return application
            except Exception:
                continue
        return None

    def _find_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        return int(ids[0]) if ids else None

    def stderr(self):
        return self.log.read_text(errors="replace")

    def logged(self, text):
        """Whether the application logged a line with this text (standard error, or the journal)."""
        if text in self.stderr():
            return True
        journal = subprocess.run(["journalctl", "-o", "cat", f"_PID={self.process.pid}"],
                                 capture_output=True, text=True) if shutil.which("journalctl") else None
        return bool(journal) and text in journal.stdout

    def find(self, role, name, seconds=WAIT_SECONDS):
        """The first showing control of that role whose name is `name`."""
        def search():
            if self.process.poll() is not None:
                raise AssertionError(f"the application ended ({self.process.returncode}): {self.stderr()}")
            return pyatspi.findDescendant(
                self.accessible,
                lambda node: node is not None and node.getRoleName() == role and node.name == name
                and node.getState().contains(pyatspi.STATE_SHOWING))
        try:
            return eventually(search, f"a {role} named {name!r}", seconds)
        except AssertionError as error:
            raise AssertionError(f"{error}; the application logged:\n{self.stderr()[-3000:]}") from None

    def has(self, role, name):
        try:
            self.find(role, name, seconds=0)
            return True
        except AssertionError:
            return False

    def texts(self):
        found = pyatspi.findAllDescendants(
            self.accessible, lambda node: node is not None and node.getRoleName() in ("label", "static")
            and node.getState().contains(pyatspi.STATE_SHOWING))
        return [node.name for node in found]

    def window_size(self):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", str(self.window_id)],
                                  capture_output=True, text=True, check=True).stdout
        width, height = geometry.split("Geometry:")[1].split()[0].split("x")
        return int(width), int(height)

    def click(self, node):
        """Moves the pointer to the middle of the control and presses the first button there."""
        x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if width <= 0 or height <= 0:
            raise AssertionError(f"{node.name!r} has no area on screen")
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2)], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def screenshot(self, name):
        self.artefacts.mkdir(parents=True, exist_ok=True)
        path = self.artefacts / f"{name}.png"
        subprocess.run(["import", "-window", str(self.window_id), str(path)], check=True, capture_output=True)
        return path

    def press_close_control(self):
        """What a window manager's close button does: asks the client to delete its window."""
        with x_display() as connection:
            window = connection.create_resource_object("window", self.window_id)
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            message = xevent.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(message, event_mask=X.NoEventMask)

    def window_role(self):
        """The window's role (WM_WINDOW_ROLE), by which a window manager tells one window of an
        application from another; None when it has none."""
        with x_display() as connection:
            window = connection.create_resource_object("window", self.window_id)
            role = window.get_full_property(connection.intern_atom("WM_WINDOW_ROLE"), X.AnyPropertyType)
        if role is None:
            return None
        return role.value.decode() if isinstance(role.value, bytes) else str(role.value)

    def press_keys(self, *keys):
        """Types on the keyboard (xdotool key names) into the window, which takes the keyboard first,
        as a user's click on it would."""
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window_id)], check=True)
        subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)

    def wait_exit(self, seconds=WAIT_SECONDS):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the application did not end; it logged:\n{self.stderr()[-3000:]}") from None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class DesktopPortal:
    """The desktop portal's appearance setting on the session bus (desktop_portal.py): 1 prefers dark,
    2 light."""

    def __init__(self, color_scheme):
        self.process = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "desktop_portal.py"), str(color_scheme)],
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in portal did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Session:
    """The accessibility bus of the session; started once, before any application."""

    def __init__(self):
        # The bus's socket goes in the runtime folder, named after the display: sessions on the same
        # display number of different X servers would meet in a shared one.
        self.runtime = Path(tempfile.mkdtemp(prefix="qv-e2e-runtime-"))
        environment = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime))
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        eventually(self._bus_address, "the accessibility bus")

    @staticmethod
    def _bus_address():
        found = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return found.returncode == 0

    def stop(self):
        self.bus.terminate()
        self.bus.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class SessionTestCase(unittest.TestCase):
    """Scenarios that share one session, started before the first and stopped after the last."""
    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()


def temporary_folder():
    return Path(tempfile.mkdtemp(prefix="qv-e2e-"))
