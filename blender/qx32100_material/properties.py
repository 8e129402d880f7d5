"""The settings of a material's qx32100 drawing (Material.qx32100)."""

import zlib

import bpy

from . import live, material, preferences

_preset_items = []  # Blender needs the enum's items kept alive


def _presets(self, context):
    # A file keeps the item's number: numbering by name keeps the choice
    # when a package's list of presets grows.
    found = preferences.current()
    items = [(p, p, "The preset %s" % p, "NONE", zlib.crc32(p.encode()) & 0x7FFFFFFF)
             for p in found.presets]
    _preset_items[:] = items or [("NONE", "(no package)", "The qx32100 package was not found", "NONE", 0)]
    return _preset_items


def _changed(self, context):
    live.schedule(self.id_data)


def _scale_changed(self, context):
    material.set_displacement_scale(self.id_data, self.displacement_scale)


def _map_toggle(name):
    return bpy.props.BoolProperty(name=name.capitalize(), default=True,
                                  description="Draw the %s map into the material" % name,
                                  update=_changed)


class QX32100_PG_settings(bpy.types.PropertyGroup):
    source: bpy.props.EnumProperty(
        name="Source", items=[("PRESET", "Preset", "One of the package's presets"),
                              ("FILE", "File", "A texture file (.nxo, .qxd, .tif) or recipe (.json)")],
        default="PRESET", update=_changed)
    preset: bpy.props.EnumProperty(name="Preset", items=_presets, update=_changed)
    filepath: bpy.props.StringProperty(name="File", subtype="FILE_PATH", update=_changed,
                                       description="A texture file or recipe")
    seed: bpy.props.IntProperty(name="Seed", min=0, default=0, update=_changed,
                                description="Moves the pattern (0: as the texture is)")
    size: bpy.props.IntProperty(name="Size", min=8, max=8192, soft_max=4096, default=512,
                                update=_changed, description="Width and height of the maps")
    tiling: bpy.props.BoolProperty(name="Tiling", default=True, update=_changed,
                                   description="Turn seamless tiling on in every layer (off: as the "
                                   "texture sets it)")
    use_albedo: _map_toggle("albedo")
    use_alpha: _map_toggle("alpha")
    use_normal: _map_toggle("normal")
    use_height: _map_toggle("height")
    use_roughness: _map_toggle("roughness")
    use_metallic: _map_toggle("metallic")
    use_ao: _map_toggle("ao")
    normal_strength: bpy.props.FloatProperty(name="Normal Strength", min=0.0, soft_max=4.0,
                                             default=1.0, update=_changed)
    displacement_scale: bpy.props.FloatProperty(name="Displacement", min=0.0, soft_max=1.0,
                                                default=0.05, update=_scale_changed,
                                                description="Scale of the Displacement node")
    live: bpy.props.BoolProperty(name="Redraw on Change", default=True,
                                 description="Draw again shortly after a setting changes "
                                 "(sizes up to %d)" % live.LIVE_LIMIT)
    drawn: bpy.props.BoolProperty(default=False, options={"HIDDEN"})
    stale: bpy.props.BoolProperty(default=False, options={"HIDDEN"})
    last_error: bpy.props.StringProperty(options={"HIDDEN"})
    last_info: bpy.props.StringProperty(options={"HIDDEN"})
