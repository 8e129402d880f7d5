"""Procedural textures over the qx32100 library, with NumPy arrays.

A :class:`Texture` owns its texture in the library and frees it when it is
closed: at the end of a ``with`` block, by :meth:`Texture.close`, or when it
is collected. Attributes are read and written by the library's names,
compared without regard to case as ``qxtex set`` compares them::

    import qx32100
    with qx32100.Texture.preset("marble") as texture:
        texture.layers[0]["Turbulence"] = 0.8
        picture = texture.render(512, 512)      # (512, 512, 4) uint8, RGBA
        texture.save("marble.nxo")

:mod:`qx32100.batch` writes many variations, on this machine or on a Dask
cluster.
"""

from __future__ import annotations

import json as _json
import operator as _operator
import os as _os
from collections import namedtuple as _namedtuple

import numpy as _np

from . import _qx32100

__all__ = ["Texture", "Layer", "LayerList", "Place", "Light", "Pin", "presets", "MAPS", "DTYPES",
           "__version__"]

#: The package's version: that of the library it carries.
__version__ = "{}.{}.{}".format(_qx32100.VERSION // 10000, _qx32100.VERSION // 100 % 100,
                                _qx32100.VERSION % 100)

#: The maps that :meth:`Texture.render` draws, and their channels.
MAPS = {name: channels for name, channels, _colour, _holds in _qx32100.MAP_TABLE}
#: The sample types of :meth:`Texture.render`.
DTYPES = ("uint8", "uint16", "float32")


def _whole(value, what, low=None, high=None):
    """value as an int (NumPy's integers too), in low..high: TypeError or
    ValueError naming what it is."""
    if isinstance(value, (bool, _np.bool_)):
        raise TypeError(f"{what} is a whole number, not {type(value).__name__}")
    try:
        value = _operator.index(value)
    except TypeError:
        raise TypeError(f"{what} is a whole number, not {type(value).__name__}") from None
    if (low is not None and value < low) or (high is not None and value > high):
        if high is None:
            raise ValueError(f"{what} must be {low} or more, not {value}")
        raise ValueError(f"{what} {value} is outside {low}..{high}")
    return value


def _dtype_name(dtype):
    """The name in DTYPES of dtype: the name itself, a NumPy type (np.uint8)
    or dtype; ValueError or TypeError naming the choices."""
    choices = "'uint8', 'uint16' and 'float32' (or NumPy's types of them)"
    try:
        name = _np.dtype(dtype).name if dtype is not None else None
    except TypeError:
        raise TypeError(f"dtype {dtype!r} is none of {choices}") from None
    if name not in DTYPES:
        raise ValueError(f"dtype {dtype!r} is none of {choices}")
    return name


def _map_list(maps):
    """maps as one name (str) or a list of names, each checked."""
    if isinstance(maps, str):
        names = [maps]
    elif isinstance(maps, (list, tuple)):
        names = list(maps)
    else:
        raise TypeError(f"maps is a map name or a sequence of them, such as ('lit', 'normal'), "
                        f"not {type(maps).__name__}")
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"maps is a map name or a sequence of map names; {name!r} is no str")
        if name not in MAPS:
            raise ValueError(f"'{name}' is no map; the maps are {_names(MAPS)}")
    return maps if isinstance(maps, str) else names


def _names(choices):
    quoted = [f"'{c}'" for c in choices]
    return ", ".join(quoted[:-1]) + " and " + quoted[-1] if len(quoted) > 1 else quoted[0]


def _drawing_args(width, height, threads, step, dtype, maps, seed, progress):
    """The arguments of Texture.render as the module takes them, NumPy's
    integers and types accepted, each wrong one named in Python's words."""
    width = _whole(width, "width", 1, 32767)
    height = _whole(height, "height", 1, 32767)
    threads = _whole(threads, "threads (0: one per core)", 0)
    step = _whole(step, "step", 1, 32767)
    seed = _whole(seed, "seed", 0, 2**64 - 1)
    if progress is not None and not callable(progress):
        raise TypeError(f"progress is None or a callable progress(rows_done, height), "
                        f"not {type(progress).__name__}")
    return width, height, threads, step, _dtype_name(dtype), _map_list(maps), seed


