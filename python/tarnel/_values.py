"""Python values to C arguments and back: texts, flags, numbers and records.

Every converter is chosen once per C type (cffi's description of the header), never per name, so a
new export, slot or record in the header is handled without a line here.
"""
from ._native import ffi

ENCODING = "gbk"

_CHAR = ffi.typeof("char")
_CHAR_PTR = ffi.typeof("char *")
_BOOL = ffi.typeof("_Bool")
_NULL = ffi.NULL


# ---- single values -------------------------------------------------------------------------------

def text_to_c(value, what="text"):
    """str -> GBK bytes (UnicodeEncodeError when a character has no GBK form), bytes unchanged,
    None -> a null pointer."""
    if isinstance(value, str):
        return value.encode(ENCODING)
    if isinstance(value, bytes):
        return value
    if value is None:
        return _NULL
    if isinstance(value, (bytearray, memoryview)):
        return bytes(value)
    raise TypeError("%s: expected str, bytes or None, got %s" % (what, type(value).__name__))


def text_from_c(ptr):
    """A C text (NUL-terminated GBK) as str; undecodable bytes are replaced; a null pointer is None."""
    if ptr == _NULL:
        return None
    return ffi.string(ptr).decode(ENCODING, "replace")


def char_to_c(value, what="flag"):
    """A one-character str, a one-byte bytes or an int 0..255 -> one C char."""
    if isinstance(value, str):
        if len(value) == 0:
            return b"\0"
        if len(value) == 1 and ord(value) < 256:
            return bytes((ord(value),))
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


def int_to_c(value, what="int"):
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    raise TypeError("%s: expected int, got %s" % (what, type(value).__name__))


def real_to_c(value, what="real"):
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value)
    raise TypeError("%s: expected float or int, got %s" % (what, type(value).__name__))


def bool_to_c(value, what="bool"):
    if isinstance(value, (bool, int)):
        return bool(value)
    raise TypeError("%s: expected bool, got %s" % (what, type(value).__name__))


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
        def write_int(data, value):
            try:
                setattr(data, name, int_to_c(value, what))
            except OverflowError as e:
                raise OverflowError("%s: %s" % (what, e)) from None
        return (lambda data: getattr(data, name), write_int)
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


class Record:
    """One record: its members as attributes (texts as str, flags as one-character str, numbers as
    int and float); to_dict() gives them all. tarnel.record() makes writable ones; the records a
    callback receives are read-only copies that stay valid after the call returns."""

    __slots__ = ("_layout", "_data", "_frozen")

    def __init__(self, layout_, data, frozen):
        object.__setattr__(self, "_layout", layout_)
        object.__setattr__(self, "_data", data)
        object.__setattr__(self, "_frozen", frozen)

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


def _rebuild(type_name, raw, frozen):
    lay = layout(type_name)
    data = ffi.new(lay.pointer)
    ffi.memmove(data, raw, len(raw))
    return Record(lay, data, frozen)


def record(type_name, members=None, **more):
    """A new record of the named type, zeroed, with the given members set (a dict and/or keywords).
    An unknown member raises TypeError naming it."""
    lay = layout(type_name)
    data = ffi.new(lay.pointer)
    if members:
        lay.fill(data, dict(members))
    if more:
        lay.fill(data, more)
    return Record(lay, data, False)


def received(lay, ptr):
    """A read-only copy of the record behind a callback's pointer (None for a null pointer)."""
    if ptr == _NULL:
        return None
    data = ffi.new(lay.pointer)
    ffi.memmove(data, ptr, ffi.sizeof(lay.ctype))
    return Record(lay, data, True)


def received_value(lay, value):
    """A read-only copy of a record passed by value."""
    data = ffi.new(lay.pointer, value)
    return Record(lay, data, True)


def record_to_c(lay, value, what):
    """A record argument: a record of that type, a dict of members, a list or tuple of them (an array
    of records), or None (a null pointer)."""
    if isinstance(value, Record):
        if value._layout is not lay:
            raise TypeError("%s: expected %s, got %s" % (what, lay.name, value._layout.name))
        return value._data
    if isinstance(value, dict):
        data = ffi.new(lay.pointer)
        try:
            lay.fill(data, value)
        except UnicodeError:
            raise
        except (TypeError, ValueError) as e:
            raise type(e)("%s: %s" % (what, e)) from None
        return data
    if isinstance(value, (list, tuple)):
        array = ffi.new(lay.array, len(value) or 1)
        for i, item in enumerate(value):
            array[i] = record_to_c(lay, item, "%s[%d]" % (what, i))[0]
        return array
    if value is None:
        return _NULL
    raise TypeError("%s: expected a %s record, a dict or a list of them, got %s" % (what, lay.name,
                                                                                     type(value).__name__))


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
        return lambda v: int_to_c(v, what)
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
