"""libtarnel from Python: the whole C interface, bound at run time to the shared library.

    import tarnel

    class MyHandler(tarnel.Handler):          # one no-op method per slot; override what you need
        def OnRspISSTOCKINIT(self, ok, platform, error_text): ...

    client = tarnel.Client(MyHandler())
    client.start("127.0.0.1", 7001, 7002, "user1", mode="W")
    if client.wait_connected(5):             # requests go out only once both links are up
        client.ReqCV_ISSTOCKINIT(platform=7)
    client.stop()

Every request of the C header is a method of the client under its C name, with its arguments in
the same order or by the header's parameter names; records are tarnel.record(...) objects, objects
of their own types (tarnel.S13TwapOrderRecord(text_1="k1")) or dicts; return codes are the C codes
(tarnel.describe(code) says what one means).
"""
from ._version import __version__
from ._native import LibraryNotFound, SYSTEM_NAME, exported_names, ffi, load, slot_fields
from ._values import ENCODING, Record, record, record_class as _record_class
from ._codes import describe
from ._handler import Handler
from ._client import Client
from ._aio import AsyncClient, Event
from . import _header, _native

__all__ = ["AsyncClient", "Client", "ENCODING", "Event", "Handler", "LibraryNotFound", "Record", "describe",
           "exported_names", "load", "record", "slot_fields", "ffi", "SYSTEM_NAME", "__version__"]

_RECORD_NAMES = frozenset(_header.records(_native.DECLS))


def __getattr__(name):
    """The record types by name: tarnel.S13TwapOrderRecord."""
    if name in _RECORD_NAMES:
        return _record_class(name)
    raise AttributeError("module 'tarnel' has no attribute %r" % name)


def __dir__():
    return sorted(set(globals()) | _RECORD_NAMES)
