"""Finding the qx32100 Python package from inside Blender.

Debian's Blender runs the system Python, which does not see the virtual
environment that `make python` installs into. The package is looked for, in
this order, in the folder of the add-on's preference, in the folder of the
environment variable QX32100_PATH and on Blender's own sys.path (a package
that pip installed for the system Python). A folder may be a build folder
(build/, which holds python-venv/), a virtual environment, its site-packages
folder or any folder that holds qx32100/.
"""

import glob
import importlib
import inspect
import os
import sys

ENV_VAR = "QX32100_PATH"
PACKAGE = "qx32100"

# The maps the add-on knows how to put into a material, in panel order;
# which of them a package draws is read from its MAP_TABLE.
MATERIAL_MAPS = ("albedo", "alpha", "normal", "height", "roughness", "metallic", "ao")


class Found:
    """The package that was found (or why none was) and what it can draw."""

    def __init__(self, module=None, error="", where=""):
        self.module = module
        self.error = error
        self.where = where
        self.maps = ()
        self.presets = ()
        self.render_args = frozenset()
        if module is not None:
            self.maps = tuple(row[0] for row in getattr(module._qx32100, "MAP_TABLE", ()))
            self.presets = tuple(module.presets())
            self.render_args = _render_arguments(module)

    @property
    def ok(self):
        return self.module is not None

    def has_map(self, name):
        return name in self.maps

    def takes(self, argument):
        """Whether Texture.render takes the keyword argument."""
        return argument in self.render_args


def _render_arguments(module):
    """The keyword arguments of Texture.render: from its signature, and from
    the compiled method's docstring when the wrapper passes **kwargs on."""
    names = set()
    try:
        params = inspect.signature(module.Texture.render).parameters
        names.update(n for n, p in params.items() if p.kind != p.VAR_KEYWORD)
        if any(p.kind == p.VAR_KEYWORD for p in params.values()):
            doc = getattr(module._qx32100._Texture.render, "__doc__", "") or ""
            first = doc.split("\n", 1)[0]
            for part in first.split("(", 1)[-1].split(","):
                name = part.split(":")[0].split("=")[0].strip()
                if name.isidentifier():
                    names.add(name)
    except (TypeError, ValueError, AttributeError):
        pass
    return frozenset(names)


def site_dirs(path):
    """The folders under path that hold the package, best first: the
    site-packages of a virtual environment (path itself or path/python-venv),
    path itself, or the build folder's python/ (the compiled module beside
    the package's sources)."""
    path = os.path.abspath(os.path.expanduser(path))
    candidates = [path]
    for venv in (path, os.path.join(path, "python-venv")):
        candidates += sorted(glob.glob(os.path.join(venv, "lib", "python3*", "site-packages")))
    candidates.append(os.path.join(path, "python"))
    out = []
    for c in candidates:
        if os.path.isfile(os.path.join(c, PACKAGE, "__init__.py")) and c not in out:
            out.append(c)
    # The folder of the running Python's version first: a module compiled
    # for another version cannot load.
    tag = "python%d.%d" % sys.version_info[:2]
    out.sort(key=lambda c: 0 if tag in c.split(os.sep) else 1)
    return out


_added_paths = []
_cache = {"key": None, "found": None}


def _forget_loaded():
    for name in [n for n in sys.modules if n == PACKAGE or n.startswith(PACKAGE + ".")]:
        del sys.modules[name]


def _import_from(folder):
    """Imports the package from folder (None: from sys.path as it is)."""
    loaded = sys.modules.get(PACKAGE)
    if loaded is not None:
        here = os.path.dirname(os.path.dirname(os.path.abspath(loaded.__file__)))
        if folder is None or os.path.samefile(here, folder):
            return loaded
        _forget_loaded()
    if folder is not None:
        for p in _added_paths:
            while p in sys.path:
                sys.path.remove(p)
        _added_paths.clear()
        sys.path.insert(0, folder)
        _added_paths.append(folder)
    importlib.invalidate_caches()
    return importlib.import_module(PACKAGE)


def find(preference_path="", refresh=False):
    """The package as a Found: from preference_path, QX32100_PATH, then
    `import qx32100` as it is. Never raises; Found.error says what to do."""
    env_path = os.environ.get(ENV_VAR, "")
    key = (preference_path, env_path)
    if not refresh and _cache["key"] == key and _cache["found"] is not None:
        return _cache["found"]
    tried = []
    found = None
    for label, path in (("the add-on preference", preference_path), (ENV_VAR, env_path)):
        if not path:
            continue
        dirs = site_dirs(path)
        if not dirs:
            tried.append("%s '%s' holds no %s package" % (label, path, PACKAGE))
            continue
        try:
            module = _import_from(dirs[0])
            found = Found(module, where="%s (%s)" % (os.path.dirname(module.__file__), label))
            break
        except Exception as e:  # a broken or foreign build must not stop Blender
            _forget_loaded()
            tried.append("%s '%s': %s: %s" % (label, dirs[0], type(e).__name__, e))
    if found is None:
        try:
            module = _import_from(None)
            found = Found(module, where="%s (sys.path)" % os.path.dirname(module.__file__))
        except Exception as e:
            _forget_loaded()
            tried.append("import %s: %s: %s" % (PACKAGE, type(e).__name__, e))
    if found is None:
        found = Found(error="; ".join(tried))
    _cache["key"] = key
    _cache["found"] = found
    return found
