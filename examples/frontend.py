#!/usr/bin/env python3
"""A minimal trading front end in Python, the same session as frontend.c: it connects to a strategy
server, waits for the registration answer, loads data, logs in, asks the initialisation state,
keeps a basket (add, query, delete), runs one algorithmic order (add, query, run, stop) and receives
its state push, then stops cleanly.

    frontend.py <server address> <request port> <publish port> [user]

The library is found by the tarnel package (library= argument, TARNEL_LIBRARY, next to the package,
the system's loader).
"""
import sys
import threading

import tarnel


class FrontEnd(tarnel.Handler):
    """The callbacks: one method per slot this front end wants; every other slot stays null.
    tarnel.Handler lists every slot with its parameters (help(tarnel.Handler)); a method whose name
    is no slot is reported with a warning when the client is built."""

    def __init__(self):
        self.answers = 0
        self._changed = threading.Condition()

    def _answered(self):
        with self._changed:
            self.answers += 1
            self._changed.notify_all()

    def wait_for(self, target, seconds):
        with self._changed:
            return self._changed.wait_for(lambda: self.answers >= target, seconds)

    def OnRtnConnected(self):
        say("[front end] connected to both server ports")

    def OnRtnDisconnected(self):
        say("[front end] connection lost")

    def OnRspSystemInfo(self, info, ok, error):
        say("[front end] registration %s: %s" % ("accepted" if ok else "refused", info.text_1 if ok else error))
        self._answered()

    def OnRspLOADDATA(self, func_id, ok, error):
        say("[front end] data load (%d): %s" % (func_id, "done" if ok else "failed: " + error))
        self._answered()

    def _ack(self, ok, platform, error):
        say("[front end] platform %d: %s" % (platform, "ok" if ok else "refused: " + error))
        self._answered()

    OnRspLoginStock = OnRspLoginFuture = OnRspLoginMargin = _ack
    OnRspISSTOCKINIT = OnRspISFUTUREINIT = OnRspISMARGININIT = _ack

    def OnRspGetRequestID(self, ok, platform, request_id):
        say("[front end] platform %d: request id %s" % (platform, request_id if ok else "(refused)"))
        self._answered()

    def OnRspLogSysLogin(self, info, ok, error):
        say("[front end] strategy-system log-in %s: %s" % ("accepted" if ok else "refused",
                                                              info.text_2 if ok else error))
        self._answered()

    def _text_ack(self, answer, ok, platform, error):
        say("[front end] platform %d: %s" % (platform, "accepted " + answer if ok else "refused: " + error))
        self._answered()

    OnRspG_AddSpotBasket = OnRspG_DelSpotBasket = _text_ack
    OnRspS13_AddTWAPOrder = OnRspS13_RunTWAPOrder = OnRspS13_StopTWAPOrder = _text_ack

    def OnRspG_QrySpotBasket(self, name, row, ok, platform, error, last):
        if row is not None:
            say("[front end] basket %s: %s %s %d%s" % (name, row.row_key_a, row.row_key_b, row.row_value,
                                                          " (last)" if last else ""))
        else:
            say("[front end] basket query %s: %s" % ("answered" if ok else "refused", error))
        self._answered()

    def OnRspS13_QryTWAPOrder(self, row, ok, platform, error, last):
        if row is not None:
            say("[front end] TWAP order %s on %s" % (row.text_1, row.text_2))
        else:
            say("[front end] TWAP order query %s: %s" % ("answered" if ok else "refused", error))
        self._answered()

    def OnRtnS13_TWAPOrder(self, order):
        say("[front end] TWAP order %s pushed: %s, %d of %d done" % (order.text_1, order.text_10, order.int_3,
                                                                       order.int_1))
        self._answered()


def say(line):
    """One line in one write: the library writes its own lines to the same standard output, and a
    line written in pieces (as print does when the output is unbuffered) could be split by one."""
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def check(what, code):
    if code != 0:
        print("%s failed: %d (%s)" % (what, code, tarnel.describe(code)), file=sys.stderr)


