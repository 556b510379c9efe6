"""The package's one build step: the flat declarations cffi reads, made from the C header.

Settings read here: TARNEL_INCLUDE_DIRS (the folders holding tarnel/tarnel.h and anything it
includes; default ../include and ../build/include), CC (the C preprocessor's compiler driver;
default cc), TARNEL_DECLS (a declaration file made earlier, used as it is instead of running the
preprocessor), TARNEL_BUNDLE_LIBRARY (a libtarnel.so or tarnel.dll to ship inside the package).
"""
import os
import shutil
import sys

from setuptools import setup
from setuptools.command.build_py import build_py

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_decls  # noqa: E402


class BuildWithDecls(build_py):
    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "tarnel")
        os.makedirs(target, exist_ok=True)
        prebuilt = os.environ.get("TARNEL_DECLS")
        if prebuilt:
            shutil.copyfile(prebuilt, os.path.join(target, "_decls.h"))
        else:
            gen_decls.write(os.path.join(target, "_decls.h"), gen_decls.default_include_dirs())
        bundle = os.environ.get("TARNEL_BUNDLE_LIBRARY")
        if bundle:
            shutil.copyfile(bundle, os.path.join(target, os.path.basename(bundle)))


setup(cmdclass={"build_py": BuildWithDecls})
