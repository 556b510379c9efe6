"""Python values to C arguments and back: texts, flags, numbers and records.

Every converter is chosen once per C type (cffi's description of the header), never per name, so a
new export, slot or record in the header is handled without a line here.
"""
import re
import typing

from ._native import ffi

ENCODING = "gbk"

_CHAR = ffi.typeof("char")
_CHAR_PTR = ffi.typeof("char *")
_BOOL = ffi.typeof("_Bool")
_NULL = ffi.NULL


# ---- single values -------------------------------------------------------------------------------

def _encode(value, what):
    try:
        return value.encode(ENCODING)
    except UnicodeEncodeError as e:
        raise UnicodeEncodeError(e.encoding, e.object, e.start, e.end,
                                 "%s (%s: the character has no GBK form)" % (e.reason, what)) from None


def text_to_c(value, what="text"):
    """str -> GBK bytes, bytes unchanged, None -> a null pointer. A character GBK lacks raises
    UnicodeEncodeError, an embedded NUL ValueError (C would end the text there): both name `what`."""
    if isinstance(value, str):
        try:
            raw = value.encode(ENCODING)
        except UnicodeEncodeError:
            raw = _encode(value, what)  # raises, naming `what`
    elif isinstance(value, bytes):
        raw = value
    elif value is None:
        return _NULL
    elif isinstance(value, (bytearray, memoryview)):
        raw = bytes(value)
    else:
        raise TypeError("%s: expected str, bytes or None, got %s" % (what, type(value).__name__))
    if b"\0" in raw:
        raise ValueError("%s: %r holds a NUL character, where C would end the text" % (what, value))
    return raw


def text_from_c(ptr):
    """A C text (NUL-terminated GBK) as str; undecodable bytes are replaced; a null pointer is None."""
    if ptr == _NULL:
        return None
    return ffi.string(ptr).decode(ENCODING, "replace")


def char_to_c(value, what="flag"):
    """A str of one character whose GBK form is one byte, a one-byte bytes or an int 0..255 -> one C
    char; "" and b"" are 0."""
    if isinstance(value, str):
        if len(value) == 0:
            return b"\0"
        if len(value) == 1:
            raw = _encode(value, what)
            if len(raw) == 1:
                return raw
            raise ValueError("%s: %r is %d bytes in GBK; a flag is one byte" % (what, value, len(raw)))
    elif isinstance(value, bytes):
        if len(value) <= 1:
            return value or b"\0"
    elif isinstance(value, int) and not isinstance(value, bool):
        if 0 <= value <= 255:
            return bytes((value,))
        raise ValueError("%s: %d is not a character code 0..255" % (what, value))
    else:
        raise TypeError("%s: expected a one-character str or an int, got %s" % (what, type(value).__name__))
    raise ValueError("%s: expected one character, got %r" % (what, value))


def char_from_c(value):
    """One C char as a one-character str (its byte value is ord() of it); 0 gives ""."""
    return "" if value == b"\0" else chr(value[0])


_INT32 = (-2 ** 31, 2 ** 31 - 1)


def int_to_c(value, what="int", bounds=_INT32):
    if isinstance(value, int) and not isinstance(value, bool):
        if bounds[0] <= value <= bounds[1]:
            return value
        raise OverflowError("%s: %d is outside %d..%d" % (what, value, bounds[0], bounds[1]))
    raise TypeError("%s: expected int, got %s" % (what, type(value).__name__))


def real_to_c(value, what="real"):
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        try:
            real = float(value)
        except OverflowError:
            raise OverflowError("%s: %d is too large for a double" % (what, value)) from None
        if real - real != 0.0:  # NaN or infinite: no server reads "nan" or "inf" as a number
            raise ValueError("%s: %r is not a finite number" % (what, value))
        return real
    raise TypeError("%s: expected float or int, got %s" % (what, type(value).__name__))


def bool_to_c(value, what="bool"):
    if isinstance(value, (bool, int)):
        return bool(value)
    raise TypeError("%s: expected bool, got %s" % (what, type(value).__name__))


def int_bounds(t):
    """The range of a C integer type."""
    bits = 8 * ffi.sizeof(t)
    if t.cname.startswith("u") or t.cname.startswith("unsigned"):
        return 0, 2 ** bits - 1
    return -2 ** (bits - 1), 2 ** (bits - 1) - 1


# ---- records ---------------------------------------------------------------------------------------

class _Layout:
    """How each member of one record type is read and written."""

    def __init__(self, ctype):
        self.ctype = ctype
        self.name = ctype.cname.replace("struct ", "")
        self.pointer = ffi.typeof(ffi.getctype(ctype, "*"))
        self.array = ffi.typeof(ffi.getctype(ctype, "[]"))
        self.members = {}  # name -> (reader, writer)
        for name, field in ctype.fields:
            self.members[name] = _member_access(self.name + "." + name, name, field.type)
        self.cls = record_class(self.name)

    def fill(self, data, members):
        for key, value in members.items():
            access = self.members.get(key)
            if access is None:
                raise TypeError("%s has no member %r" % (self.name, key))
            access[1](data, value)


