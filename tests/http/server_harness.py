"""Helpers for the black-box tests of vanta_http_server: a temporary served root and log
directory with a generated configuration, free loopback ports, log polling, process lookup in
/proc, raw and http.client exchanges, and clean-up of every process a test started, also when
the test fails.

VANTA_HTTP_LAUNCHER, when set, is a command line put in front of the binary (an emulator for
a cross-built binary).

Every server starts with a small stack (SERVER_STACK_BYTES), so any recursion on its I/O path
shows at once as a crash instead of hiding in a large default stack."""

import http.client
import os
import random
import resource
import shlex
import shutil
import signal
import socket
import subprocess
import time
import unittest

from vanta_test_env import program, work_dir

BINARY = program("VANTA_HTTP_SERVER")
LAUNCHER = shlex.split(os.environ.get("VANTA_HTTP_LAUNCHER", ""))
# The longest configuration line the reader takes (newline not counted); a longer line makes
# it refuse the whole file.
CONFIG_LINE_MAX = 199
# Stack limit of every server a test starts, set in the child before exec.
SERVER_STACK_BYTES = 256 * 1024


def limit_stack():
    """Lowers the soft stack limit of the calling process to SERVER_STACK_BYTES."""
    _, hard = resource.getrlimit(resource.RLIMIT_STACK)
    if hard != resource.RLIM_INFINITY:
        hard = max(hard, SERVER_STACK_BYTES)
    resource.setrlimit(resource.RLIMIT_STACK, (SERVER_STACK_BYTES, hard))


def ephemeral_ports():
    """The range the kernel draws client ports from (low, high)."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            low, high = (int(field) for field in ports.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def free_port():
    """A TCP port on which nothing listens at the moment (never a privileged one). It lies
    below the kernel's client-port range, so a connection made by another test meanwhile
    cannot take it before the server binds it."""
    low = ephemeral_ports()[0]
    candidates = list(range(10000, low)) if low > 11000 else []
    random.shuffle(candidates)
    for port in candidates[:200]:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            try:
                probe.bind(("0.0.0.0", port))
            except OSError:
                continue
            return port
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(condition, timeout=10.0, what="condition"):
    """Polls condition until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


def proc_stat(pid):
    """(state, ppid, pgrp, session) of a process, or None when it is gone or a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    if fields[0] in ("Z", "X"):
        return None
    return fields[0], int(fields[1]), int(fields[2]), int(fields[3])


def alive(pid):
    return proc_stat(pid) is not None


def closed_by_peer(client, timeout=5.0):
    """True when the server closes the connection without sending a byte."""
    client.settimeout(timeout)
    try:
        return client.recv(1) == b""
    except ConnectionResetError:
        return True


def read_to_end(client):
    """Everything the server sends until it closes the connection."""
    chunks = []
    while True:
        try:
            chunk = client.recv(65536)
        except ConnectionResetError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)


class ServerFixture:
    """A served root, a log directory and a configuration file in a temporary directory. Keeps
    track of the server processes that run on this configuration and kills them at the end."""

    def __init__(self, **keys):
        self.dir = work_dir("vanta_http_test_")
        self.root = os.path.join(self.dir, "root")
        self.logdir = os.path.join(self.dir, "log")
        os.mkdir(self.root)
        os.mkdir(self.logdir)
        self.port = free_port()
        settings = {"root": self.root, "bind_port": self.port, "logpath": self.logdir,
                    "loglevel": 3}
        settings.update(keys)
        self.config = os.path.join(self.dir, "config.ini")
        self.write_config(settings)
        self.log_path = os.path.join(self.logdir, "httpd.log")
        self.children = []

    def write_config(self, settings):
        lines = ["[basic]"] + ["%s=%s" % (key, value) for key, value in settings.items()]
        for line in lines:
            if len(line) > CONFIG_LINE_MAX:
                raise AssertionError("configuration line too long for the reader (%d of at "
                                     "most %d characters): %s"
                                     % (len(line), CONFIG_LINE_MAX, line))
        with open(self.config, "w") as config:
            config.write("".join(line + "\n" for line in lines))

    def start(self, *args, **popen_args):
        """Starts the binary with the arguments (the configuration path where "CONFIG" is
        given) in a session of its own, with the small stack, standard output and error
        going to files."""
        argv = LAUNCHER + [BINARY] + [self.config if a == "CONFIG" else a for a in args]
        also = popen_args.pop("preexec_fn", None)

        def prepare_child():
            limit_stack()
            if also:
                also()
        self.stdout_path = os.path.join(self.dir, "stdout.txt")
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            process = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                       start_new_session=True, preexec_fn=prepare_child,
                                       **popen_args)
        self.children.append(process)
        return process

    def stdout(self):
        with open(self.stdout_path, "rb") as out:
            return out.read().decode(errors="replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode(errors="replace")

    def log(self):
        try:
            with open(self.log_path, "rb") as log:
                return log.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def wait_log(self, text, count=1, timeout=10.0):
        """Waits until the log file holds text at least count times; returns the log."""
        return wait_for(lambda: self.log() if self.log().count(text) >= count else None,
                        timeout, "%d x %r in the log" % (count, text))

    def server_pids(self):
        """Processes that run on this configuration, found in /proc by their command line."""
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    argv = cmdline.read().split(b"\0")
            except (FileNotFoundError, ProcessLookupError, PermissionError):
                continue
            if self.config.encode() in argv and alive(int(entry)):
                pids.append(int(entry))
        return pids

    def put(self, name, data):
        """Writes a file under the served root (directories created); returns its path."""
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def exchange(self, data, half_close=False, timeout=10.0):
        """Sends raw request bytes and returns all the server sends until it closes."""
        with self.connect(timeout) as client:
            client.sendall(data)
            if half_close:
                client.shutdown(socket.SHUT_WR)
            return read_to_end(client)

    def request(self, method, path, headers=None, body=None):
        """One request through http.client: (status, header list, body)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            answer = connection.getresponse()
            return answer.status, answer.getheaders(), answer.read()
        finally:
            connection.close()

    def connect(self, timeout=5.0):
        client = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
        return client

    def wait_listening(self, timeout=30.0):
        """Waits until the port takes connections. A server that ends first fails the wait at
        once, with what it printed."""
        def try_connect():
            try:
                with self.connect(timeout=1.0):
                    return True
            except OSError:
                pass
            if self.children and all(child.poll() is not None for child in self.children) \
                    and not self.server_pids():
                raise AssertionError("the server ended before it listened on port %d: %s"
                                     % (self.port, self.stderr()))
            return False
        wait_for(try_connect, timeout, "the server to listen on port %d" % self.port)

    def close(self):
        for pid in self.server_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for process in self.children:
            if process.poll() is None:
                process.kill()
            process.wait()
        wait_for(lambda: not self.server_pids(), 5.0, "the server processes to end")
        shutil.rmtree(self.dir, ignore_errors=True)


class ServerTestCase(unittest.TestCase):
    """Gives each test a fixture through self.server(...), closed when the test ends."""

    def setUp(self):
        if not BINARY or not os.access(BINARY, os.X_OK):
            self.fail("VANTA_HTTP_SERVER must name the vanta_http_server binary")

    def server(self, **keys):
        fixture = ServerFixture(**keys)
        self.addCleanup(fixture.close)
        return fixture

    def running_server(self, **keys):
        """A fixture whose server runs in debug mode and listens."""
        fixture = self.server(**keys)
        fixture.start("-debug", "CONFIG")
        fixture.wait_listening()
        return fixture
