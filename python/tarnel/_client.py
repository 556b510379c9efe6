"""The client: start and stop, every request under its own name, the handler's callbacks."""
import atexit
import sys
import threading
import traceback

from . import _native
from ._native import ffi
from ._values import argument_converter, callback_converter, char_to_c, int_to_c, text_to_c

_lock = threading.Lock()
_running = None  # the client whose table the library holds; its callbacks are kept alive with it


@atexit.register
def _stop_at_exit():
    """A library left running would call into an interpreter that is shutting down: stop it first."""
    running = _running
    if running is not None:
        running.stop()


def _request_function(lib, name):
    """A method that converts its arguments by the export's C types, then calls it (cffi releases the
    GIL for the call)."""
    fn = getattr(lib, name)
    params = ffi.typeof(fn).args
    convert = [argument_converter(t, "%s argument %d" % (name, i + 1)) for i, t in enumerate(params)]
    count = len(convert)

    def request(self, *args):
        if len(args) != count:
            raise TypeError("%s takes %d arguments (%d given)" % (name, count, len(args)))
        return fn(*[c(a) for c, a in zip(convert, args)])

    request.__name__ = request.__qualname__ = name
    return request


def _slot_function(name, ctype, method, report):
    """The C callback of one slot: converts its arguments into Python values, calls `method`, and
    reports an exception instead of letting it reach the library's thread."""
    converters = [callback_converter(t) for t in ctype.args]
    if not any(converters):
        def call(*args):
            try:
                method(*args)
            except BaseException as e:  # noqa: B902 - nothing may unwind into the library
                report(name, e)
    else:
        pairs = [(i, c) for i, c in enumerate(converters) if c is not None]

        def call(*args):
            try:
                values = list(args)
                for i, c in pairs:
                    values[i] = c(args[i])
                method(*values)
            except BaseException as e:  # noqa: B902
                report(name, e)
    return ffi.callback(ctype, call)


class Client:
    """One front end's connection through the library.

    client = tarnel.Client(handler, library=None, on_error=None)

    The handler's methods named after callback slots (OnRtnConnected, OnRspLoginStock, ...) are
    installed; every other slot stays null. on_error(name, exception) receives what a handler method
    raised; without it the exception is printed on standard error. Requests keep their C names,
    arguments and return codes: client.ReqCV_ISSTOCKINIT(7).
    """

    def __init__(self, handler=None, library=None, on_error=None):
        self._lib = _native.load(library)
        self._handler = handler
        self.on_error = on_error
        self._table = None
        self._callbacks = []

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
        for name, ctype in _native.slot_fields():
            method = getattr(handler, name, None) if handler is not None else None
            if callable(method):
                yield name, ctype, method

    def _build_table(self):
        table = ffi.new("CallbackTable *")
        callbacks = []
        for name, ctype, method in self._slot_methods():
            cb = _slot_function(name, ctype, self._deliver(name, method), self._report)
            setattr(table, name, cb)
            callbacks.append(cb)
        return table, callbacks

    def start(self, address, request_port, publish_port, user, mode="W"):
        """Starts the library (ReqCV_Init) with this client's handler; returns ReqCV_Init's code
        (tarnel.describe(code, "ReqCV_Init") says what it means). A client started elsewhere in the
        process is stopped first, as the library does."""
        global _running
        args = (text_to_c(address, "address"), int_to_c(request_port, "request_port"),
                int_to_c(publish_port, "publish_port"), text_to_c(user, "user"), char_to_c(mode, "mode"))
        table, callbacks = self._build_table()
        with _lock:
            previous = _running
            code = self._lib.ReqCV_Init(*args, table)
            # The library copied the table; the C callbacks stay alive as long as it may call them.
            self._table, self._callbacks = table, callbacks
            _running = self
            if previous is not None and previous is not self:
                previous._table, previous._callbacks = None, []
        return code

    def ReqCV_Init(self, szIP, iSendPort, iRcvPort, szUser, mode):
        """ReqCV_Init with this client's handler as the callback table (the same as start)."""
        return self.start(szIP, iSendPort, iRcvPort, szUser, mode)

    def stop(self):
        """Stops the library (ReqCV_Exit) if this client started it; calling it again does nothing.
        Returns 0."""
        global _running
        with _lock:
            if _running is not self:
                return 0
            code = self._lib.ReqCV_Exit()
            _running = None
            # The C callbacks are kept: a slot the library is still leaving must find them.
            return code

    def ReqCV_Exit(self):
        return self.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # ---- requests ------------------------------------------------------------------------------

    def __getattr__(self, name):
        if not name.startswith("ReqCV_"):
            raise AttributeError(name)
        lib = self.__dict__.get("_lib")
        if lib is None:
            raise AttributeError(name)
        try:
            getattr(lib, name)
        except AttributeError:
            raise AttributeError("the library has no export %s" % name) from None
        request = _request_function(lib, name)
        # Bound once per client and library: the next call finds it without passing through here.
        self.__dict__[name] = bound = request.__get__(self, type(self))
        return bound

    def __dir__(self):
        return list(super().__dir__()) + [n for n in dir(self._lib) if n.startswith("ReqCV_")]
