"""Callbacks delivered to an asyncio event loop."""
import asyncio
from collections import namedtuple

from . import _native
from ._client import Client

Event = namedtuple("Event", "name args")
Event.__doc__ = "One callback: the slot's name and its arguments as Python values."


class AsyncClient(Client):
    """A Client whose callbacks run on an asyncio event loop, in arrival order.

    The library's threads convert each callback's arguments (records are copied there, while their
    pointers are valid) and hand the call to the loop with call_soon_threadsafe. A handler method
    may be a coroutine function; its coroutine is started as a task. events() yields every callback
    as an Event(name, args). Without a handler every slot is installed, so events() sees them all.

    The loop is the one running when start() is called, or the loop= argument.
    """

    def __init__(self, handler=None, library=None, on_error=None, loop=None):
        super().__init__(handler, library, on_error)
        self._loop = loop
        self._queue = None

    def _slot_methods(self):
        if self._handler is not None:
            yield from super()._slot_methods()
            return
        for name, ctype in _native.slot_fields():
            yield name, ctype, None

    def _deliver(self, name, method):
        loop = self._loop
        queue = self._queue

        def run(args):
            try:
                if method is not None:
                    result = method(*args)
                    if asyncio.iscoroutine(result):
                        loop.create_task(self._await(name, result))
                queue.put_nowait(Event(name, args))
            except BaseException as e:  # noqa: B902 - reported like any handler error
                self._report(name, e)

        def hand_over(*args):
            try:
                loop.call_soon_threadsafe(run, args)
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
        if self._queue is None:
            self._queue = asyncio.Queue()
        return super().start(address, request_port, publish_port, user, mode)

    async def events(self):
        """Every delivered callback as Event(name, args), in arrival order."""
        if self._queue is None:
            self._queue = asyncio.Queue()
        while True:
            yield await self._queue.get()

    async def __aenter__(self):
        return self

    async def __aexit__(self, *exc):
        # ReqCV_Exit waits for the library's threads: keep the loop free meanwhile.
        await asyncio.get_running_loop().run_in_executor(None, self.stop)
        return False