def _real(value, what):
    """value as a float (NumPy's numbers too): TypeError naming what it is."""
    if isinstance(value, (bool, _np.bool_, str, bytes)):
        raise TypeError(f"{what} is a number, not {type(value).__name__}")
    try:
        return float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what} is a number, not {type(value).__name__}") from None


def _attr_name(name):
    if not isinstance(name, str):
        raise TypeError(f"attributes are named by a str, such as 'Turbulence' (keys() lists them), "
                        f"not {type(name).__name__}")
    return name


def _plain(value):
    """An attribute's value with NumPy's numbers (and arrays) made Python's."""
    if isinstance(value, _np.ndarray):
        return tuple(_plain(v) for v in value.tolist())
    if isinstance(value, _np.generic):
        return value.item()
    if isinstance(value, (list, tuple)):
        return type(value)(_plain(v) for v in value)
    return value


#: A pin of a layer's colour map: its kind ("start", "end", "smooth",
#: "step"), its location in 0..1 and its left and right colours (r, g, b, a).
Pin = _namedtuple("Pin", "kind location left right")


def presets():
    """The names of the presets, for :meth:`Texture.preset`."""
    return list(_qx32100.presets())


class Place:
    """The attributes of one place of a texture (a layer, the bump layer, the
    global settings, the lighting or a light), as items by name."""

    _where = ""

    def __init__(self, texture, index=0):
        self._texture = texture
        self._index = index

    def __getitem__(self, name):
        """The attribute's value: float, int, colour (r, g, b, a), point
        (x, y, z) or str. KeyError names the valid attributes."""
        return self._texture._handle.get_attr(self._where, self._index, _attr_name(name))

    def __setitem__(self, name, value):
        """Sets the attribute; whole-number attributes also take the names of
        their values ("Marble"), colours "#rrggbb[aa]" or (r, g, b[, a])."""
        self._texture._handle.set_attr(self._where, self._index, _attr_name(name), _plain(value))

    def keys(self):
        """The names of every attribute of this place."""
        return list(_qx32100._Texture.attr_names(self._where))

    def items(self):
        """(name, value) of every attribute that can be read here."""
        out = []
        for name in self.keys():
            try:
                out.append((name, self[name]))
            except KeyError:
                pass
        return out

    def __contains__(self, name):
        try:
            self[name]
            return True
        except (KeyError, ValueError):
            return False

    def __repr__(self):
        return f"<{type(self).__name__} {self._where} {self._index}>"


class Layer(Place):
    """A colour layer: its attributes, its colour map's pins and the
    automatic colour maps. A layer is named by its index: after layers are
    inserted, deleted or moved, take it again from :attr:`Texture.layers`."""

    _where = "layer"

    @property
    def index(self):
        """The layer's index in the texture."""
        return self._index

    @property
    def pins(self):
        """The pins of the layer's colour map, in order, as :class:`Pin`."""
        return [Pin(*p) for p in self._texture._handle.pins(self._index)]

    def insert_pin(self, location, left, right=None):
        """Puts a pin at location (0..1) with its left and right colours (right
        defaults to left); answers the new pin's index."""
        return self._texture._handle.insert_pin(self._index, _real(location, "location"),
                                                _plain(left), _plain(right))

    def modify_pin(self, pin, location=None, left=None, right=None):
        """Changes a pin (None keeps a part); answers its index after the change."""
        location = None if location is None else _real(location, "location")
        return self._texture._handle.modify_pin(self._index, _whole(pin, "pin"), location,
                                                _plain(left), _plain(right))

    def delete_pin(self, pin):
        """Deletes an inner pin (the end pins stay)."""
        self._texture._handle.delete_pin(self._index, _whole(pin, "pin"))

    def color_at(self, t):
        """The colour map's colour at t (0..1) as (r, g, b, a)."""
        return self._texture._handle.color_at(self._index, _real(t, "t"))

    def auto_color(self, foreground, background, mode):
        """Replaces the colour map by the automatic one of mode 0..16 made from
        the two colours."""
        self._texture._handle.auto_color(self._index, _plain(foreground), _plain(background),
                                         _whole(mode, "mode"))


