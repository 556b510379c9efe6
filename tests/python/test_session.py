"""The package against tarnel-counterpart on 127.0.0.1."""
import asyncio
import os
import subprocess
import sys

import pytest

import tarnel
from conftest import LIBRARY, ROOT, Recorder

ORDER = dict(text_1="k1", flag_1="B", text_2="600000", flag_2="1", flag_3="2", real_1=10.5, flag_4="3",
             text_3="09:30:00", text_4="15:00:00", int_1=10000, int_2=100, int_3=777, flag_5="Z", flag_6="4",
             flag_7="5", flag_8="6", real_2=10.1, real_3=-10.9, real_4=0.5, int_6=60, text_5="acct",
             text_6="sub", text_7="trader", text_8="group", text_9="k1", int_10=1, text_10="测试")


class OrderHandler(Recorder):
    def OnRspS13_AddTWAPOrder(self, answer, ok, platform, error):
        self.record("add", answer, ok, platform, error)

    def OnRspS13_QryTWAPOrder(self, row, ok, platform, error, last):
        self.record("query", row, ok, platform, error, last)

    def OnRtnS13_TWAPOrder(self, order):
        self.record("push", order)


def test_the_example_front_end_runs_its_session(counterpart, tmp_path):
    from conftest import Counterpart
    server = Counterpart(tmp_path, pushes=open(os.path.join(ROOT, "examples", "demo-pushes.txt"), "rb").read(),
                         options=["--stateful"])
    try:
        result = subprocess.run(
            [sys.executable, os.path.join(ROOT, "examples", "frontend.py"), "127.0.0.1", str(server.request_port),
             str(server.publish_port), "demo"], cwd=tmp_path, env=dict(os.environ, TARNEL_LIBRARY=LIBRARY),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    finally:
        server.stop()
    ours = [line for line in result.stdout.decode("utf-8", "replace").splitlines() if line.startswith("[front end]")]
    assert result.returncode == 0, result.stderr
    assert result.stderr == b""
    for line in ["[front end] registration accepted: info2", "[front end] data load (10000002): done",
                 "[front end] strategy-system log-in accepted: welcome", "[front end] platform 1: request id 1000",
                 "[front end] basket demo-basket: 600000 SH 100", "[front end] basket demo-basket: 000001 SZ 200 (last)",
                 "[front end] TWAP order ORD-1 on 600000",
                 "[front end] TWAP order ORD-1 pushed: demo order, 0 of 10000 done"]:
        assert line in ours


def test_a_record_of_every_member_kind_and_gbk_texts_out_and_back(started, counterpart):
    handler = OrderHandler()
    client = started(handler)
    since = counterpart.mark()
    assert client.ReqCV_S13_AddTWAPOrder("标签", order=ORDER, platform=7) == 0  # by position and by name
    # Server-only members (int_3, flag_5) never travel; the GBK bytes of 标签 (B1EA C7A9) and 测试 (B2E2 CAD4).
    line = counterpart.wait_for(lambda l: b":#:19100020:#:" in l, since)
    assert line == b"<- " + client.user.encode() + (
                    b":#:7:#:1:#:1:#:1:#:19100020:#:0.0.0.0:#:\xb1\xea\xc7\xa9:#:k1:#:B:#:600000:#:1:#:2:#:"
                    b"10.500000:#:3:#:09:30:00:#:15:00:00:#:10000:#:100:#:4:#:5:#:6:#:10.100000:#:-10.900000:#:"
                    b"0.500000:#:60:#:acct:#:sub:#:trader:#:group:#:k1:#:1:#:\xb2\xe2\xca\xd4")
    assert handler.wait("add") == ("ok", True, 7, "")

    # Back: the library's own GBK text and a pushed record with every member kind.
    assert client.ReqCV_S13_QryTWAPOrder("q", 8) == 0
    assert handler.wait("query") == (None, True, 8, "查询条件单为空", True)
    assert client.ReqCV_LogoutStock("x", 1) == 0
    (order,) = handler.wait("push")
    assert order.to_dict() == dict(
        text_1="k1", flag_1="B", text_2="600000", flag_2="1", flag_3="2", real_1=10.5, flag_4="3",
        text_3="09:30:00", text_4="15:00:00", int_1=10000, int_2=100, int_3=2500, int_4=7, int_5=-8, flag_5="R",
        flag_6="4", flag_7="5", flag_8="6", real_2=10.1, real_3=-10.9, real_4=0.5, int_6=60, text_5="acct",
        text_6="sub", text_7="trader", text_8="group", text_9="k1", int_10=1, text_10="运行中")
    with pytest.raises(AttributeError):
        order.text_1 = "changed"


ROW = {"row_key_a": "600000", "row_key_b": "SH", "row_value": 100}


# Every misuse is refused before the library is called: the export, the argument (and member) and
# what is wrong with the value are named.
@pytest.mark.parametrize("call, error, words", [
    # types and arity
    (lambda c: c.ReqCV_ISSTOCKINIT("7"), TypeError, "ReqCV_ISSTOCKINIT argument platform: expected int"),
    (lambda c: c.ReqCV_ISSTOCKINIT(), TypeError, "takes 1"),
    (lambda c: c.ReqCV_ISSTOCKINIT(7, platform=7), TypeError, "ReqCV_ISSTOCKINIT: multiple values"),
    (lambda c: c.ReqCV_ISSTOCKINIT(platfrom=7), TypeError, "ReqCV_ISSTOCKINIT: "),
    (lambda c: c.ReqCV_S13_QryTWAPOrder(7, 7), TypeError, "ReqCV_S13_QryTWAPOrder argument tag: expected str"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, price=1), 7), TypeError, "argument order: .*'price'"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", tarnel.record("S17TwapOrderRecord"), 7), TypeError,
     "argument order: expected S13TwapOrderRecord, got S17TwapOrderRecord"),
    # a list where one record is expected
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", [ORDER, ORDER], 7), TypeError,
     "ReqCV_S13_AddTWAPOrder argument order: expected one S13TwapOrderRecord, got a list of 2"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", [ORDER], 7), TypeError, "got a list of 1"),
    # row arrays: the count may not exceed the rows given
    (lambda c: c.ReqCV_G_AddSpotBasket("b", [ROW], 3, 7), ValueError, "ReqCV_G_AddSpotBasket: count 3 exceeds the 1"),
    (lambda c: c.ReqCV_G_AddSpotBasket("b", [ROW], 3000000, 7), ValueError, "count 3000000 exceeds the 1"),
    (lambda c: c.ReqCV_G_AddSpotBasket("b", [], 1, 7), ValueError, "count 1 exceeds the 0"),
    (lambda c: c.ReqCV_G_AddSpotBasket("b", ROW, 2, 7), ValueError, "count 2 exceeds the 1"),
    (lambda c: c.ReqCV_G_AddSpotBasket("b", None, 1, 7), ValueError, "count 1 exceeds the 0"),
    (lambda c: c.ReqCV_S01_AddFeeParam([{}], 2, 7), ValueError, "ReqCV_S01_AddFeeParam: count 2 exceeds the 1"),
    (lambda c: c.ReqCV_StockSubMarket(items=[], count=1, platform=7), ValueError, "ReqCV_StockSubMarket: count 1"),
    (lambda c: c.ReqCV_G_AddSpotBasket("b", [ROW, {"row_value": "x"}], 2, 7), TypeError,
     r"argument rows\[1\]: SpotBasketRow.row_value: expected int"),
    # texts: no GBK form, an embedded NUL
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t\U0001f600", ORDER, 7), UnicodeEncodeError,
     "gbk.*ReqCV_S13_AddTWAPOrder argument tag"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, text_10="\U0001f600"), 7), UnicodeEncodeError,
     "gbk.*ReqCV_S13_AddTWAPOrder argument order.*text_10"),
    (lambda c: c.ReqCV_S13_QryTWAPOrder("ab\0cd", 7), ValueError, "ReqCV_S13_QryTWAPOrder argument tag: .*NUL"),
    (lambda c: c.ReqCV_S13_QryTWAPOrder(b"ab\0cd", 7), ValueError, "argument tag: .*NUL"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, text_5="a\0b"), 7), ValueError,
     "argument order: S13TwapOrderRecord.text_5: .*NUL"),
    # reals: NaN and infinities
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, real_1=float("nan")), 7), ValueError,
     "ReqCV_S13_AddTWAPOrder argument order: S13TwapOrderRecord.real_1: nan is not a finite number"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, real_2=float("-inf")), 7), ValueError,
     "real_2: -inf is not a finite"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, real_3=10 ** 400), 7), OverflowError, "real_3"),
    # flags: one GBK byte
    (lambda c: c.ReqCV_LoginStock("t", {"flag_1": "12"}, "", "1", 7), ValueError, "flag_1"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, flag_1="\u00e9"), 7), ValueError,
     "argument order: S13TwapOrderRecord.flag_1: 'é' is 2 bytes in GBK"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, flag_1="买"), 7), ValueError, "flag_1: '买' is 2 bytes"),
    # integers beyond 32 bits
    (lambda c: c.ReqCV_ISSTOCKINIT(2 ** 31), OverflowError, "ReqCV_ISSTOCKINIT argument platform: 2147483648"),
    (lambda c: c.ReqCV_S13_AddTWAPOrder("t", dict(ORDER, int_1=-2 ** 31 - 1), 7), OverflowError,
     "argument order: S13TwapOrderRecord.int_1"),
])
def test_bad_arguments_raise_before_anything_is_sent(started, counterpart, call, error, words):
    client = started(None)
    since = counterpart.mark()
    with pytest.raises(error, match=words):
        call(client)
    assert client.ReqCV_ISSTOCKINIT(4242) == 0
    counterpart.wait_for(lambda l: l.startswith(b"<- %s:#:4242:" % client.user.encode()), since)
    sent = [l.split(b":#:")[5] for l in counterpart.received(since)]
    assert [f for f in sent if f != b"88888888"] == [b"10000021"]  # the keep-alive may come between


