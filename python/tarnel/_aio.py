"""Callbacks delivered to an asyncio event loop."""
import asyncio
import collections
import weakref
from collections import namedtuple

from . import _native
from ._client import Client

Event = namedtuple("Event", "name args")
Event.__doc__ = "One callback: the slot's name and its arguments as Python values."

MAX_EVENTS = 100000


class _Events:
    """One consumer of AsyncClient.events(): receives every callback from its creation until it is
    closed (aclose(), close(), or dropped). Holds at most `limit` events not yet read; when full, the
    oldest is dropped and the client's dropped_events counts it."""

    def __init__(self, client, limit):
        self._client = client
        self._items = collections.deque()
        self._limit = limit
        self._waiter = None
        self._closed = False
        client._streams.add(self)

    def _put(self, event):
        if len(self._items) >= self._limit:
            self._items.popleft()
            self._client.dropped_events += 1
        self._items.append(event)
        waiter = self._waiter
        if waiter is not None and not waiter.done():
            waiter.set_result(None)

    def __aiter__(self):
        return self

    async def __anext__(self):
        while not self._items:
            if self._closed:
                raise StopAsyncIteration
            self._waiter = asyncio.get_running_loop().create_future()
            try:
                await self._waiter
            finally:
                self._waiter = None
        return self._items.popleft()

    def close(self):
        """Stops receiving; what was received is still read, then the iteration ends."""
        self._closed = True
        self._client._streams.discard(self)
        waiter = self._waiter
        if waiter is not None and not waiter.done():
            waiter.set_result(None)

    async def aclose(self):
        self.close()

    def __len__(self):
        return len(self._items)


class AsyncClient(Client):
    """A Client whose callbacks run on an asyncio event loop, in arrival order.

    The library's threads convert each callback's arguments (records are copied there, while their
    pointers are valid) and hand the call to the loop with call_soon_threadsafe. A handler method
    may be a coroutine function; its coroutine is started as a task. events() returns an async
    iterator of every callback from then on, as Event(name, args); without a handler every slot is
    installed, so it sees them all. Nothing is queued for events() unless an iterator made by it is
    open; each holds at most max_events unread events and drops the oldest beyond that (counted in
    dropped_events).

    The loop is the one running when start() is called, or the loop= argument.
    """

    def __init__(self, handler=None, library=None, on_error=None, loop=None, max_events=MAX_EVENTS):
        if max_events < 1:
            raise ValueError("max_events must be at least 1, got %r" % (max_events,))
        self._loop = loop
        self._streams = weakref.WeakSet()
        self._max_events = max_events
        self.dropped_events = 0
        super().__init__(handler, library, on_error)

    def _slot_methods(self):
        if self._handler is not None:
            yield from super()._slot_methods()
            return
        for name, ctype in _native.slot_fields():
            yield name, ctype, None

    def _deliver(self, name, method):
        streams = self._streams

        def run(args):
            try:
                if method is not None:
                    result = method(*args)
                    if asyncio.iscoroutine(result):
                        self._loop.create_task(self._await(name, result))
                if streams:
                    event = Event(name, args)
                    for stream in list(streams):
                        stream._put(event)
            except BaseException as e:  # noqa: B902 - reported like any handler error
                self._report(name, e)

        def hand_over(*args):
            if method is None and not streams:
                return  # nobody would receive it
            try:
                self._loop.call_soon_threadsafe(run, args)
            except RuntimeError:
                pass  # the loop is closed: nobody is left to receive it
        return hand_over

    async def _await(self, name, coroutine):
        try:
            await coroutine
        except BaseException as e:  # noqa: B902
            self._report(name, e)

    def start(self, address, request_port, publish_port, user, mode="W"):
        if self._loop is None:
            self._loop = asyncio.get_running_loop()
        return super().start(address, request_port, publish_port, user, mode)

    def events(self):
        """An async iterator of every callback delivered from now on, as Event(name, args), in
        arrival order. It holds at most max_events unread (the oldest dropped beyond, counted in
        dropped_events); close it (aclose(), or `async with contextlib.aclosing(...)`) when done."""
        return _Events(self, self._max_events)

    async def wait_connected(self, timeout):
        """Waits, without blocking the loop, until both links to the server are up: True, or False
        after `timeout` seconds or when the client is not running."""
        return await asyncio.get_running_loop().run_in_executor(None, Client.wait_connected, self, timeout)

    async def __aenter__(self):
        return self

    async def __aexit__(self, *exc):
        # ReqCV_Exit waits for the library's threads: keep the loop free meanwhile.
        await asyncio.get_running_loop().run_in_executor(None, self.stop)
        return False
