"""Fixtures: the built library, and tarnel-counterpart on 127.0.0.1 free ports.

Settings: TARNEL_LIBRARY (default build/libtarnel.so), TARNEL_COUNTERPART (default
build/tarnel-counterpart). The tests run in a scratch folder, where the library writes its run log.
"""
import itertools
import os
import socket
import subprocess
import threading
import time

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIBRARY = os.path.abspath(os.environ.get("TARNEL_LIBRARY") or os.path.join(ROOT, "build", "libtarnel.so"))
COUNTERPART = os.path.abspath(os.environ.get("TARNEL_COUNTERPART") or
                              os.path.join(ROOT, "build", "tarnel-counterpart"))

# Pushes the test counterpart publishes, as raw bytes (texts in GBK):
#   a state push of S13 TWAP order "k1" when ReqCV_LogoutStock (10000014) arrives; its text_10 is
#   "运行中" (GBK D4CB D0D0 D6D0).
PUSHES = (b"on 10000014 99100001 1 k1:#:B:#:600000:#:1:#:2:#:10.500000:#:3:#:09:30:00:#:15:00:00:#:10000:#:100:#:"
          b"2500:#:7:#:-8:#:R:#:4:#:5:#:6:#:10.100000:#:-10.900000:#:0.500000:#:60:#:acct:#:sub:#:trader:#:"
          b"group:#:k1:#:1:#:\xd4\xcb\xd0\xd0\xd6\xd0\n")


def free_ports(n):
    socks = [socket.socket() for _ in range(n)]
    try:
        for s in socks:
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in socks]
    finally:
        for s in socks:
            s.close()


@pytest.fixture(scope="session", autouse=True)
def scratch(tmp_path_factory):
    """The library opens its run log in the current folder when it is loaded: keep it out of the tree."""
    folder = tmp_path_factory.mktemp("frontend")
    old = os.getcwd()
    os.chdir(folder)
    yield folder
    os.chdir(old)


class Counterpart:
    """tarnel-counterpart as a subprocess; `received()` gives the request lines it printed ("<- ...")."""

    def __init__(self, folder, pushes=PUSHES, options=()):
        self.request_port, self.publish_port = free_ports(2)
        push_file = folder / "pushes.txt"
        push_file.write_bytes(pushes)
        self._lines = []
        self._changed = threading.Condition()
        self.process = subprocess.Popen(
            [COUNTERPART, "--address", "127.0.0.1", "--request-port", str(self.request_port), "--publish-port",
             str(self.publish_port), "--pushes", str(push_file), *options], cwd=folder, stdout=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_for(lambda line: line.startswith(b"tarnel-counterpart: requests on"))

    def _read(self):
        for line in self.process.stdout:
            with self._changed:
                self._lines.append(line.rstrip(b"\n"))
                self._changed.notify_all()

    def mark(self):
        with self._changed:
            return len(self._lines)

    def received(self, since=0):
        with self._changed:
            return [line[3:] for line in self._lines[since:] if line.startswith(b"<- ")]

    def wait_for(self, match, since=0, seconds=5.0):
        """The first printed line from `since` on that `match` accepts; fails after `seconds`."""
        deadline = time.monotonic() + seconds
        with self._changed:
            while True:
                for line in self._lines[since:]:
                    if match(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("the counterpart printed no such line; it printed:\n" +
                                         "\n".join(map(repr, self._lines[since:])))
                self._changed.wait(left)

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self._reader.join(5)


@pytest.fixture(scope="session")
def counterpart(tmp_path_factory):
    server = Counterpart(tmp_path_factory.mktemp("counterpart"))
    yield server
    server.stop()


@pytest.fixture(scope="session")
def library():
    assert os.path.exists(LIBRARY), "build the library first (%s)" % LIBRARY
    return LIBRARY


class Recorder:
    """A handler base: waits for named callbacks; subclasses add the slot methods they want."""

    def __init__(self):
        self.calls = []
        self._changed = threading.Condition()

    def record(self, name, *args):
        with self._changed:
            self.calls.append((name, args))
            self._changed.notify_all()

    def wait(self, name, seconds=5.0):
        """The arguments of the first call of `name` not waited for before."""
        with self._changed:
            def pick():
                for i, (n, args) in enumerate(self.calls):
                    if n == name:
                        del self.calls[i]
                        return args
                return None
            found = []
            ok = self._changed.wait_for(lambda: found.append(pick()) or found[-1] is not None, seconds)
            assert ok, "%s was not called within %.0f s (calls: %r)" % (name, seconds, self.calls)
            return found[-1]


_users = itertools.count(1)


@pytest.fixture
def started(library, counterpart):
    """start(handler, client_class=tarnel.Client) -> a client connected to the counterpart, whose
    registration answer has arrived; stopped after the test."""
    import tarnel
    clients = []

    def start(handler, client_class=None, **options):
        client = (client_class or tarnel.Client)(handler, library=library, **options)
        clients.append(client)
        # A user of its own: the counterpart would take an earlier run's subscription of the same user
        # for this one's and publish before the new one is in place.
        client.user = "py%d" % next(_users)
        since = counterpart.mark()
        assert client.start("127.0.0.1", counterpart.request_port, counterpart.publish_port, client.user) == 0
        # The library registers once both links are up, so from then on requests are sent.
        registration = b"<- %s:#:9999:#:1:#:1:#:1:#:10000000:#:" % client.user.encode()
        counterpart.wait_for(lambda line: line.startswith(registration), since)
        return client

    yield start
    for client in clients:
        client.stop()