class Bump(Place):
    """The bump layer."""

    _where = "bump"


class Settings(Place):
    """The texture's global settings (geometry, bevel, name, ...)."""

    _where = "global"


class Lighting(Place):
    """What the lighting holds for all the lights."""

    _where = "lighting"


class Light(Place):
    """One of the three lights (1..3)."""

    _where = "light"


class LayerList:
    """The colour layers of a texture, list-like: len, index, iterate,
    :meth:`add`, :meth:`insert`, ``del`` / :meth:`delete`, :meth:`move`."""

    def __init__(self, texture):
        self._texture = texture

    def __len__(self):
        return self._texture._handle.layer_count()

    def _index(self, index):
        index = _whole(index, "a layer index")
        count = len(self)
        if index < 0:
            index += count
        if not 0 <= index < count:
            raise IndexError(f"layer {index} does not exist (the texture has {count} layers)")
        return index

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [Layer(self._texture, i) for i in range(len(self))[index]]
        return Layer(self._texture, self._index(index))

    def __iter__(self):
        return iter([Layer(self._texture, i) for i in range(len(self))])

    def add(self):
        """Adds a new layer at the end; answers it."""
        return self.insert(len(self))

    def insert(self, index):
        """Inserts a new layer at index (0..len); answers it."""
        index = _whole(index, "a layer index")
        if index < 0:
            index += len(self)
        self._texture._handle.insert_layer(index)
        return Layer(self._texture, index)

    def delete(self, index):
        """Deletes the layer at index."""
        self._texture._handle.delete_layer(self._index(index))

    __delitem__ = delete

    def move(self, source, target):
        """Moves the layer at source to target."""
        self._texture._handle.move_layer(self._index(source), self._index(target))

    def __repr__(self):
        return f"<LayerList of {len(self)}>"


