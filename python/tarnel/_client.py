"""The client: start and stop, every request under its own name, the handler's callbacks."""
import atexit
import inspect
import os
import sys
import threading
import traceback
import warnings

from . import _header, _native
from ._handler import SLOT_NAMES, is_default
from ._native import ffi
from ._values import (annotation, argument_converter, callback_converter, char_to_c, int_to_c, layout, rows_to_c,
                      text_to_c)

# The library has one instance per process. _lock serialises starting and stopping it from the
# caller's threads; a callback never waits for it (see stop). _running is the client whose table the
# library holds, _kept the tables that threads of an instance stopped from inside a callback may
# still call: such an instance ends after that callback returns, and only the next ReqCV_Init waits
# for it.
_lock = threading.Lock()
_running = None
_kept = []
_thread = threading.local()  # .library: this thread has run a callback, so it is one of the library's


def _on_library_thread():
    return getattr(_thread, "library", False)


@atexit.register
def _stop_at_exit():
    """A library left running would call into an interpreter that is shutting down: stop it first."""
    running = _running
    if running is not None:
        running.stop()


# ---- requests ----------------------------------------------------------------------------------------

def _signature(params, annotate, returns):
    kinds = inspect.Parameter.POSITIONAL_OR_KEYWORD
    out = [inspect.Parameter("self", kinds)]
    out += [inspect.Parameter(p, kinds, annotation=annotation(annotate(i))) for i, (_, p) in enumerate(params)]
    return inspect.Signature(out, return_annotation=returns)


def _bound_request(lib, name):
    """The fast form of one request for one library: converts its arguments by the export's C types,
    then calls it (cffi releases the GIL for the call)."""
    fn = getattr(lib, name)
    ctypes = ffi.typeof(fn).args
    params = _native.EXPORT_PARAMS.get(name) or [(None, "argument_%d" % (i + 1)) for i in range(len(ctypes))]
    names = [p for _, p in params]
    count = len(ctypes)
    rows_at = next((i for i in range(count) if _header.is_row_count(params, i)), None)
    convert = [argument_converter(t, "%s argument %s" % (name, names[i])) for i, t in enumerate(ctypes)]
    signature = _signature(params, lambda i: "Any", int)
    check = signature.bind

    def arguments(args, kwargs):
        if kwargs:
            try:
                args = check(None, *args, **kwargs).args[1:]
            except TypeError as e:
                raise TypeError("%s: %s" % (name, e)) from None
        if len(args) != count:
            raise TypeError("%s takes %d arguments (%d given)" % (name, count, len(args)))
        return args

    if rows_at is None:
        def request(*args, **kwargs):
            if kwargs or len(args) != count:
                args = arguments(args, kwargs)
            return fn(*[c(a) for c, a in zip(convert, args)])
    else:
        lay = layout(ctypes[rows_at].item)
        what = "%s argument %s" % (name, names[rows_at])
        convert[rows_at] = lambda v: v  # converted below, with the row count it yields

        def request(*args, **kwargs):
            args = arguments(args, kwargs)
            values = [c(a) for c, a in zip(convert, args)]
            # The library reads `count` rows: never more than were given.
            values[rows_at], given = rows_to_c(lay, args[rows_at], what)
            if values[rows_at + 1] > given:
                raise ValueError("%s: count %d exceeds the %d row(s) given" % (name, values[rows_at + 1], given))
            return fn(*values)
    return request


def _request_method(name, params):
    """The class's method of one export: the header's parameter names and a docstring; the first call
    on a client binds the fast form to that client's library and keeps it on the instance."""
    def request(self, *args, **kwargs):
        # Reached again only through a method object taken before the first call.
        bound = self.__dict__.get(name)
        if bound is None:
            try:
                bound = _bound_request(self._lib, name)
            except AttributeError:
                raise AttributeError("the library has no export %s" % name) from None
            # The instance's own attribute from now on: it describes itself as the method does.
            bound.__name__, bound.__doc__ = name, request.__doc__
            bound.__signature__ = request.__signature__.replace(
                parameters=list(request.__signature__.parameters.values())[1:])
            self.__dict__[name] = bound
        return bound(*args, **kwargs)

    request.__name__ = request.__qualname__ = name
    request.__doc__ = _header.request_doc(name, params, SLOT_NAMES)
    request.__signature__ = _signature(params, lambda i: _header.argument_type(params, i), int)
    return request


