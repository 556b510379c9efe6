"""tarnel.Handler: one no-op method per callback slot, named and typed from the header."""
import inspect

from . import _header, _native
from ._values import annotation

SLOT_NAMES = frozenset(name for name, _ in _native.SLOT_PARAMS if not _header.RESERVED_SLOT.match(name))


def _no_op(number, name, params):
    def slot(self, *args):
        pass

    slot.__name__ = name
    slot.__qualname__ = "Handler." + name
    kinds = inspect.Parameter.POSITIONAL_OR_KEYWORD
    slot.__signature__ = inspect.Signature(
        [inspect.Parameter("self", kinds)] +
        [inspect.Parameter(p, kinds, annotation=annotation(_header.callback_type(t))) for t, p in params],
        return_annotation=None)
    c = "void %s(%s)" % (name, ", ".join("%s %s" % p for p in params) or "void")
    slot.__doc__ = "Slot %d of the callback table: %s. Does nothing; a subclass overrides it." % (number, c)
    return slot


def _handler_class():
    body = {"__doc__": (
        "A handler base: one method per callback slot of the header, each doing nothing, with the\n"
        "header's parameter names. A subclass overrides the slots it wants; only those are installed\n"
        "(the others stay null, as in C), and a method named OnRsp.../OnRtn... that is no slot is\n"
        "reported with a warning when the client is built."),
        "__module__": "tarnel", "__slots__": ()}
    for number, (name, params) in enumerate(_native.SLOT_PARAMS):
        if name in SLOT_NAMES:
            body[name] = _no_op(number, name, params)
    return type("Handler", (), body)


Handler = _handler_class()
_DEFAULTS = {name: Handler.__dict__[name] for name in SLOT_NAMES}


def is_default(method):
    """True for a bound method that is Handler's own no-op (not overridden)."""
    return getattr(method, "__func__", None) is _DEFAULTS.get(getattr(method, "__name__", None))
