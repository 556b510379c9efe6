"""Wheels: a plain one never carries a library, even built after a bundled one in the same folder;
a bundled one is tagged with its library's platform."""
import os
import shutil
import subprocess
import sys
import zipfile

import pytest

from conftest import LIBRARY, ROOT


def build_wheel(source, out, bundle=None):
    env = dict(os.environ, TARNEL_INCLUDE_DIRS=os.pathsep.join([os.path.join(ROOT, "include"),
                                                                 os.path.join(ROOT, "build", "include")]))
    env.pop("TARNEL_BUNDLE_LIBRARY", None)
    if bundle:
        env["TARNEL_BUNDLE_LIBRARY"] = str(bundle)
    before = set(os.listdir(out))
    subprocess.run([sys.executable, "-m", "pip", "wheel", "-q", "--no-build-isolation", "--no-index", "--no-deps",
                    str(source), "-w", str(out)], env=env, check=True, cwd=source, stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE, timeout=300)
    (made,) = set(os.listdir(out)) - before
    with zipfile.ZipFile(os.path.join(out, made)) as wheel:
        return made, set(wheel.namelist())


@pytest.fixture
def source(tmp_path):
    """The package's sources in a folder of their own, next to a copy of the CMake project file, so
    that the build folder it leaves is this test's alone."""
    folder = tmp_path / "src" / "python"
    shutil.copytree(os.path.join(ROOT, "python"), folder,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    shutil.copy(os.path.join(ROOT, "CMakeLists.txt"), tmp_path / "src" / "CMakeLists.txt")
    return folder


def test_plain_and_bundled_wheels(source, tmp_path):
    import tarnel
    version = tarnel.__version__
    # What a bundled build of an earlier version of the package left in the build folder.
    stale = source / "build" / "lib" / "tarnel"
    stale.mkdir(parents=True)
    shutil.copy(LIBRARY, stale / "libtarnel.so")
    dll = tmp_path / "tarnel.dll"
    dll.write_bytes(b"MZ stand-in")
    cases = [
        # (bundle, wheel name, library inside)
        (LIBRARY, "tarnel-%s-py3-none-linux_x86_64.whl" % version, "tarnel/libtarnel.so"),
        (None, "tarnel-%s-py3-none-any.whl" % version, None),  # after a bundled build in the same folder
        (dll, "tarnel-%s-py3-none-win_amd64.whl" % version, "tarnel/tarnel.dll"),
    ]
    for bundle, name, library in cases:
        out = tmp_path / ("out-%s" % name)
        out.mkdir()
        made, files = build_wheel(source, out, bundle)
        assert made == name
        assert {"tarnel/_decls.h", "tarnel/__init__.pyi", "tarnel/py.typed", "tarnel/_version.py"} <= files
        carried = {f for f in files if os.path.basename(f).startswith(("libtarnel", "tarnel.dll"))}
        assert carried == ({library} if library else set()), name