# ---- callbacks ------------------------------------------------------------------------------------------

def _slot_function(name, ctype, method, report):
    """The C callback of one slot: converts its arguments into Python values, calls `method`, and
    reports an exception instead of letting it reach the library's thread."""
    converters = [callback_converter(t) for t in ctype.args]
    marks = _thread
    if not any(converters):
        def call(*args):
            marks.library = True
            try:
                method(*args)
            except BaseException as e:  # noqa: B902 - nothing may unwind into the library
                report(name, e)
    else:
        pairs = [(i, c) for i, c in enumerate(converters) if c is not None]

        def call(*args):
            marks.library = True
            try:
                values = list(args)
                for i, c in pairs:
                    values[i] = c(args[i])
                method(*values)
            except BaseException as e:  # noqa: B902
                report(name, e)
    return ffi.callback(ctype, call)


class _Link:
    """Whether both links of one started table are up, as its slots 37 and 38 say."""

    def __init__(self):
        self.changed = threading.Condition()
        self.up = False

    def set(self, up):
        with self.changed:
            self.up = up
            self.changed.notify_all()


_LINK_SLOTS = {"OnRtnConnected": True, "OnRtnDisconnected": False}


def _caller_level():
    """The stacklevel of the first frame outside this package (a subclass's __init__ adds frames)."""
    here = os.path.dirname(os.path.abspath(__file__))
    frame, level = sys._getframe(1), 1
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == here:
        frame, level = frame.f_back, level + 1
    return level


def _warn_unknown_methods(handler):
    if handler is None:
        return
    for name in dir(handler):
        if name.startswith(("OnRsp", "OnRtn")) and name not in SLOT_NAMES:
            warnings.warn("%s.%s is not a callback slot: it is never called (a misspelt slot name?)" % (
                type(handler).__name__, name), stacklevel=_caller_level())