def test_none_is_a_null_pointer_the_library_refuses(started):
    client = started(None)
    assert client.ReqCV_S13_AddTWAPOrder("t", None, 7) == -1


class Raising(Recorder):
    def OnRspISSTOCKINIT(self, ok, platform, error):
        raise RuntimeError("handler fault %d" % platform)

    def OnRspISFUTUREINIT(self, ok, platform, error):
        self.record("future", ok, platform, error)


@pytest.mark.parametrize("hooked", [False, True])
def test_a_handler_that_raises_is_reported_and_the_next_message_delivered(started, capfd, hooked):
    reported = []
    handler = Raising()
    client = started(handler, on_error=(lambda name, e: reported.append((name, str(e)))) if hooked else None)
    assert client.ReqCV_ISSTOCKINIT(5) == 0
    assert client.ReqCV_ISFUTUREINIT(6) == 0
    assert handler.wait("future") == (True, 6, "")
    stderr = capfd.readouterr().err
    if hooked:
        assert reported == [("OnRspISSTOCKINIT", "handler fault 5")]
        assert "handler fault" not in stderr
    else:
        assert "OnRspISSTOCKINIT" in stderr and "RuntimeError: handler fault 5" in stderr


def test_stop_twice_and_requests_after_stop(started):
    client = started(Recorder())
    assert client.stop() == 0
    assert client.stop() == 0
    assert client.ReqCV_ISSTOCKINIT(1) == -902