def _member_access(what, name, t):
    if t.kind == "array" and t.item is _CHAR:
        width = t.length

        def read(data):
            return ffi.string(getattr(data, name), width).decode(ENCODING, "replace")

        def write(data, value):
            raw = text_to_c(value, what)
            if raw is _NULL:
                raw = b""
            if len(raw) >= width:
                raise ValueError("%s: %d bytes do not fit (at most %d)" % (what, len(raw), width - 1))
            setattr(data, name, raw)
        return read, write
    if t is _CHAR:
        return (lambda data: char_from_c(getattr(data, name)),
                lambda data, value: setattr(data, name, char_to_c(value, what)))
    if t.kind == "primitive" and t.cname in ("double", "float"):
        return (lambda data: getattr(data, name),
                lambda data, value: setattr(data, name, real_to_c(value, what)))
    if t is _BOOL:
        return (lambda data: getattr(data, name),
                lambda data, value: setattr(data, name, bool_to_c(value, what)))
    if t.kind == "primitive":
        bounds = int_bounds(t)
        return (lambda data: getattr(data, name),
                lambda data, value: setattr(data, name, int_to_c(value, what, bounds)))
    raise TypeError("%s: members of type %s are not supported" % (what, t.cname))


_layouts = {}


def layout(type_or_name):
    try:
        return _layouts[type_or_name]
    except KeyError:
        pass
    try:
        ctype = ffi.typeof(type_or_name) if isinstance(type_or_name, str) else type_or_name
    except Exception:  # cffi names an unknown type with several exception classes
        raise TypeError("no record type named %r" % (type_or_name,)) from None
    if ctype.kind != "struct" or ctype.cname == "CallbackTable":
        raise TypeError("%r is not a record type" % (type_or_name,))
    found = _layouts[type_or_name] = _layouts[ctype] = _layouts.get(ctype) or _Layout(ctype)
    return found


def _set(obj, lay, data, frozen):
    object.__setattr__(obj, "_layout", lay)
    object.__setattr__(obj, "_data", data)
    object.__setattr__(obj, "_frozen", frozen)


def _make(lay, data, frozen):
    obj = object.__new__(lay.cls)
    _set(obj, lay, data, frozen)
    return obj


class Record:
    """One record: its members as attributes (texts as str, flags as one-character str, numbers as
    int and float); to_dict() gives them all. tarnel.record() makes writable ones; the records a
    callback receives are read-only copies that stay valid after the call returns."""

    __slots__ = ("_layout", "_data", "_frozen")

    def __init__(self, members=None, **more):
        """A new writable record of this type (tarnel.S13TwapOrderRecord(text_1="k1")); the same as
        tarnel.record(type name, members, **more)."""
        if type(self) is Record:
            raise TypeError("tarnel.Record is the base of the record types: use tarnel.record(type name, ...)")
        lay = layout(type(self).__name__)
        data = ffi.new(lay.pointer)
        if members:
            lay.fill(data, dict(members))
        if more:
            lay.fill(data, more)
        _set(self, lay, data, False)

    @property
    def type_name(self):
        return self._layout.name

    def __getattr__(self, name):
        if name.startswith("_"):  # not set yet (copy, pickle): no member starts with "_"
            raise AttributeError(name)
        access = self._layout.members.get(name)
        if access is None:
            raise AttributeError("%s has no member %r" % (self._layout.name, name))
        return access[0](self._data)

    def __setattr__(self, name, value):
        if self._frozen:
            raise AttributeError("a received %s is read-only" % self._layout.name)
        self._layout.fill(self._data, {name: value})

    def __dir__(self):
        return list(self._layout.members) + ["to_dict", "type_name"]

    def to_dict(self):
        return {name: access[0](self._data) for name, access in self._layout.members.items()}

    def __eq__(self, other):
        if not isinstance(other, Record):
            return NotImplemented
        return self._layout is other._layout and self.to_dict() == other.to_dict()

    __hash__ = None

    def __reduce__(self):  # copy, deepcopy and pickle: the record's bytes
        return _rebuild, (self._layout.name, bytes(ffi.buffer(self._data)), self._frozen)

    def __repr__(self):
        shown = ", ".join("%s=%r" % kv for kv in self.to_dict().items() if kv[1] not in ("", 0, 0.0))
        return "%s(%s)" % (self._layout.name, shown)


_classes = {}


def record_class(name):
    """The record type's own class (tarnel.S13TwapOrderRecord), so that a record says its type and
    can be made by it. Made from the name alone: the layout, which costs a parse, waits for the first
    record."""
    cls = _classes.get(name)
    if cls is None:
        cls = _classes[name] = type(name, (Record,), {"__slots__": (), "__module__": "tarnel",
                                                       "__doc__": "The %s record of the C header." % name})
    return cls


