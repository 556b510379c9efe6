"""The binding itself: every export and slot of the header reachable with the C compiler's layout,
the library lookup, records and argument conversion (no server needed)."""
import copy
import os
import pickle
import re
import subprocess
import sys

import cffi
import pytest

import tarnel
from conftest import LIBRARY, ROOT


def c_layout(tmp_path, members):
    """sizeof/offsetof as the C compiler lays out the header: {(type, member or None): value}."""
    lines = ['#include <stddef.h>', '#include <stdio.h>', '#include "tarnel/tarnel.h"', "int main(void) {"]
    for type_name, member in members:
        if member is None:
            lines.append('  printf("%%zu\\n", sizeof(%s));' % type_name)
        else:
            lines.append('  printf("%%zu\\n", offsetof(%s, %s));' % (type_name, member))
    lines.append("  return 0;\n}")
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines))
    program = tmp_path / "layout"
    includes = ["-I" + os.path.join(ROOT, "include"), "-I" + os.path.join(ROOT, "build", "include")]
    subprocess.run([os.environ.get("CC", "cc"), "-std=c99", *includes, str(source), "-o", str(program)], check=True)
    values = subprocess.run([str(program)], check=True, stdout=subprocess.PIPE, text=True).stdout.split()
    return dict(zip(members, map(int, values)))


def test_every_export_of_the_library_is_a_client_method(library):
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
    exported = set(re.findall(r" T (ReqCV_\w+)$", symbols, re.M))
    assert exported == set(tarnel.exported_names(library))
    client = tarnel.Client(library=library)
    for name in exported:
        method = getattr(client, name)
        assert callable(method), name


def test_every_slot_and_record_member_has_the_c_compilers_layout(tmp_path):
    ffi = tarnel.ffi
    slots = [name for name, _ in tarnel.slot_fields()]
    records = sorted({t.item.cname for _, ft in tarnel.slot_fields() for t in ft.args if t.kind == "pointer" and
                      t.item.kind == "struct"} |
                     {t.item.cname for n in tarnel.exported_names(LIBRARY)
                      for t in ffi.typeof(getattr(tarnel.load(LIBRARY), n)).args if t.kind == "pointer" and
                      t.item.kind == "struct" and t.item.cname != "CallbackTable"})
    records = [r.replace("struct ", "") for r in records]
    wanted = [("CallbackTable", None)] + [("CallbackTable", s) for s in slots]
    for r in records:
        wanted += [(r, None)] + [(r, m) for m, _ in ffi.typeof(r).fields]
    layout = c_layout(tmp_path, wanted)
    for (type_name, member), value in layout.items():
        python = ffi.sizeof(type_name) if member is None else ffi.offsetof(type_name, member)
        assert python == value, (type_name, member)
    assert layout[("CallbackTable", None)] == ffi.sizeof("void *") * len(slots)


def test_a_handler_installs_exactly_its_slots(library):
    """Its own slot methods, never tarnel.Handler's no-ops; the two link slots are always installed,
    since wait_connected follows them."""
    class Plain:
        def OnRtnConnected(self):
            pass

        def OnRspS13_QryTWAPOrder(self, row, ok, platform, error, last):
            pass

        not_a_slot = 1

    class Derived(tarnel.Handler):
        def OnRspS13_QryTWAPOrder(self, row, ok, platform, error_text, last):
            pass

    link = {"OnRtnConnected", "OnRtnDisconnected"}
    for handler, installed in [(Plain(), {"OnRtnConnected", "OnRspS13_QryTWAPOrder"}), (None, set()),
                               (object(), set()), (tarnel.Handler(), set()), (Derived(), {"OnRspS13_QryTWAPOrder"})]:
        client = tarnel.Client(handler, library=library)
        table = client._build_table()[0]
        filled = {name for name, _ in tarnel.slot_fields() if getattr(table[0], name) != tarnel.ffi.NULL}
        assert filled == installed | link, type(handler).__name__


def test_library_lookup_order(monkeypatch, tmp_path):
    missing = str(tmp_path / "nowhere" / "libtarnel.so")
    cases = [
        # (library= argument, TARNEL_LIBRARY, loads)
        (LIBRARY, missing, True),
        (None, LIBRARY, True),
        (missing, LIBRARY, False),  # an explicit library= is final: no fallback to the setting
    ]
    for argument, setting, loads in cases:
        monkeypatch.setenv("TARNEL_LIBRARY", setting)
        if loads:
            assert tarnel.load(argument) is not None
        else:
            with pytest.raises(tarnel.LibraryNotFound) as error:
                tarnel.load(argument)
            assert str(error.value).splitlines()[1:] == ["  library= argument: %s (no such file)" % argument]

    monkeypatch.setenv("TARNEL_LIBRARY", missing)
    monkeypatch.setattr(tarnel._native, "SYSTEM_NAME", "libtarnel-not-installed.so")
    with pytest.raises(tarnel.LibraryNotFound) as error:
        tarnel.load()
    message = str(error.value)
    for place in ["TARNEL_LIBRARY setting: " + missing,
                  "next to the package: " + os.path.join(os.path.dirname(tarnel.__file__),
                                                          "libtarnel-not-installed.so"),
                  "the system's loader: libtarnel-not-installed.so (",
                  "the system's loader: libtarnel-not-installed.so.0 ("]:
        assert place in message