def test_a_handler_without_slot_methods_runs_with_a_null_table(started, counterpart):
    with started(object()) as client:
        since = counterpart.mark()
        assert client.ReqCV_S13_QryTWAPOrder("q", 3) == 0
        assert client.ReqCV_LogoutStock("x", 3) == 0  # its push finds a null slot
        counterpart.wait_for(lambda l: b":#:99100001:#:" in l, since)
        assert client.ReqCV_ISSTOCKINIT(3) == 0


def test_the_asyncio_client_awaits_the_registration_answer(library, counterpart):
    async def session():
        loop = asyncio.get_running_loop()
        answer = loop.create_future()

        class Handler:
            async def OnRspSystemInfo(self, info, ok, error):
                assert asyncio.get_running_loop() is loop
                answer.set_result((info.text_1, ok, error))

        async with tarnel.AsyncClient(Handler(), library=library) as client:
            events = client.events()  # events are kept only for an iterator made before they come
            assert client.start("127.0.0.1", counterpart.request_port, counterpart.publish_port, "aio") == 0
            assert await asyncio.wait_for(answer, 10) == ("info2", True, "")
            first = await asyncio.wait_for(events.__anext__(), 5)
            assert first.name == "OnRspSystemInfo" and first.args[1] is True

    asyncio.run(session())


def test_a_record_passed_by_value_arrives_as_a_record(started):
    class Handler(Recorder):
        def OnRspS05_UptTWAPOrderVolumeDetail(self, ok, platform, record, error):
            self.record("volume", ok, platform, record, error)

    handler = Handler()
    client = started(handler)
    assert client.ReqCV_S05_UptTWAPOrderVolumeDetail({"text_1": "v1", "int_1": 3}, 9) == 0
    ok, platform, record, error = handler.wait("volume")
    assert (ok, platform, error, record.type_name) == (True, 9, "", "VolumeRecord")
    assert set(record.to_dict()) >= {"text_1", "int_1", "text_2"}


def test_a_client_left_running_is_stopped_at_interpreter_exit(counterpart, tmp_path):
    # atexit runs its functions last-registered first: this check runs after the package's own. The
    # markers go to standard error, which carries none of the library's lines.
    script = (
        "import atexit, os\n"
        "atexit.register(lambda: os.write(2, b'after exit: %%d\\n' %% client.ReqCV_ISSTOCKINIT(1)))\n"
        "import tarnel\n"
        "client = tarnel.Client(None)\n"
        "os.write(2, b'start: %%d\\n' %% client.start('127.0.0.1', %d, %d, 'left'))\n" % (
            counterpart.request_port, counterpart.publish_port))
    result = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=dict(os.environ, TARNEL_LIBRARY=LIBRARY),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
    assert (result.returncode, result.stderr) == (0, b"start: 0\nafter exit: -902\n")