def _rebuild(type_name, raw, frozen):
    lay = layout(type_name)
    data = ffi.new(lay.pointer)
    ffi.memmove(data, raw, len(raw))
    return _make(lay, data, frozen)


def record(type_name, members=None, **more):
    """A new record of the named type, zeroed, with the given members set (a dict and/or keywords).
    An unknown member raises TypeError naming it."""
    lay = layout(type_name)
    data = ffi.new(lay.pointer)
    if members:
        lay.fill(data, dict(members))
    if more:
        lay.fill(data, more)
    return _make(lay, data, False)


def received(lay, ptr):
    """A read-only copy of the record behind a callback's pointer (None for a null pointer)."""
    if ptr == _NULL:
        return None
    data = ffi.new(lay.pointer)
    ffi.memmove(data, ptr, ffi.sizeof(lay.ctype))
    return _make(lay, data, True)


def received_value(lay, value):
    """A read-only copy of a record passed by value."""
    data = ffi.new(lay.pointer, value)
    return _make(lay, data, True)


def _fill(lay, data, members, what):
    try:
        lay.fill(data, members)
    except UnicodeEncodeError as e:
        reason = e.reason.replace(" (", " (%s: " % what, 1) if " (" in e.reason else "%s (%s)" % (e.reason, what)
        raise UnicodeEncodeError(e.encoding, e.object, e.start, e.end, reason) from None
    except (TypeError, ValueError, OverflowError) as e:
        raise type(e)("%s: %s" % (what, e)) from None


def _one_record(lay, value, what):
    if isinstance(value, Record):
        if value._layout is not lay:
            raise TypeError("%s: expected %s, got %s" % (what, lay.name, value._layout.name))
        return value._data
    if isinstance(value, dict):
        data = ffi.new(lay.pointer)
        _fill(lay, data, value, what)
        return data
    if isinstance(value, (list, tuple)):
        raise TypeError("%s: expected one %s, got a %s of %d (only a row array takes a list)" % (
            what, lay.name, type(value).__name__, len(value)))
    raise TypeError("%s: expected a %s record or a dict, got %s" % (what, lay.name, type(value).__name__))


def record_to_c(lay, value, what):
    """A record argument: a record of that type, a dict of members, or None (a null pointer)."""
    if value is None:
        return _NULL
    return _one_record(lay, value, what)


def rows_to_c(lay, value, what):
    """A row-array argument: a list or tuple of records or dicts, one record or dict (one row), or
    None (a null pointer). Returns (C array or NULL, number of rows)."""
    if value is None:
        return _NULL, 0
    if not isinstance(value, (list, tuple)):
        return _one_record(lay, value, what), 1
    array = ffi.new(lay.array, len(value) or 1)
    for i, item in enumerate(value):
        array[i] = _one_record(lay, item, "%s[%d]" % (what, i))[0]
    return array, len(value)


# ---- converters chosen by C type ---------------------------------------------------------------------

def argument_converter(t, what):
    """The converter of one C parameter of a request, or None when cffi takes the value as it is."""
    if t is _CHAR_PTR or (t.kind == "pointer" and t.item is _CHAR):
        return lambda v: text_to_c(v, what)
    if t is _CHAR:
        return lambda v: char_to_c(v, what)
    if t.kind == "pointer" and t.item.kind == "struct":
        lay = layout(t.item)
        return lambda v: record_to_c(lay, v, what)
    if t.kind == "primitive" and t.cname in ("double", "float"):
        return lambda v: real_to_c(v, what)
    if t is _BOOL:
        return lambda v: bool_to_c(v, what)
    if t.kind == "primitive":
        bounds = int_bounds(t)
        return lambda v: int_to_c(v, what, bounds)
    raise TypeError("%s: parameters of type %s are not supported" % (what, t.cname))


def callback_converter(t):
    """The converter of one callback parameter, or None when cffi already gives a Python value
    (bool, int, float)."""
    if t is _CHAR_PTR or (t.kind == "pointer" and t.item is _CHAR):
        return text_from_c
    if t is _CHAR:
        return char_from_c
    if t.kind == "pointer" and t.item.kind == "struct":
        lay = layout(t.item)
        return lambda ptr: received(lay, ptr)
    if t.kind == "struct":
        lay = layout(t)
        return lambda value: received_value(lay, value)
    return None


_annotations = {}


def annotation(text):
    """The typing object of an annotation text made by _header (cached: few texts recur often)."""
    found = _annotations.get(text)
    if found is None:
        names = {n: getattr(typing, n) for n in ("Any", "Mapping", "Optional", "Sequence", "Union")}
        names.update((n, record_class(n)) for n in re.findall(r"\b[A-Z]\w*(?:Record|Row)?\b", text)
                     if n not in names)
        found = _annotations[text] = eval(text, names)  # noqa: S307 - made from the C types, never input
    return found
