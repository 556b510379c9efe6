"""The package's one build step: the flat declarations cffi reads, made from the C header, the type
stub made from those, and the version taken from the CMake project.

Settings read here: TARNEL_INCLUDE_DIRS (the folders holding tarnel/tarnel.h and anything it
includes; default ../include and ../build/include), CC (the C preprocessor's compiler driver;
default cc), TARNEL_DECLS (a declaration file made earlier, used as it is instead of running the
preprocessor), TARNEL_BUNDLE_LIBRARY (a libtarnel.so or tarnel.dll to ship inside the package; the
wheel then carries the platform's tag).
"""
import os
import shutil
import sys
import sysconfig

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_decls  # noqa: E402

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70 keeps it in the wheel package
    from wheel.bdist_wheel import bdist_wheel

LIBRARY_NAMES = ("libtarnel.so", "tarnel.dll")


def bundled_library():
    return os.environ.get("TARNEL_BUNDLE_LIBRARY") or None


class BuildWithDecls(build_py):
    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "tarnel")
        os.makedirs(target, exist_ok=True)
        prebuilt = os.environ.get("TARNEL_DECLS")
        decls = os.path.join(target, "_decls.h")
        if prebuilt:
            shutil.copyfile(prebuilt, decls)
        else:
            gen_decls.write(decls, gen_decls.default_include_dirs())
        with open(decls, encoding="utf-8") as f:
            gen_decls.write_stub(os.path.join(target, "__init__.pyi"), f.read())
        with open(os.path.join(target, "_version.py"), "w") as f:
            f.write('__version__ = "%s"\n' % VERSION)
        # The build folder outlives a build: a library bundled once must not ride along later.
        for name in os.listdir(target):
            if name.startswith(LIBRARY_NAMES):
                os.remove(os.path.join(target, name))
        bundle = bundled_library()
        if bundle:
            shutil.copyfile(bundle, os.path.join(target, os.path.basename(bundle)))


class BinaryWhenBundled(Distribution):
    """With a library inside, the package is no longer pure Python: it installs as platform code."""

    def has_ext_modules(self):
        return bool(bundled_library())


class WheelTaggedByBundle(bdist_wheel):
    """A plain wheel is pure Python ("any"); one that carries a library is for that library's
    platform only, and its name says which."""

    def get_tag(self):
        bundle = bundled_library()
        if not bundle:
            return super().get_tag()
        if bundle.lower().endswith(".dll"):
            platform = "win_amd64"
        else:
            platform = (self.plat_name or sysconfig.get_platform()).replace("-", "_").replace(".", "_")
        return "py3", "none", platform


VERSION = gen_decls.project_version()

setup(version=VERSION, distclass=BinaryWhenBundled,
      cmdclass={"build_py": BuildWithDecls, "bdist_wheel": WheelTaggedByBundle})
