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
from collections import namedtuple as _namedtuple

from . import _qx32100

__all__ = ["Texture", "Layer", "LayerList", "Place", "Light", "Pin", "presets", "MAPS", "DTYPES"]

#: The maps that :meth:`Texture.render` draws, and their channels.
MAPS = {name: channels for name, channels, _colour, _holds in _qx32100.MAP_TABLE}
#: The sample types of :meth:`Texture.render`.
DTYPES = ("uint8", "uint16", "float32")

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
        return self._texture._handle.get_attr(self._where, self._index, name)

    def __setitem__(self, name, value):
        """Sets the attribute; whole-number attributes also take the names of
        their values ("Marble"), colours "#rrggbb[aa]" or (r, g, b[, a])."""
        self._texture._handle.set_attr(self._where, self._index, name, value)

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
        return self._texture._handle.insert_pin(self._index, location, left, right)

    def modify_pin(self, pin, location=None, left=None, right=None):
        """Changes a pin (None keeps a part); answers its index after the change."""
        return self._texture._handle.modify_pin(self._index, pin, location, left, right)

    def delete_pin(self, pin):
        """Deletes an inner pin (the end pins stay)."""
        self._texture._handle.delete_pin(self._index, pin)

    def color_at(self, t):
        """The colour map's colour at t (0..1) as (r, g, b, a)."""
        return self._texture._handle.color_at(self._index, t)

    def auto_color(self, foreground, background, mode):
        """Replaces the colour map by the automatic one of mode 0..16 made from
        the two colours."""
        self._texture._handle.auto_color(self._index, foreground, background, mode)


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
        if not isinstance(index, int):
            raise TypeError(f"layer indices are integers, not {type(index).__name__}")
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
        if not isinstance(index, int):
            raise TypeError(f"layer indices are integers, not {type(index).__name__}")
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
        return cls(_qx32100._Texture.from_block(bytes(block), picture_folder))

    def save(self, path):
        """Writes the texture: .nxo (texture file), .qxd (data block) or
        .json (recipe), by the name's extension."""
        self._handle.save(str(path))

    def to_recipe(self, full=False):
        """The recipe as a dict: what differs from a new texture (every
        setting with full)."""
        return _json.loads(self._handle.to_recipe_text(full))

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
        self._handle.apply_seed(seed)

    # -- drawing ------------------------------------------------------------
    def render(self, width, height, threads=0, step=1, dtype="uint8", maps="lit", seed=0,
               progress=None, tile=False):
        """Draws the texture at width x height.

        maps is one map name (the answer is its array) or a sequence of them
        (the answer is a dict by name): "lit" (RGBA: the picture, A the alpha
        map), "albedo" (4), "alpha" (1), "normal" (3), "height" (1). Each array
        has shape (height, width, channels) and dtype uint8, uint16 or
        float32. The lit RGB bytes are those of ``qxtex render`` of the same
        texture and size, at every thread count (0: one per core). seed moves
        the pattern as :meth:`apply_seed` would, on a copy. progress, when
        given, is called as progress(rows_done, height) now and then; an
        exception from it, or Ctrl-C (KeyboardInterrupt), stops the drawing.
        tile=True draws a seamless tile, as ``qxtex render --tile``: every
        layer and the bump repeat over the picture, periodically where the
        kind has a period of its own and blended otherwise (each fall-back is
        warned about with :mod:`warnings`). The GIL is released while drawing.
        """
        if isinstance(maps, (list, tuple)):
            maps = list(maps)
        return self._handle.render(width, height, threads, step, dtype, maps, seed, progress,
                                   tile)

    def __repr__(self):
        if self.closed:
            return "<Texture closed>"
        return f"<Texture of {len(self.layers)} layers>"
