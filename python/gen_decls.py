#!/usr/bin/env python3
"""Turns the public C header into the flat declaration text that cffi's cdef reads.

The C preprocessor does the work: it expands the header's slot and record macros exactly as a C
compiler sees them, so Python never keeps a second copy of the interface. What cdef cannot read is
kept out: the system headers are replaced by empty stand-ins (cffi knows int32_t and bool itself),
attributes are defined away, and static assertions (compile-time checks of the layout) dropped.

    gen_decls.py --out FILE [--stub FILE] [--cc CC] [-I DIR]... [HEADER]

Include folders: the -I options, else the TARNEL_INCLUDE_DIRS setting (folders separated by the
platform's path separator), else ../include and ../build/include beside this file.
"""
import argparse
import importlib.util
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def _load_header_module():
    # By path: importing the package would need the declarations this script makes.
    spec = importlib.util.spec_from_file_location("tarnel_header", os.path.join(HERE, "tarnel", "_header.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_header = _load_header_module()
DEFAULT_HEADER = "tarnel/tarnel.h"

# Headers the public header may take from the system; cffi declares their types itself.
STAND_IN_HEADERS = ("stdint.h", "stdbool.h", "stddef.h")

_STATIC_ASSERT = re.compile(r"\b(_Static_assert|static_assert)\s*\(")


def default_include_dirs():
    setting = os.environ.get("TARNEL_INCLUDE_DIRS")
    if setting:
        return [d for d in setting.split(os.pathsep) if d]
    root = os.path.dirname(HERE)
    return [os.path.join(root, "include"), os.path.join(root, "build", "include")]


def _drop_static_asserts(text):
    """Removes every `_Static_assert(...);` (balanced parentheses, any line breaks)."""
    out = []
    pos = 0
    for m in _STATIC_ASSERT.finditer(text):
        if m.start() < pos:
            continue
        depth, i = 0, m.end() - 1
        while i < len(text):
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
                if depth == 0:
                    break
            i += 1
        end = i + 1
        while end < len(text) and text[end] in " \t\r\n":
            end += 1
        if end < len(text) and text[end] == ";":
            end += 1
        out.append(text[pos:m.start()])
        pos = end
    out.append(text[pos:])
    return "".join(out)


def generate(include_dirs, header=DEFAULT_HEADER, cc=None):
    """Returns the flat declarations of `header` (found under `include_dirs`)."""
    cc = shlex.split(cc or os.environ.get("CC") or "cc")
    with tempfile.TemporaryDirectory() as stand_ins:
        for name in STAND_IN_HEADERS:
            open(os.path.join(stand_ins, name), "w").close()
        # main() includes the header by name, so the include folders decide which copy is read.
        source = os.path.join(stand_ins, "decls.c")
        with open(source, "w") as f:
            f.write('#include "%s"\n' % header)
        command = cc + ["-E", "-P", "-std=c99", "-nostdinc", "-isystem", stand_ins,
                        "-D__attribute__(x)=", "-D__declspec(x)=", "-U_WIN32"]
        command += ["-I" + d for d in include_dirs if os.path.isdir(d)]
        command.append(source)
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise RuntimeError("the C preprocessor failed (%s):\n%s" % (" ".join(command), result.stderr))
    text = _drop_static_asserts(result.stdout)
    text = re.sub(r"^\s*#.*$", "", text, flags=re.M)  # a line marker or pragma that -P kept
    text = re.sub(r"\b__extension__\b|\b__restrict\b|\b__inline\b", "", text)
    lines = [line.rstrip() for line in text.splitlines() if line.strip()]
    return "\n".join(lines) + "\n"


def write(out, include_dirs, header=DEFAULT_HEADER, cc=None):
    text = generate(include_dirs, header, cc)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        f.write(text)
    return text


_PROJECT_VERSION = re.compile(r"\bproject\s*\(\s*tarnel\b[^)]*\bVERSION\s+([0-9][0-9.]*)", re.S | re.I)
_HEADER_VERSION = re.compile(r'#define\s+TARNEL_VERSION_STRING\s+"([^"]+)"')


def project_version(include_dirs=None):
    """The CMake project's version, the one place it is written: the root CMakeLists.txt beside this
    folder, else the tarnel/version.h that CMake made from it (an installed header)."""
    root = os.path.join(os.path.dirname(HERE), "CMakeLists.txt")
    if os.path.exists(root):
        with open(root, encoding="utf-8") as f:
            m = _PROJECT_VERSION.search(f.read())
        if m:
            return m.group(1)
    for folder in include_dirs or default_include_dirs():
        path = os.path.join(folder, "tarnel", "version.h")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                m = _HEADER_VERSION.search(f.read())
            if m:
                return m.group(1)
    raise RuntimeError("the project version was found neither in %s nor in a tarnel/version.h" % root)


_STUB_HEAD = '''"""Types of the tarnel package, generated from the C header's declarations (python/gen_decls.py)."""
import os
from typing import Any, AsyncIterator, Callable, Dict, List, Mapping, NamedTuple, Optional, Sequence, Tuple, Union

__version__: str
ENCODING: str
SYSTEM_NAME: str
ffi: Any


class LibraryNotFound(OSError): ...


def describe(code: int, export: Optional[str] = None) -> str: ...
def load(library: Optional[Union[str, os.PathLike]] = None) -> Any: ...
def exported_names(library: Optional[Union[str, os.PathLike]] = None) -> List[str]: ...
def slot_fields() -> List[Tuple[str, Any]]: ...
def record(type_name: str, members: Optional[Mapping[str, Any]] = None, **more: Any) -> Record: ...


class Record:
    @property
    def type_name(self) -> str: ...
    def to_dict(self) -> Dict[str, Any]: ...


class Event(NamedTuple):
    name: str
    args: Tuple[Any, ...]
'''

_CLIENT_HEAD = '''

class Client:
    on_error: Optional[Callable[[str, BaseException], None]]
    def __init__(self, handler: Optional[object] = None, library: Optional[Union[str, os.PathLike]] = None,
                 on_error: Optional[Callable[[str, BaseException], None]] = None) -> None: ...
    def start(self, address: Union[str, bytes], request_port: int, publish_port: int, user: Union[str, bytes],
              mode: Union[str, bytes, int] = "W") -> int: ...
    def stop(self) -> int: ...
    def wait_connected(self, timeout: float) -> bool: ...
    def ReqCV_Init(self, szIP: Union[str, bytes], iSendPort: int, iRcvPort: int, szUser: Union[str, bytes],
                   mode: Union[str, bytes, int]) -> int: ...
    def ReqCV_Exit(self) -> int: ...
    def __enter__(self) -> "Client": ...
    def __exit__(self, *exc: Any) -> bool: ...
'''

_ASYNC = '''

class AsyncClient(Client):
    def __init__(self, handler: Optional[object] = None, library: Optional[Union[str, os.PathLike]] = None,
                 on_error: Optional[Callable[[str, BaseException], None]] = None, loop: Any = None,
                 max_events: int = ...) -> None: ...
    dropped_events: int
    def events(self) -> AsyncIterator[Event]: ...
    async def wait_connected(self, timeout: float) -> bool: ...  # type: ignore[override]
    async def __aenter__(self) -> "AsyncClient": ...
    async def __aexit__(self, *exc: Any) -> bool: ...
'''


def stub(decls):
    """The text of tarnel/__init__.pyi for these declarations."""
    records = _header.records(decls)
    exports = _header.exports(decls)
    slots = _header.slots(decls)
    slot_names = {name for name, _ in slots}
    out = [_STUB_HEAD]
    for name, members in records.items():
        out.append("\n\nclass %s(Record):" % name)
        keywords = []
        for ctype, member, length in members:
            read, write = _header.member_type(ctype, length)
            out.append("    %s: %s" % (member, read))
            keywords.append("%s: %s = ..." % (member, write))
        out.append("    def __init__(self, members: Optional[Mapping[str, Any]] = None, *, %s) -> None: ..." %
                   ", ".join(keywords))
    out.append("\n\nclass Handler:")
    for name, params in slots:
        if _header.RESERVED_SLOT.match(name):
            continue
        args = "".join(", %s: %s" % (p, _header.callback_type(t)) for t, p in params)
        out.append("    def %s(self%s) -> None: ..." % (name, args))
    out.append(_CLIENT_HEAD)
    for name, params in exports.items():
        if name in ("ReqCV_Init", "ReqCV_Exit"):
            continue
        args = "".join(", %s: %s" % (p, _header.argument_type(params, i)) for i, (t, p) in enumerate(params))
        out.append("    def %s(self%s) -> int:" % (name, args))
        doc = _header.request_doc(name, params, slot_names).replace("\n\n", " ")
        out.append('        """%s"""' % doc)
    out.append(_ASYNC)
    return "\n".join(out) + "\n"


def write_stub(out, decls):
    with open(out, "w", encoding="utf-8") as f:
        f.write(stub(decls))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--stub", help="also write the type stub (tarnel/__init__.pyi) here")
    parser.add_argument("--cc")
    parser.add_argument("-I", dest="include", action="append")
    parser.add_argument("header", nargs="?", default=DEFAULT_HEADER)
    args = parser.parse_args(argv)
    text = write(args.out, args.include or default_include_dirs(), args.header, args.cc)
    if args.stub:
        write_stub(args.stub, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
