#!/usr/bin/env python3
"""Turns the public C header into the flat declaration text that cffi's cdef reads.

The C preprocessor does the work: it expands the header's slot and record macros exactly as a C
compiler sees them, so Python never keeps a second copy of the interface. What cdef cannot read is
kept out: the system headers are replaced by empty stand-ins (cffi knows int32_t and bool itself),
attributes are defined away, and static assertions (compile-time checks of the layout) dropped.

    gen_decls.py --out FILE [--cc CC] [-I DIR]... [HEADER]

Include folders: the -I options, else the TARNEL_INCLUDE_DIRS setting (folders separated by the
platform's path separator), else ../include and ../build/include beside this file.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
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


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--cc")
    parser.add_argument("-I", dest="include", action="append")
    parser.add_argument("header", nargs="?", default=DEFAULT_HEADER)
    args = parser.parse_args(argv)
    write(args.out, args.include or default_include_dirs(), args.header, args.cc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
