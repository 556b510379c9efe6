"""The names the C header gives: each export's and each slot's parameters, read from the flat
declarations that the build step made from the header (no cffi needed, so the build step uses it
too, to write the type stub).

cffi knows the types but forgets the parameter names; these are the same declarations read once
more for the names alone.
"""
import re

_EXPORT = re.compile(r"\b(?:int32_t|void)\s+(ReqCV_\w+)\s*\(([^)]*)\)\s*;")
_TABLE = re.compile(r"typedef\s+struct\s+CallbackTable\s*\{(.*?)\}\s*CallbackTable\s*;", re.S)
_SLOT = re.compile(r"void\s*\(\s*\*\s*(\w+)\s*\)\s*\(([^)]*)\)\s*;")
_PARAM = re.compile(r"^(.*?)\s*\b(\w+)$")
_RECORD = re.compile(r"typedef\s+struct\s+(\w+)\s*\{(.*?)\}\s*\w+\s*;", re.S)
_MEMBER = re.compile(r"^(.*?)\s*\b(\w+)\s*(?:\[\s*(\d+)\s*\])?$")

RESERVED_SLOT = re.compile(r"^reserved_\d+$")


def _params(text):
    """'const char* tag, int32_t platform' -> [('const char*', 'tag'), ('int32_t', 'platform')]."""
    text = " ".join(text.split())
    if text in ("", "void"):
        return []
    out = []
    for part in text.split(","):
        m = _PARAM.match(part.strip())
        if m is None or not m.group(1):
            raise ValueError("a parameter without a name in the declarations: %r" % part)
        out.append((" ".join(m.group(1).replace("*", " * ").split()).replace(" *", "*"), m.group(2)))
    return out


def exports(decls):
    """{export name: [(C type, parameter name)]} in declaration order."""
    return {name: _params(params) for name, params in _EXPORT.findall(decls)}


def slots(decls):
    """[(slot name, [(C type, parameter name)])] in slot order, reserved slots included."""
    m = _TABLE.search(decls)
    if m is None:
        raise ValueError("the declarations hold no CallbackTable")
    return [(name, _params(params)) for name, params in _SLOT.findall(m.group(1))]


def records(decls):
    """{record name: [(C type, member name, array length or None)]} for every struct the header
    defines except the callback table, in declaration order."""
    out = {}
    for name, body in _RECORD.findall(decls):
        if name == "CallbackTable":
            continue
        members = []
        for part in body.split(";"):
            part = " ".join(part.split())
            if part:
                m = _MEMBER.match(part)
                members.append((m.group(1), m.group(2), int(m.group(3)) if m.group(3) else None))
        out[name] = members
    return out


def answer_slot(export, slot_names):
    """The slot that answers `export` by the header's naming rule ("OnRsp" + the name without
    "ReqCV_"), or None when the header has no slot of that name."""
    name = "OnRsp" + export[len("ReqCV_"):]
    return name if name in slot_names else None


def is_row_count(params, i):
    """True when parameter i is a record pointer whose row count is the next parameter: the
    header's array arguments are written `const Rec* rows, int32_t count`."""
    return (i + 1 < len(params) and params[i][0].endswith("*") and params[i + 1] == ("int32_t", "count")
            and "char" not in params[i][0])


# ---- Python types of the C types, as annotation texts (the stub and inspect.signature) -------------

TEXT_IN = "Optional[Union[str, bytes]]"
FLAG_IN = "Union[str, bytes, int]"
_RECORD_IN = "Union[{0}, Mapping[str, Any]]"


def _base(ctype):
    return ctype.replace("const ", "").replace("struct ", "").replace("*", "").strip()


def argument_type(params, i):
    """The annotation of request parameter i."""
    ctype = params[i][0]
    base = _base(ctype)
    if ctype.endswith("*"):
        if base == "char":
            return TEXT_IN
        one = _RECORD_IN.format(base)
        if is_row_count(params, i):
            return "Optional[Union[Sequence[%s], %s]]" % (one, one)
        return "Optional[%s]" % one
    return {"char": FLAG_IN, "double": "float", "bool": "bool"}.get(base, "int")


def callback_type(ctype):
    """The annotation of a callback parameter (what the handler receives)."""
    base = _base(ctype)
    if ctype.endswith("*"):
        return "Optional[str]" if base == "char" else "Optional[%s]" % base
    return {"char": "str", "double": "float", "bool": "bool", "int32_t": "int"}.get(base, base)


def member_type(ctype, length):
    """(annotation when read, annotation when written) of a record member."""
    if ctype == "char":
        return ("str", "Union[str, bytes]") if length else ("str", FLAG_IN)
    if ctype in ("double", "float"):
        return "float", "float"
    return "int", "int"


def request_doc(export, params, slot_names):
    """The docstring of a request method: its C declaration and where its answer arrives."""
    c = "int32_t %s(%s)" % (export, ", ".join("%s %s" % p for p in params) or "void")
    slot = answer_slot(export, slot_names)
    if slot:
        answer = "Answered on the handler's %s (see tarnel.Handler.%s)." % (slot, slot)
    else:
        answer = "No answer slot is named after it."
    return "%s\n\nReturns the C return code (tarnel.describe(code)). %s" % (c, answer)
