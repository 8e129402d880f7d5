"""Builds the extension module with the project's CMake build: the build
folder is QX_BUILD_DIR (default: build/ at the top of the repository for
Debian's /usr/bin/python3, build-pythonX.Y for another interpreter), made
when it is missing; only the module and what it links are built there."""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # The module is built for the interpreter that installs it: Debian's
        # in the project's build folder, another in a build folder of its own.
        debian = os.path.realpath(sys.executable) == os.path.realpath("/usr/bin/python3")
        default = "build" if debian else f"build-python{sys.version_info[0]}.{sys.version_info[1]}"
        build = os.path.abspath(os.environ.get("QX_BUILD_DIR", os.path.join(TOP, default)))
        configure = ["cmake", "-S", TOP, "-B", build]
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            configure += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
        if not debian:
            configure.append(f"-DPython_EXECUTABLE={sys.executable}")
            try:
                import pybind11

                configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
            except ImportError:
                pass
        subprocess.run(configure, check=True)
        jobs = os.environ.get("QX_JOBS", str(min(5, os.cpu_count() or 1)))
        subprocess.run(["cmake", "--build", build, "--target", "qx32100_python", "-j", jobs],
                       check=True)
        built = os.path.join(build, "python", "qx32100")
        names = [n for n in os.listdir(built) if n.startswith("_qx32100") and n.endswith(".so")]
        if len(names) != 1:
            raise RuntimeError(f"the CMake build in {build} made no single extension module")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(built, names[0]), target)
        # The stubs that the build writes from the module's tables go beside it.
        for stub in ("__init__.pyi",):
            shutil.copyfile(os.path.join(built, stub), os.path.join(os.path.dirname(target), stub))


setup(ext_modules=[Extension("qx32100._qx32100", sources=[])], cmdclass={"build_ext": CMakeBuild})
