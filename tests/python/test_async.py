"""AsyncClient: what events() keeps, and for whom; wait_connected on both clients."""
import asyncio
import contextlib
import itertools
import os
import subprocess
import sys

import tarnel
from conftest import LIBRARY

_users = itertools.count(1)

# 50,000 pushes, each with a record, reach a handler while nothing reads events(): the process may not
# grow by what they would take if they were kept. Requests go out in batches, each sent once the
# pushes of the one before have arrived, so the server's queue never overflows.
MEMORY_CASE = r'''
import asyncio, sys
import tarnel

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

async def main(request_port, publish_port, user):
    loop = asyncio.get_running_loop()
    state = {"n": 0, "want": 0, "arrived": None}

    class Handler(tarnel.Handler):
        def OnRtnS13_TWAPOrder(self, order):
            state["n"] += 1
            if state["n"] == state["want"]:
                state["arrived"].set_result(None)

    client = tarnel.AsyncClient(Handler())
    assert client.start("127.0.0.1", request_port, publish_port, user) == 0
    assert await client.wait_connected(20)

    async def pushes(count):
        state["want"] = state["n"] + count
        state["arrived"] = loop.create_future()
        for _ in range(count):
            assert client.ReqCV_LogoutStock("m", 1) == 0
        await asyncio.wait_for(state["arrived"], 60)

    for _ in range(20):
        await pushes(250)        # warm up: the allocator's pools and the loop's buffers
    before = rss()
    for _ in range(200):
        await pushes(250)
    grown = rss() - before
    client.stop()
    print("grown %d" % grown, flush=True)

asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]))
'''


def test_pushes_to_a_handler_with_no_events_consumer_are_not_kept(counterpart, tmp_path):
    result = subprocess.run([sys.executable, "-c", MEMORY_CASE, str(counterpart.request_port),
                             str(counterpart.publish_port), "mem%d" % next(_users)], cwd=tmp_path,
                            env=dict(os.environ, TARNEL_LIBRARY=LIBRARY), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=300)
    assert result.returncode == 0, result.stderr.decode("utf-8", "replace")[-3000:]
    grown = int([line for line in result.stdout.splitlines() if line.startswith(b"grown ")][0].split()[1])
    # Kept, 50,000 events with a record each take well over 30 MB.
    assert grown < 8 * 2 ** 20, grown


def test_events_holds_only_what_arrives_while_open_and_at_most_max_events(counterpart):
    async def session():
        loop = asyncio.get_running_loop()
        pushed = []
        arrived = {}

        class Handler(tarnel.Handler):
            def OnRtnS13_TWAPOrder(self, order):
                pushed.append(order)
                if len(pushed) in arrived:
                    arrived[len(pushed)].set_result(None)

        async def pushes(count):
            future = arrived[len(pushed) + count] = loop.create_future()
            for _ in range(count):
                assert client.ReqCV_LogoutStock("e", 1) == 0
            await asyncio.wait_for(future, 20)

        client = tarnel.AsyncClient(Handler(), library=LIBRARY, max_events=3)
        async with client:
            assert not await client.wait_connected(0.01)  # not started
            assert client.start("127.0.0.1", counterpart.request_port, counterpart.publish_port,
                                "ev%d" % next(_users)) == 0
            assert await client.wait_connected(20)
            await pushes(2)  # nobody listens: nothing kept
            events = client.events()
            late = client.events()
            await pushes(5)
            late.close()
            await pushes(1)
            # Each iterator keeps its newest three; the older ones are dropped and counted: pushes
            # 2 to 6 reached both (late keeps 4 to 6), push 7 only events (it keeps 5 to 7).
            assert (len(events), len(late), client.dropped_events) == (3, 3, 3 + 2)
            got = [await asyncio.wait_for(events.__anext__(), 5) for _ in range(3)]
            assert [e.name for e in got] == ["OnRtnS13_TWAPOrder"] * 3
            assert [e.args[0] for e in got] == pushed[5:8]
            assert [e.args[0] async for e in late] == pushed[4:7]  # a closed one is read to its end
            await events.aclose()
            with contextlib.suppress(StopAsyncIteration):
                await events.__anext__()
                raise AssertionError("a closed iterator yields nothing more")

    asyncio.run(session())


def test_wait_connected_says_when_requests_can_go_out(counterpart):
    client = tarnel.Client(None, library=LIBRARY)
    assert client.wait_connected(0.01) is False  # not started: at once
    assert client.start("127.0.0.1", counterpart.request_port, counterpart.publish_port,
                        "wc%d" % next(_users)) == 0
    try:
        assert client.wait_connected(20) is True
        assert client.ReqCV_ISSTOCKINIT(1) == 0
    finally:
        client.stop()
    assert client.wait_connected(0.01) is False


def test_without_a_handler_events_sees_every_slot_the_link_slots_too(counterpart):
    async def session():
        async with tarnel.AsyncClient(None, library=LIBRARY) as client:
            events = client.events()
            assert client.start("127.0.0.1", counterpart.request_port, counterpart.publish_port,
                                "all%d" % next(_users)) == 0
            seen = set()
            while not {"OnRtnConnected", "OnRspSystemInfo"} <= seen:
                seen.add((await asyncio.wait_for(events.__anext__(), 20)).name)
            assert await client.wait_connected(20)

    asyncio.run(session())
