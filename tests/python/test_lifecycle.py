"""Start and stop under misuse, each case in a child interpreter so that a crash or a hang fails that
case instead of ending the run. Every case ends by printing "done"; a case that leaves the library
calling a freed callback dies with a signal, one that deadlocks runs into the timeout."""
import itertools
import os
import subprocess
import sys

import pytest

from conftest import LIBRARY

PREAMBLE = r'''
import gc, os, sys, threading, time
import tarnel

PORTS = (int(sys.argv[1]), int(sys.argv[2]))
USERS = iter("%s_%d" % (sys.argv[3], i) for i in range(1000))


class Answers(tarnel.Handler):
    """Records the platforms of ISSTOCKINIT answers; `inside(platform)` runs within the callback."""

    def __init__(self, inside=None):
        self.seen = []
        self.changed = threading.Condition()
        self.inside = inside

    def OnRspISSTOCKINIT(self, ok, platform, error_text):
        if self.inside is not None:
            self.inside(platform)
        with self.changed:
            self.seen.append(platform)
            self.changed.notify_all()

    def wait(self, platform):
        with self.changed:
            assert self.changed.wait_for(lambda: platform in self.seen, 20), (platform, self.seen)


def start(client):
    assert client.start("127.0.0.1", PORTS[0], PORTS[1], next(USERS)) == 0
    assert client.wait_connected(20)


def answered(client, handler, platform):
    """A request of this client is answered on its handler: its table is the library's, alive."""
    assert client.ReqCV_ISSTOCKINIT(platform) == 0
    handler.wait(platform)


def until(condition, what):
    deadline = time.monotonic() + 20
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(0.001)
'''

