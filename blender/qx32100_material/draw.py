"""Drawing the maps of a texture with the qx32100 package into the pixel
arrays that Blender's images take (no bpy here): RGBA float32, rows from the
bottom up, normals encoded into 0..1."""

import numpy as np


class DrawError(Exception):
    """A drawing that cannot be made; the message says why, for the user."""


def open_texture(module, source, preset, path):
    """The texture of a preset, or of a texture file or recipe at path."""
    if source == "PRESET":
        if not preset or preset not in module.presets():
            raise DrawError("choose a preset")
        return module.Texture.preset(preset)
    if not path:
        raise DrawError("choose a texture file or recipe")
    try:
        return module.Texture.load(path)
    except FileNotFoundError:
        raise DrawError("there is no file %s" % path) from None
    except (ValueError, OSError, RuntimeError, KeyError, TypeError) as e:
        raise DrawError("%s cannot be read: %s" % (path, e)) from None


def set_tiling(texture, tiling):
    """With tiling, turns seamless tiling on in every layer and the bump
    layer (Tiling 1); without, leaves the texture's own settings."""
    if not tiling:
        return
    for place in list(texture.layers) + [texture.bump]:
        try:
            place["Tiling"] = 1.0
        except (KeyError, ValueError, TypeError):
            pass  # a place without the setting draws as it is


def render_arguments(found, maps, seed, normal_strength):
    """The keyword arguments of Texture.render for these maps, with the
    package's optional arguments where it takes them."""
    kwargs = {"maps": list(maps), "seed": int(seed), "dtype": "float32"}
    if "normal" in maps:
        if found.takes("normal_strength"):
            kwargs["normal_strength"] = float(normal_strength)
        if found.takes("normal_convention"):
            # Blender's Normal Map node reads +y up (the OpenGL convention).
            kwargs["normal_convention"] = "opengl"
    return kwargs


def render_maps(found, texture, size, seed, maps, normal_strength=1.0):
    """The maps drawn at size x size, by name, each as to_rgba gives it."""
    kwargs = render_arguments(found, maps, seed, normal_strength)
    try:
        try:
            arrays = texture.render(size, size, **kwargs)
        except (ValueError, TypeError) as e:
            if "normal_convention" not in kwargs or "convention" not in str(e):
                raise
            # A convention name this package spells otherwise: its default
            # is the OpenGL one.
            del kwargs["normal_convention"]
            arrays = texture.render(size, size, **kwargs)
    except MemoryError:
        raise DrawError("not enough memory to draw %d x %d" % (size, size)) from None
    except (ValueError, TypeError, RuntimeError) as e:
        raise DrawError("the drawing failed: %s" % e) from None
    if not isinstance(arrays, dict):
        arrays = {maps[0]: arrays}
    return {name: to_rgba(name, arrays[name]) for name in maps}


def to_rgba(name, array):
    """array (height, width, channels), top row first, as Blender's pixels:
    (height, width, 4) float32, bottom row first. One channel is grey with
    alpha 1; a normal's -1..1 components are encoded as n / 2 + 0.5."""
    a = np.asarray(array, dtype=np.float32)
    if a.ndim == 2:
        a = a[:, :, None]
    if a.ndim != 3 or a.shape[2] < 1:
        raise DrawError("the %s map has the shape %s" % (name, a.shape))
    h, w, c = a.shape
    if name == "normal":
        a = a * 0.5 + 0.5
    out = np.ones((h, w, 4), dtype=np.float32)
    if c == 1:
        out[:, :, :3] = a
    else:
        out[:, :, : min(c, 4)] = a[:, :, :4]
    return np.ascontiguousarray(out[::-1])
