#!/usr/bin/env python3
"""An order's life as a front end sees it: adds one TWAP order, runs it and prints every state push
until the server ends it. Against tarnel-counterpart --lifecycle examples/lifecycle.txt the pushes
show the status (flag_5) and the volume done (int_3) growing to the volume asked (int_1).

    lifecycle.py <server address> <request port> <publish port> [user]
"""
import sys
import threading

import tarnel


class FrontEnd:
    def __init__(self):
        self.connected = threading.Event()
        self.ended = threading.Event()

    def OnRtnConnected(self):
        self.connected.set()

    def OnRspS13_AddTWAPOrder(self, answer, ok, platform, error):
        say("[lifecycle] order add %s" % ("accepted" if ok else "refused: " + error))

    def OnRspS13_RunTWAPOrder(self, answer, ok, platform, error):
        say("[lifecycle] order run %s" % ("accepted" if ok else "refused: " + error))

    def OnRtnS13_TWAPOrder(self, order):
        status = order.flag_5.decode() if isinstance(order.flag_5, bytes) else order.flag_5
        say("[lifecycle] order %s pushed: status %s, %d of %d done" % (order.text_1, status or "-", order.int_3,
                                                                     order.int_1))
        if status == "E":
            self.ended.set()


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main(argv):
    if len(argv) < 4:
        print("usage: %s <server address> <request port> <publish port> [user]" % argv[0], file=sys.stderr)
        return 2
    server, request_port, publish_port = argv[1], int(argv[2]), int(argv[3])
    user = argv[4] if len(argv) > 4 else "demo-life"
    front = FrontEnd()
    with tarnel.Client(front) as client:
        if client.start(server, request_port, publish_port, user, mode="W") != 0 or not front.connected.wait(10):
            print("no connection to %s:%d/%d" % (server, request_port, publish_port), file=sys.stderr)
            return 1
        order = tarnel.record("S13TwapOrderRecord", text_1="ORD-LIFE", flag_1="B", text_2="600000", real_1=10.5,
                              text_3="09:30:00", text_4="15:00:00", int_1=10000, int_2=100, text_10="lifecycle")
        client.ReqCV_S13_AddTWAPOrder("life", order, 1)
        client.ReqCV_S13_RunTWAPOrder("life", "ORD-LIFE", 1)
        if not front.ended.wait(30):
            print("the order never ended (is the counterpart running with --lifecycle?)", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