CASES = {
    "refused start of the running client keeps its table": r'''
h = Answers(); a = tarnel.Client(h)
start(a)
assert a.start("127.0.0.1", 0, PORTS[1], "x") == -1       # a port below 1
gc.collect()
answered(a, h, 1)
assert a.stop() == 0 and a.ReqCV_ISSTOCKINIT(2) == -902
''',
    "refused start of another client keeps the running one": r'''
h = Answers(); a = tarnel.Client(h)
start(a)
b = tarnel.Client(Answers())
assert b.start("", PORTS[0], PORTS[1], "x") == -1          # an empty address
del b; gc.collect()
answered(a, h, 1)
assert tarnel.Client(None).stop() == 0                     # a client that never ran stops nothing
answered(a, h, 2)
assert a.stop() == 0
''',
    "start from a callback of the same client is refused and changes nothing": r'''
codes = []
h = Answers(lambda p: codes.append(a.start("127.0.0.1", PORTS[0], PORTS[1], "again")) if p == 1 else None)
a = tarnel.Client(h)
start(a)
answered(a, h, 1)
gc.collect()
answered(a, h, 2)
assert codes == [-1], codes
assert a.stop() == 0
''',
    "start from a callback of another client is refused and changes nothing": r'''
codes = []
b = tarnel.Client(Answers())
h = Answers(lambda p: codes.append(b.start("127.0.0.1", PORTS[0], PORTS[1], "other")) if p == 1 else None)
a = tarnel.Client(h)
start(a)
answered(a, h, 1)
gc.collect()
answered(a, h, 2)
assert codes == [-1], codes
assert b.stop() == 0
answered(a, h, 3)
assert a.stop() == 0
''',
    "a start of another client replaces the running one": r'''
ha, hb = Answers(), Answers()
a, b = tarnel.Client(ha), tarnel.Client(hb)
start(a)
answered(a, ha, 1)
start(b)
gc.collect()
answered(b, hb, 2)
assert a.stop() == 0                                       # a no longer runs: b goes on
answered(b, hb, 3)
assert ha.seen == [1]
assert b.stop() == 0
''',
    "concurrent stops from many threads": r'''
h = Answers(); a = tarnel.Client(h)
start(a)
answered(a, h, 1)
go = threading.Barrier(9)
codes = []
def stopper():
    go.wait()
    codes.append(a.stop())
threads = [threading.Thread(target=stopper) for _ in range(8)]
for t in threads: t.start()
go.wait(); codes.append(a.stop())
for t in threads: t.join()
assert codes == [0] * 9, codes
assert a.ReqCV_ISSTOCKINIT(2) == -902
''',
    "stop from a callback": r'''
codes = []
h = Answers(lambda p: codes.append(a.stop()) if p == 1 else None)
a = tarnel.Client(h)
start(a)
answered(a, h, 1)
assert codes == [0]
assert a.ReqCV_ISSTOCKINIT(2) == -902 and a.stop() == 0
gc.collect()
start(a)                                                   # and it starts again afterwards
answered(a, h, 3)
assert a.stop() == 0
''',
    "stop from a callback while the main thread is in stop": r'''
tarnel_lock = tarnel._client._lock
entered = threading.Event()
codes = []
def inside(p):
    if p == 1:
        entered.set()
        until(tarnel_lock.locked, "the main thread never entered stop")
        codes.append(a.stop())
h = Answers(inside)
a = tarnel.Client(h)
start(a)
assert a.ReqCV_ISSTOCKINIT(1) == 0
assert entered.wait(20)
assert a.stop() == 0
assert codes == [0]
''',
    "stop from another thread while a callback runs": r'''
entered, release = threading.Event(), threading.Event()
h = Answers(lambda p: (entered.set(), release.wait(20)) if p == 1 else None)
a = tarnel.Client(h)
start(a)
assert a.ReqCV_ISSTOCKINIT(1) == 0
assert entered.wait(20)
codes = []
stopper = threading.Thread(target=lambda: codes.append(a.stop()))
stopper.start()
until(tarnel._client._lock.locked, "the stopping thread never entered stop")
release.set()
stopper.join(30)
assert not stopper.is_alive() and codes == [0]
''',
    "many start and stop cycles with garbage collection": r'''
for i in range(15):
    h = Answers(); a = tarnel.Client(h)
    start(a)
    answered(a, h, i)
    assert a.stop() == 0
    del a, h; gc.collect()
''',
    "callbacks are released once the library can no longer call them": r'''
import weakref
h = Answers(); a = tarnel.Client(h)
start(a)
answered(a, h, 1)
assert a.stop() == 0
ref = weakref.ref(h); del h, a; gc.collect()
assert ref() is None                                        # stopped from a caller's thread: at once
h = Answers(lambda p: b.stop() if p == 1 else None); b = tarnel.Client(h)
start(b)
answered(b, h, 1)
ref = weakref.ref(h); del h, b; gc.collect()
assert ref() is not None                                    # stopped from its callback: kept ...
c = tarnel.Client(Answers())
start(c)
gc.collect()
assert ref() is None                                        # ... until the next start has waited for it
assert c.stop() == 0
''',
    "interpreter exit while running": r'''
h = Answers(); a = tarnel.Client(h)
start(a)
answered(a, h, 1)
a.ReqCV_ISSTOCKINIT(2)                                      # an answer may be under way at exit
''',
}

_users = itertools.count(1)


@pytest.mark.parametrize("name", list(CASES))
def test_lifecycle_case_in_a_child_process(name, counterpart, tmp_path):
    script = PREAMBLE + CASES[name] + "\nprint('done', flush=True)\n"
    result = subprocess.run(
        [sys.executable, "-c", script, str(counterpart.request_port), str(counterpart.publish_port),
         "life%d" % next(_users)], cwd=tmp_path, env=dict(os.environ, TARNEL_LIBRARY=LIBRARY),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    ours = [line for line in result.stdout.splitlines() if line == b"done"]
    assert (result.returncode, ours) == (0, [b"done"]), result.stderr.decode("utf-8", "replace")[-3000:]
    assert result.stderr == b""
