"""libtarnel from Python: the whole C interface, bound at run time to the shared library.

    import tarnel
    client = tarnel.Client(handler)           # handler: an object with OnRsp.../OnRtn... methods
    client.start("127.0.0.1", 7001, 7002, "user1", mode="W")
    client.ReqCV_ISSTOCKINIT(7)
    client.stop()

Every request of the C header is a method of the client under its C name, with its arguments in
the same order; records are tarnel.record(...) objects or dicts; return codes are the C codes
(tarnel.describe(code) says what one means).
"""
from ._native import LibraryNotFound, SYSTEM_NAME, exported_names, ffi, load, slot_fields
from ._values import ENCODING, Record, record
from ._codes import describe
from ._client import Client
from ._aio import AsyncClient, Event

__all__ = ["AsyncClient", "Client", "ENCODING", "Event", "LibraryNotFound", "Record", "describe", "exported_names",
           "load", "record", "slot_fields", "ffi", "SYSTEM_NAME"]
