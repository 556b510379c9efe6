"""The declarations of the C interface and the shared library they are bound to."""
import os
import sys

import cffi

from . import _header

PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
DECLS_FILE = os.path.join(PACKAGE_DIR, "_decls.h")
LIBRARY_SETTING = "TARNEL_LIBRARY"
SYSTEM_NAME = "tarnel.dll" if sys.platform == "win32" else "libtarnel.so"
SONAME_VERSION = "0"  # the library's ABI version: libtarnel.so.0


class LibraryNotFound(OSError):
    """No shared library could be loaded; the message names every place looked at."""


def _load_decls():
    try:
        with open(DECLS_FILE, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        raise ImportError("tarnel: the declaration file %s is missing; install the package with pip so that "
                          "its build step generates it from the C header (%s)" % (DECLS_FILE, e)) from None


DECLS = _load_decls()
ffi = cffi.FFI()
ffi.cdef(DECLS)

# The header's parameter names, which cffi does not keep.
EXPORT_PARAMS = _header.exports(DECLS)
SLOT_PARAMS = _header.slots(DECLS)

_loaded = {}  # path or name -> library object; dlopen once per place


def system_names():
    """The names the system's loader is asked for: the development link name, then (on Linux) the
    runtime package's soname, which is all a machine without the development package has."""
    if sys.platform == "win32":
        return [SYSTEM_NAME]
    return [SYSTEM_NAME, SYSTEM_NAME + "." + SONAME_VERSION]


def candidates(library=None):
    """The places to look, in order, each as (description, what to hand to dlopen). An explicit
    library= is the only place: a caller who names a library never gets another one."""
    if library is not None:
        return [("library= argument", os.fspath(library))]
    places = []
    setting = os.environ.get(LIBRARY_SETTING)
    if setting:
        places.append((LIBRARY_SETTING + " setting", setting))
    places.append(("next to the package", os.path.join(PACKAGE_DIR, SYSTEM_NAME)))
    places += [("the system's loader", name) for name in system_names()]
    return places


def load(library=None):
    """Loads the library from the first place that has one (see candidates)."""
    tried = []
    for where, name in candidates(library):
        if name in _loaded:
            return _loaded[name]
        looks_like_path = os.sep in name or (os.altsep and os.altsep in name)
        if looks_like_path and not os.path.exists(name):
            tried.append("%s: %s (no such file)" % (where, name))
            continue
        try:
            lib = ffi.dlopen(name)
        except OSError as e:
            tried.append("%s: %s (%s)" % (where, name, e))
            continue
        _loaded[name] = lib
        return lib
    raise LibraryNotFound("tarnel: cannot load the library; looked at:\n  " + "\n  ".join(tried))


def exported_names(library=None):
    """Every function the header declares, as the loaded library's binding lists them."""
    lib = load(library)
    return sorted(dir(lib))


def slot_fields():
    """The callback table's slots in slot order: [(name, function-pointer ctype)]."""
    return [(name, field.type) for name, field in ffi.typeof("CallbackTable").fields]


def slot_type(name):
    """The function-pointer ctype of one slot."""
    return dict(ffi.typeof("CallbackTable").fields)[name].type