class Client:
    """One front end's connection through the library.

    client = tarnel.Client(handler, library=None, on_error=None)

    The handler's methods named after callback slots (OnRtnConnected, OnRspLoginStock, ...) are
    installed; every other slot stays null (tarnel.Handler lists them all; its own no-op methods are
    not installed). on_error(name, exception) receives what a handler method raised; without it the
    exception is printed on standard error. Requests keep their C names, arguments and return codes:
    client.ReqCV_ISSTOCKINIT(7), or by the header's parameter names: client.ReqCV_ISSTOCKINIT(platform=7).
    """

    def __init__(self, handler=None, library=None, on_error=None):
        self._lib = _native.load(library)
        self._handler = handler
        self.on_error = on_error
        self._table = None  # (table, callbacks) while the library holds them for this client
        self._link = _Link()
        _warn_unknown_methods(handler)

    # ---- start and stop ----------------------------------------------------------------------

    def _deliver(self, name, method):
        """What one slot calls; AsyncClient hands it over to its event loop instead."""
        return method

    def _report(self, name, exc):
        hook = self.on_error
        if hook is not None:
            try:
                hook(name, exc)
                return
            except BaseException as e:  # noqa: B902
                print("tarnel: on_error raised while reporting %s:" % name, file=sys.stderr)
                traceback.print_exception(type(e), e, e.__traceback__, file=sys.stderr)
        print("tarnel: the handler's %s raised:" % name, file=sys.stderr)
        traceback.print_exception(type(exc), exc, exc.__traceback__, file=sys.stderr)
        sys.stderr.flush()

    def _slot_methods(self):
        handler = self._handler
        if handler is None:
            return
        for name, ctype in _native.slot_fields():
            method = getattr(handler, name, None)
            if callable(method) and not is_default(method):
                yield name, ctype, method

    def _build_table(self):
        """A new table with its C callbacks and the link state its slots 37 and 38 keep."""
        table = ffi.new("CallbackTable *")
        callbacks = []
        link = _Link()
        methods = {name: (ctype, method) for name, ctype, method in self._slot_methods()}
        for name, up in _LINK_SLOTS.items():  # installed always: wait_connected follows them
            if name in methods:
                ctype, method = methods[name]
                methods[name] = (ctype, self._link_slot(link, up, self._deliver(name, method)))
            else:
                methods[name] = (_native.slot_type(name), self._link_slot(link, up, None))
        for name, (ctype, method) in methods.items():
            if name not in _LINK_SLOTS:
                method = self._deliver(name, method)
            cb = _slot_function(name, ctype, method, self._report)
            setattr(table, name, cb)
            callbacks.append(cb)
        return table, callbacks, link

    @staticmethod
    def _link_slot(link, up, method):
        if method is None:
            return lambda: link.set(up)

        def both():
            link.set(up)
            method()
        return both

    def start(self, address, request_port, publish_port, user, mode="W"):
        """Starts the library (ReqCV_Init) with this client's handler; returns ReqCV_Init's code
        (tarnel.describe(code, "ReqCV_Init") says what it means). A client started elsewhere in the
        process is stopped first, as the library does. A refused start (-1: invalid arguments, or a
        start from inside a callback) changes nothing: whatever ran before runs on."""
        global _running
        args = (text_to_c(address, "start argument address"), int_to_c(request_port, "start argument request_port"),
                int_to_c(publish_port, "start argument publish_port"), text_to_c(user, "start argument user"),
                char_to_c(mode, "start argument mode"))
        table, callbacks, link = self._build_table()
        if _on_library_thread():
            # The library refuses a start from its own threads and changes nothing; waiting for the
            # lock here could wait for the very callback this thread is in.
            return self._lib.ReqCV_Init(*args, table)
        with _lock:
            code = self._lib.ReqCV_Init(*args, table)
            if code == -1:
                return code  # refused before anything changed: the running table stays alive
            # Any other code: the library stopped what ran (waiting for its threads and for those of
            # an instance stopped from a callback) and holds this table, whose threads may run.
            previous = _running
            if previous is not None and previous is not self:
                previous._table = None
                previous._link.set(False)
            del _kept[:]
            self._table, self._link = (table, callbacks), link
            _running = self
        return code

    def ReqCV_Init(self, szIP, iSendPort, iRcvPort, szUser, mode):
        """ReqCV_Init with this client's handler as the callback table (the same as start)."""
        return self.start(szIP, iSendPort, iRcvPort, szUser, mode)

    def stop(self):
        """Stops the library (ReqCV_Exit) if this client started it; calling it again, from any
        thread or from inside a callback, does nothing. Returns 0."""
        global _running
        if _running is not self:
            return 0
        from_callback = _on_library_thread()
        # A caller's thread may be starting or stopping the library right now, waiting for the
        # callback this thread is in: a callback never waits for it (that start or stop ends this
        # instance anyway).
        if not _lock.acquire(blocking=not from_callback):
            return 0
        try:
            if _running is not self:
                return 0
            self._lib.ReqCV_Exit()
            _running = None
            if from_callback:
                _kept.append(self._table)  # its threads leave only after this callback returns
            # Otherwise ReqCV_Exit has waited for every thread of the instance: its table may go.
            self._table = None
            self._link.set(False)
        finally:
            _lock.release()
        return 0

    def ReqCV_Exit(self):
        return self.stop()

    def wait_connected(self, timeout):
        """Waits until both links to the server are up (the library's OnRtnConnected) and returns
        True, or returns False after `timeout` seconds or when the client is not running. The library
        sends requests only while both links are up (-903 before)."""
        link = self._link
        with link.changed:
            link.changed.wait_for(lambda: link.up or _running is not self, timeout)
            return link.up and _running is self

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


for _name, _params in _native.EXPORT_PARAMS.items():
    if _name not in ("ReqCV_Init", "ReqCV_Exit"):
        setattr(Client, _name, _request_method(_name, _params))
del _name, _params
