"""What the package says about itself agrees with the C header: request signatures, the handler
base, the record types, the type stub and the version. The header is read here with pycparser (a C
parser of its own, not the package's reading of the declarations)."""
import ast
import importlib.metadata
import inspect
import os
import re
import sys
import warnings

import pycparser
import pytest
from pycparser import c_ast

import tarnel
from conftest import LIBRARY, ROOT

sys.path.insert(0, os.path.join(ROOT, "python"))
import gen_decls  # noqa: E402

del sys.path[0]


class _Header:
    """Exports, slots and records of the header, as pycparser reads the preprocessed text."""

    def __init__(self):
        self.decls = gen_decls.generate([os.path.join(ROOT, "include"), os.path.join(ROOT, "build", "include")])
        # pycparser knows no int32_t or bool: declare them for it.
        tree = pycparser.CParser().parse("typedef int int32_t; typedef _Bool bool;\n" + self.decls)
        self.exports, self.slots, self.records = {}, [], {}
        for node in tree.ext:
            if isinstance(node, c_ast.Decl) and isinstance(node.type, c_ast.FuncDecl):
                self.exports[node.name] = self._names(node.type)
            elif isinstance(node, c_ast.Typedef) and isinstance(node.type.type, c_ast.Struct):
                struct = node.type.type
                if node.name == "CallbackTable":
                    self.slots = [(d.name, self._names(d.type.type)) for d in struct.decls]
                else:
                    self.records[node.name] = [d.name for d in struct.decls]

    @staticmethod
    def _names(func):
        params = func.args.params if func.args is not None else []
        return [p.name for p in params if p.name is not None]


@pytest.fixture(scope="module")
def header():
    return _Header()


def _stub():
    with open(os.path.join(os.path.dirname(tarnel.__file__), "__init__.pyi"), encoding="utf-8") as f:
        text = f.read()
    classes = {node.name: node for node in ast.parse(text).body if isinstance(node, ast.ClassDef)}
    return text, classes


def _stub_methods(cls):
    return {f.name: [a.arg for a in f.args.args[1:]] for f in cls.body
            if isinstance(f, (ast.FunctionDef, ast.AsyncFunctionDef))}


def test_the_installed_declarations_and_stub_are_made_from_the_current_header(header):
    assert tarnel._native.DECLS == header.decls
    assert _stub()[0] == gen_decls.stub(header.decls)


def test_every_request_method_has_the_headers_parameter_names_in_code_and_stub(header):
    client = tarnel.Client(library=LIBRARY)
    stub = _stub_methods(_stub()[1]["Client"])
    requests = {n: p for n, p in header.exports.items() if n not in ("ReqCV_Init", "ReqCV_Exit")}
    assert len(requests) == len(tarnel.exported_names(LIBRARY)) - 2
    for name, params in requests.items():
        assert list(inspect.signature(getattr(client, name)).parameters) == params, name
        if name in ("ReqCV_ISSTOCKINIT", "ReqCV_G_AddSpotBasket"):  # after a call too, on the instance
            with pytest.raises(Exception):
                getattr(client, name)()
            assert list(inspect.signature(getattr(client, name)).parameters) == params, name
            assert getattr(client, name).__doc__ == getattr(tarnel.Client, name).__doc__
        assert list(inspect.signature(getattr(tarnel.Client, name)).parameters) == ["self"] + params, name
        assert stub[name] == params, name
        doc = getattr(tarnel.Client, name).__doc__
        assert doc.startswith("int32_t %s(" % name), name
        answer = "OnRsp" + name[len("ReqCV_"):]
        assert (answer in dict(header.slots)) == ("Answered on the handler's %s " % answer in doc), name


def test_the_handler_base_has_every_slot_with_its_parameter_names(header):
    stub = _stub_methods(_stub()[1]["Handler"])
    named = [(n, p) for n, p in header.slots if not re.match(r"reserved_\d+$", n)]
    assert len(named) > 600
    for name, params in named:
        assert list(inspect.signature(getattr(tarnel.Handler, name)).parameters) == ["self"] + params, name
        assert stub[name] == params, name
    assert set(stub) == {n for n, _ in named}
    assert tarnel.Handler().OnRspS13_QryTWAPOrder(None, True, 1, None, True) is None


def test_every_record_type_is_a_class_with_its_members(header):
    _, classes = _stub()
    for name, members in header.records.items():
        cls = getattr(tarnel, name)
        assert issubclass(cls, tarnel.Record) and cls.__name__ == name
        assert list(cls().to_dict()) == members, name
        stub_members = [n.target.id for n in classes[name].body if isinstance(n, ast.AnnAssign)]
        assert stub_members == members, name
    order = tarnel.S13TwapOrderRecord({"text_1": "k1"}, real_1=1.5)
    assert order == tarnel.record("S13TwapOrderRecord", text_1="k1", real_1=1.5)
    assert order.type_name == "S13TwapOrderRecord" and isinstance(order, tarnel.S13TwapOrderRecord)


def test_annotations_say_the_python_types():
    sig = inspect.signature(tarnel.Client.ReqCV_G_AddSpotBasket)
    rows = str(sig.parameters["rows"].annotation)
    assert "Sequence" in rows and "SpotBasketRow" in rows
    assert sig.parameters["count"].annotation is int and sig.return_annotation is int
    assert "str" in str(sig.parameters["name"].annotation)
    order = str(inspect.signature(tarnel.Client.ReqCV_S13_AddTWAPOrder).parameters["order"].annotation)
    assert "S13TwapOrderRecord" in order and "Sequence" not in order
    slot = inspect.signature(tarnel.Handler.OnRspS05_UptTWAPOrderVolumeDetail).parameters
    assert slot["record"].annotation is tarnel.VolumeRecord and slot["ok"].annotation is bool


@pytest.mark.parametrize("methods, warned", [
    (["OnRspIsStockInit"], ["OnRspIsStockInit"]),  # misspelt: the slot is OnRspISSTOCKINIT
    (["OnRtnConected", "OnRspISSTOCKINIT"], ["OnRtnConected"]),
    (["OnRspISSTOCKINIT", "OnRtnConnected", "on_something"], []),
])
def test_a_handler_method_that_is_no_slot_is_warned_about(methods, warned):
    handler = type("MyHandler", (tarnel.Handler,), {m: (lambda self, *a: None) for m in methods})()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        tarnel.Client(handler, library=LIBRARY)
        tarnel.AsyncClient(handler, library=LIBRARY)
    messages = [str(w.message) for w in caught][:len(caught) // 2]
    assert len(messages) == len(warned)
    for name, message in zip(warned, messages):
        assert message.startswith("MyHandler.%s is not a callback slot" % name)
    assert all(w.filename == __file__ for w in caught)  # points at the line that built the client


def test_the_version_is_the_cmake_projects():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"project\(tarnel VERSION ([0-9.]+)", f.read()).group(1)
    assert tarnel.__version__ == version
    assert importlib.metadata.version("tarnel") == version