def main(argv):
    if len(argv) < 4:
        print("usage: %s <server address> <request port> <publish port> [user]" % argv[0], file=sys.stderr)
        return 2
    server, request_port, publish_port = argv[1], int(argv[2]), int(argv[3])
    user = argv[4] if len(argv) > 4 else "demo"
    platform = 1
    front = FrontEnd()

    with tarnel.Client(front) as client:
        code = client.start(server, request_port, publish_port, user, mode="W")
        if code != 0:
            print("ReqCV_Init failed: %d (%s)" % (code, tarnel.describe(code, "ReqCV_Init")), file=sys.stderr)
            return 1
        # Requests go out only once both links are up (-903 before): wait for that, then for the
        # registration answer the library's first connection brings.
        if not client.wait_connected(10) or not front.wait_for(1, 5):
            print("no connection to %s:%d/%d" % (server, request_port, publish_port), file=sys.stderr)
            return 1

        expected = front.answers
        stock = {"text_1": "100200300", "flag_1": "1", "text_2": "demo-password", "text_3": "demo"}
        requests = [
            ("data load", client.ReqCV_LOADDATA(platform)),
            ("system log-in", client.ReqCV_LogSysLogin({"flag_1": "A", "text_1": user, "text_2": "demo-password"},
                                                       platform)),
            ("stock log-in", client.ReqCV_LoginStock("stock", stock, "", "1", platform)),
            ("future log-in", client.ReqCV_LoginFuture(
                "future", {"text_1": "F-100", "text_2": "broker", "text_3": "demo-password", "text_4": "front",
                           "text_5": "demo"}, {"text_1": "app", "text_2": "auth"}, "", "1", platform)),
            ("margin log-in", client.ReqCV_LoginMargin("margin", stock, "", "1", platform)),
            ("stock init", client.ReqCV_ISSTOCKINIT(platform)),
            ("future init", client.ReqCV_ISFUTUREINIT(platform)),
            ("margin init", client.ReqCV_ISMARGININIT(platform)),
            ("request id", client.ReqCV_GetRequestID(platform)),
        ]
        for what, code in requests:
            check(what, code)
        expected += len(requests)
        if not front.wait_for(expected, 5):
            print("some answers did not arrive", file=sys.stderr)

        # A basket of two rows: one message (and one answer) per row.
        rows = [tarnel.SpotBasketRow(row_key_a="600000", row_key_b="SH", row_value=100),
                tarnel.SpotBasketRow(row_key_a="000001", row_key_b="SZ", row_value=200)]
        check("basket add", client.ReqCV_G_AddSpotBasket("demo-basket", rows, len(rows), platform))
        check("basket query", client.ReqCV_G_QrySpotBasket("demo-basket", platform))
        check("basket delete", client.ReqCV_G_DelSpotBasket("demo-basket", rows, len(rows), platform))
        expected += 6  # two adds, the query's two rows, two deletes
        if not front.wait_for(expected, 5):
            print("some basket answers did not arrive", file=sys.stderr)

        # One TWAP order: add, query, run (the server pushes its state), stop.
        order = tarnel.S13TwapOrderRecord(
            text_1="ORD-1", flag_1="B", text_2="600000", flag_2="1", flag_3="1", real_1=10.5,
            flag_4="1", text_3="09:30:00", text_4="15:00:00", int_1=10000, int_2=100, flag_6="1", flag_7="1",
            flag_8="1", real_2=10.1, real_3=10.9, real_4=0.5, int_6=60, text_5="acct", text_6="sub",
            text_7="trader", text_8="group", text_9="ORD-1", int_10=1, text_10="demo order")
        check("order add", client.ReqCV_S13_AddTWAPOrder(tag="twap", order=order, platform=platform))
        check("order query", client.ReqCV_S13_QryTWAPOrder("twap", platform))
        check("order run", client.ReqCV_S13_RunTWAPOrder("twap", "ORD-1", platform))
        expected += 4  # three answers and the push
        if not front.wait_for(expected, 5):
            print("the order push did not arrive", file=sys.stderr)
        check("order stop", client.ReqCV_S13_StopTWAPOrder("twap", "ORD-1", platform))
        expected += 2  # the answer and the state push
        if not front.wait_for(expected, 5):
            print("the stop was not answered", file=sys.stderr)

    say("[front end] stopped after %d answers" % front.answers)
    return 0 if front.answers >= expected else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
