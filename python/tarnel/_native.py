"""The declarations of the C interface and the shared library they are bound to."""
import os
import sys

import cffi

PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
DECLS_FILE = os.path.join(PACKAGE_DIR, "_decls.h")
LIBRARY_SETTING = "TARNEL_LIBRARY"
SYSTEM_NAME = "tarnel.dll" if sys.platform == "win32" else "libtarnel.so"


class LibraryNotFound(OSError):
    """No shared library could be loaded; the message names every place looked at."""


def _load_decls():
    try:
        with open(DECLS_FILE, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        raise ImportError("tarnel: the declaration file %s is missing; install the package with pip so that "
                          "its build step generates it from the C header (%s)" % (DECLS_FILE, e)) from None


ffi = cffi.FFI()
ffi.cdef(_load_decls())

_loaded = {}  # path or name -> library object; dlopen once per place


def candidates(library=None):
    """The places to look, in order, each as (description, what to hand to dlopen)."""
    places = []
    if library is not None:
        places.append(("library= argument", os.fspath(library)))
    setting = os.environ.get(LIBRARY_SETTING)
    if setting:
        places.append((LIBRARY_SETTING + " setting", setting))
    places.append(("next to the package", os.path.join(PACKAGE_DIR, SYSTEM_NAME)))
    places.append(("the system's loader", SYSTEM_NAME))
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
