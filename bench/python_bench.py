#!/usr/bin/env python3
"""A request from Python and a callback into Python, each beside the same thing from C, in one run.

    python_bench.py --reference PROGRAM --counterpart PROGRAM [--library PATH] [--rounds N] [--quick]

PROGRAM for --reference is python_bench_ref (built from bench/python_bench_ref.c). The counterpart
runs on 127.0.0.1 free ports. Each round runs the C reference (its own process) and then the same
steps through the tarnel package in this process; each figure is the median of the rounds.

- request: ReqCV_S13_AddTWAPOrder called back to back with a prepared order record (from Python: a
  tarnel.record and a str tag, converted on every call), time per call.
- callback: the counterpart publishes an S13 TWAP order state push (a 29-member record) for every
  ReqCV_LogoutStock. The receive thread is held in the first push's callback until all pushes are
  queued, then released: time per push up to the end of the callback, which reads one member of
  the record (from Python: the handler method with the record as a tarnel record).

The library's own lines on standard output go to /dev/null; the table goes to the terminal. The run
log is written to ./log of the current folder.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PUSH = ("on 10000014 99100001 1 B-1:#:B:#:600000:#:1:#:1:#:10.500000:#:1:#:09:30:00:#:15:00:00:#:10000:#:100:#:"
        "2500:#:0:#:0:#:R:#:1:#:1:#:1:#:10.100000:#:10.900000:#:0.500000:#:60:#:acct:#:sub:#:trader:#:group:#:"
        "B-1:#:1:#:running\n")


def free_ports(n):
    socks = [socket.socket() for _ in range(n)]
    for s in socks:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    return ports


class Handler:
    def __init__(self):
        self.connected = threading.Event()
        self.held = threading.Event()
        self.gate = threading.Event()
        self.pushes = 0
        self.last = 0.0
        self.sink = 0

    def OnRtnConnected(self):
        self.connected.set()

    def OnRtnS13_TWAPOrder(self, order):
        self.sink += order.int_3
        self.pushes += 1
        if self.pushes == 1:
            self.held.set()
            self.gate.wait()
        self.last = time.perf_counter()


def python_round(tarnel, library, ports, user, requests, pushes):
    handler = Handler()
    client = tarnel.Client(handler, library=library)
    assert client.start("127.0.0.1", ports[0], ports[1], user) == 0
    handler.connected.wait(10)
    time.sleep(0.2)  # the registration goes first
    order = tarnel.record("S13TwapOrderRecord", text_1="B-1", flag_1="B", text_2="600000", real_1=10.5, int_1=10000,
                          text_10="bench")
    send = client.ReqCV_S13_AddTWAPOrder
    refused = 0
    t0 = time.perf_counter()
    for _ in range(requests):
        refused += send("bench", order, 1) != 0
    t1 = time.perf_counter()
    time.sleep(0.3)

    client.ReqCV_LogoutStock("bench", 1)
    handler.held.wait(1)
    for i in range(pushes):
        refused += client.ReqCV_LogoutStock("bench", 1) != 0
        if i % 100 == 99:
            time.sleep(0.01)  # paced: the counterpart answers one request at a time
    time.sleep(0.5)
    t2 = time.perf_counter()
    handler.gate.set()
    deadline = time.monotonic() + 5
    while handler.pushes < pushes + 1 and time.monotonic() < deadline:
        time.sleep(0.001)
    seen = handler.pushes - 1
    client.stop()
    return {"request": (t1 - t0) * 1e6 / requests, "callback": (handler.last - t2) * 1e6 / max(seen, 1),
            "refused": refused, "missing": pushes - seen}


def c_round(reference, ports, user, requests, pushes):
    result = subprocess.run([reference, "127.0.0.1", str(ports[0]), str(ports[1]), user, str(requests), str(pushes)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60, check=True)
    values = dict(line.split() for line in result.stderr.splitlines() if line.strip())
    return {"request": float(values["request"]), "callback": float(values["callback"]),
            "refused": int(values["refused"]), "missing": int(values["missing"])}


def main():
    parser = argparse.ArgumentParser(description="Python next to C: requests and callbacks")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--counterpart", required=True)
    parser.add_argument("--library")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    # Fewer requests than the send queue holds (1000 frames): a full queue would answer -101 at once.
    requests, pushes, rounds = (200, 200, 3) if args.quick else (900, 2000, args.rounds)

    # The library writes a line per message on standard output: keep the table apart from them.
    table = os.fdopen(os.dup(1), "w")
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    sys.stdout = table

    import tarnel
    library = args.library or os.environ.get("TARNEL_LIBRARY")
    ports = free_ports(2)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "pushes.txt"), "w") as f:
            f.write(PUSH)
        server = subprocess.Popen([args.counterpart, "--address", "127.0.0.1", "--request-port", str(ports[0]),
                                   "--publish-port", str(ports[1]), "--pushes", os.path.join(folder, "pushes.txt")],
                                  cwd=folder, stdout=subprocess.DEVNULL)
        try:
            time.sleep(0.3)
            c, py = [], []
            for i in range(rounds):
                c.append(c_round(args.reference, ports, "bench-c%d" % i, requests, pushes))
                py.append(python_round(tarnel, library, ports, "bench-py%d" % i, requests, pushes))
        finally:
            server.terminate()
            server.wait(10)

    def median(results, key):
        return statistics.median(r[key] for r in results)

    rows = [("C: ReqCV_S13_AddTWAPOrder, per call", median(c, "request"), median(c, "request")),
            ("python: ReqCV_S13_AddTWAPOrder, per call", median(py, "request"), median(c, "request")),
            ("C: push with one record up to the callback, per frame", median(c, "callback"), median(c, "callback")),
            ("python: push with one record up to the callback, per frame", median(py, "callback"),
             median(c, "callback"))]
    print("%d requests and %d pushes per round, median of %d rounds, library stdout to /dev/null" %
          (requests, pushes, rounds))
    print()
    print("| %-60s | %10s | %-4s | %7s |" % ("measure", "value", "unit", "ratio"))
    print("|%s|%s|%s|%s|" % ("-" * 62, "-" * 12, "-" * 6, "-" * 9))
    for name, value, base in rows:
        print("| %-60s | %10.3f | %-4s | %6.2fx |" % (name, value, "us", value / base))
    problems = sum(r["refused"] + r["missing"] for r in c + py)
    if problems:
        print("(requests refused or pushes missing: C %s, python %s)" % (
            [(r["refused"], r["missing"]) for r in c], [(r["refused"], r["missing"]) for r in py]))
    print()
    print("ratio python request/C request: %.2f" % (median(py, "request") / median(c, "request")))
    print("ratio python callback/C callback: %.2f" % (median(py, "callback") / median(c, "callback")))
    table.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