def test_the_runtime_package_soname_is_found_by_the_loader(tmp_path):
    """A machine with only the runtime package has libtarnel.so.0 and no libtarnel.so."""
    folder = tmp_path / "lib"
    folder.mkdir()
    os.symlink(os.path.realpath(LIBRARY), folder / "libtarnel.so.0")
    env = dict(os.environ, LD_LIBRARY_PATH=str(folder))
    env.pop("TARNEL_LIBRARY", None)
    script = "import tarnel, os; tarnel.load(); print([p for p in open('/proc/self/maps').read().split() " \
             "if 'libtarnel' in p][0])"
    result = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == os.path.realpath(LIBRARY)


def test_record_members_of_every_kind_convert_both_ways():
    order = tarnel.record("S13TwapOrderRecord", {"text_1": "订单一"}, flag_1="B", int_1=-5, real_1=1.25)
    order.flag_2 = 49  # a flag may be given as its character code
    order.text_2 = b"\xb2\xe2"  # bytes pass unchanged
    assert (order.text_1, order.flag_1, order.flag_2, order.int_1, order.real_1, order.text_2, order.flag_3) == \
        ("订单一", "B", "1", -5, 1.25, "测", "")
    assert bytes(tarnel.ffi.buffer(order._data.text_1))[:7] == b"\xb6\xa9\xb5\xa5\xd2\xbb\x00"
    assert order.to_dict()["int_10"] == 0
    assert order == tarnel.record("S13TwapOrderRecord", order.to_dict())
    for copied in (copy.copy(order), copy.deepcopy(order), pickle.loads(pickle.dumps(order))):
        assert copied == order and copied._data != order._data


@pytest.mark.parametrize("build, error, words", [
    (lambda: tarnel.record("S13TwapOrderRecord", price=1), TypeError, "price"),
    (lambda: tarnel.record("NoSuchRecord"), TypeError, "NoSuchRecord"),
    (lambda: tarnel.record("S13TwapOrderRecord", int_1="7"), TypeError, "int_1"),
    (lambda: tarnel.record("S13TwapOrderRecord", real_1="1.5"), TypeError, "real_1"),
    (lambda: tarnel.record("S13TwapOrderRecord", int_1=2**31), OverflowError, "int_1"),
    (lambda: tarnel.record("S13TwapOrderRecord", flag_1="AB"), ValueError, "flag_1"),
    (lambda: tarnel.record("S13TwapOrderRecord", flag_1=300), ValueError, "flag_1"),
    (lambda: tarnel.record("S13TwapOrderRecord", text_3="123456789"), ValueError, "text_3"),  # 9 bytes in 9
    (lambda: tarnel.record("S13TwapOrderRecord", text_3="测试测试测"), ValueError, "text_3"),  # 10 GBK bytes
    (lambda: tarnel.record("S13TwapOrderRecord", text_1="\U0001f600"), UnicodeEncodeError, "gbk"),
])
def test_bad_record_members_raise(build, error, words):
    with pytest.raises(error, match=words):
        build()


def test_a_text_member_takes_its_width_less_the_terminator():
    assert tarnel.record("S13TwapOrderRecord", text_3="12345678").text_3 == "12345678"


@pytest.mark.parametrize("code, export, meaning", [
    (0, None, "success"),
    (-1, None, "refused: invalid arguments"),
    (-901, None, "empty message"),
    (-902, None, "not started or already stopped"),
    (-903, None, "not connected to both server ports"),
    (-101, None, "send result -1"),
    (-3, "ReqCV_Init", "ReqCV_Init: the receive thread did not start"),
    (-8, "ReqCV_Init", "linger option"),
    (-2, None, "sum of their results"),
    (-1806, "ReqCV_G_AddSpotBasket", "sum of their results"),
])
def test_describe(code, export, meaning):
    assert meaning in tarnel.describe(code, export)


def test_a_change_in_the_header_reaches_the_declarations(tmp_path):
    """A new export, record and slot list in a header are read with nothing written in Python; the
    preprocessor's leftovers that cdef cannot read (attributes, static assertions) are kept out."""
    sys.path.insert(0, os.path.join(ROOT, "python"))
    try:
        import gen_decls
    finally:
        del sys.path[0]
    (tmp_path / "tarnel").mkdir()
    (tmp_path / "tarnel" / "extra.h").write_text(
        '#include "tarnel/tarnel.h"\n'
        "typedef struct ExtraRecord { char text_1[8]; int32_t int_1; } __attribute__((aligned(8))) ExtraRecord;\n"
        "_Static_assert(sizeof(ExtraRecord) == 16,\n  \"layout (of the record)\");\n"
        "#define EXTRA_SLOTS(X) X(OnRspExtraOne) X(OnRspExtraTwo)\n"
        "#define EXTRA_SLOT(name) void (*name)(const ExtraRecord* row, bool last);\n"
        "typedef struct ExtraTable { EXTRA_SLOTS(EXTRA_SLOT) } ExtraTable;\n"
        "TARNEL_API int32_t ReqCV_Extra(const ExtraRecord* row, char flag);\n")
    text = gen_decls.generate([str(tmp_path), os.path.join(ROOT, "include")], "tarnel/extra.h")
    assert "_Static_assert" not in text and "__attribute__" not in text
    ffi = cffi.FFI()
    ffi.cdef(text)
    assert [name for name, _ in ffi.typeof("ExtraTable").fields] == ["OnRspExtraOne", "OnRspExtraTwo"]
    assert "int32_t ReqCV_Extra(const ExtraRecord* row, char flag);" in text