class Texture:
    """A texture of the library. ``Texture()`` is a new texture with the
    library's defaults; see also :meth:`preset`, :meth:`load` and
    :meth:`from_recipe`. Use it as a context manager, or :meth:`close` it, to
    free it at once."""

    def __init__(self, _handle=None):
        self._handle = _handle if _handle is not None else _qx32100._Texture()

    # -- making and keeping -------------------------------------------------
    @classmethod
    def preset(cls, name):
        """The texture of a preset (:func:`presets` lists them); KeyError
        names the presets for an unknown name."""
        if not isinstance(name, str):
            raise TypeError(f"a preset is named by a str (one of {_names(presets())}), "
                            f"not {type(name).__name__}")
        return cls(_qx32100._Texture.preset(name))

    @classmethod
    def load(cls, path):
        """A texture file (.nxo, data block .qxd, TIFF with the texture tag)
        or a recipe (.json). FileNotFoundError when it is missing,
        ValueError naming where a damaged file is damaged."""
        return cls(_qx32100._Texture.load(str(path)))

    @classmethod
    def from_recipe(cls, recipe):
        """A texture from a recipe: a dict, or its JSON text. ValueError names
        the place in the recipe that is wrong."""
        if isinstance(recipe, dict):
            text = _json.dumps(recipe)
        elif isinstance(recipe, (str, bytes)):
            text = recipe.decode() if isinstance(recipe, bytes) else recipe
        else:
            raise TypeError(f"a recipe is a dict or JSON text, not {type(recipe).__name__}")
        return cls(_qx32100._Texture.from_recipe_text(text, "recipe"))

    @classmethod
    def from_block(cls, block, picture_folder=""):
        """A texture from its data block (:meth:`to_block`)."""
        if not isinstance(block, (bytes, bytearray, memoryview)):
            raise TypeError(f"a data block is bytes, not {type(block).__name__}")
        if not isinstance(picture_folder, (str, _os.PathLike)):
            raise TypeError(f"picture_folder is a folder's path, not "
                            f"{type(picture_folder).__name__}")
        return cls(_qx32100._Texture.from_block(bytes(block), _os.fspath(picture_folder)))

    def save(self, path):
        """Writes the texture: .nxo (texture file), .qxd (data block) or
        .json (recipe), by the name's extension."""
        self._handle.save(str(path))

    def to_recipe(self, full=False):
        """The recipe as a dict: what differs from a new texture (every
        setting with full)."""
        if not isinstance(full, (bool, _np.bool_)):
            raise TypeError(f"full is True or False, not {type(full).__name__}")
        return _json.loads(self._handle.to_recipe_text(bool(full)))

    def to_block(self):
        """The texture's data block as bytes."""
        return self._handle.to_block()

    def copy(self):
        """An independent copy."""
        return Texture(self._handle.copy())

    def close(self):
        """Frees the texture; any later use raises ValueError."""
        self._handle.close()

    @property
    def closed(self):
        return self._handle.closed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __copy__(self):
        return self.copy()

    # -- parts --------------------------------------------------------------
    @property
    def layers(self):
        """The colour layers, list-like."""
        return LayerList(self)

    @property
    def bump(self):
        """The bump layer."""
        return Bump(self)

    @property
    def settings(self):
        """The global settings."""
        return Settings(self)

    @property
    def lighting(self):
        """The settings of the lighting as a whole."""
        return Lighting(self)

    @property
    def lights(self):
        """The three lights, lights[0] .. lights[2]."""
        return [Light(self, i) for i in (1, 2, 3)]

    @property
    def picture_folder(self):
        """The folder that relative picture names are taken from."""
        return self._handle.picture_folder

    @picture_folder.setter
    def picture_folder(self, folder):
        self._handle.picture_folder = str(folder)

    def apply_seed(self, seed):
        """Moves every layer's pattern by the seed's offsets, as ``qxtex
        --seed`` does (0 changes nothing)."""
        self._handle.apply_seed(_whole(seed, "seed", 0, 2**64 - 1))

    # -- drawing ------------------------------------------------------------
    def render(self, width, height, threads=0, step=1, dtype="uint8", maps="lit", seed=0,
               progress=None, normal_strength=None, normal_convention=None, tile=False):
        """Draws the texture at width x height.

        maps is one map name (the answer is its array) or a sequence of them
        (the answer is a dict by name): "lit" (RGBA: the picture, A the alpha
        map), "albedo" (4), "alpha" (1), "normal" (3), "height" (1), and the
        host's physically based channels "roughness", "metallic" and "ao"
        (1 each, worked out from the same drawing; see MAP_TABLE). Each array
        has shape (height, width, channels) and dtype uint8, uint16 or
        float32. The lit RGB bytes are those of ``qxtex render`` of the same
        texture and size, at every thread count (0: one per core). seed moves
        the pattern as :meth:`apply_seed` would, on a copy. progress, when
        given, is called as progress(rows_done, height) now and then; an
        exception from it, or Ctrl-C (KeyboardInterrupt), stops the drawing.
        The GIL is released while drawing. normal_strength K (above 0, at
        most 32) scales the normal map's slopes, n -> normalize(K nx, K ny,
        nz), and the height map's procedural relief with them;
        normal_convention "directx" flips the normal map's green (y down the
        picture) from "opengl" (y up). Either left None takes the texture's
        own (a recipe's "normalStrength", "normalConvention"; else 1 and
        "opengl"). The height map carries the bump's relief in picture
        widths (a value d stands d x width pixels deep).
        tile=True draws a seamless tile, as ``qxtex render --tile``: every
        layer and the bump repeat over the picture, periodically where the
        kind has a period of its own and blended otherwise (each fall-back is
        warned about with :mod:`warnings`).
        """
        width, height, threads, step, dtype, maps, seed = _drawing_args(
            width, height, threads, step, dtype, maps, seed, progress)
        if isinstance(maps, (list, tuple)):
            maps = list(maps)
        return self._handle.render(width, height, threads, step, dtype, maps, seed, progress,
                                   normal_strength, normal_convention, tile)

    def __repr__(self):
        if self.closed:
            return "<Texture closed>"
        return f"<Texture of {len(self.layers)} layers>"
