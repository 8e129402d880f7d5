"""qx32100 Material: draws qx32100 textures and their material maps into
packed images and a Principled BSDF node tree (Properties > Material >
qx32100 Texture)."""

bl_info = {
    "name": "qx32100 Material",
    "author": "qx32100",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "Properties > Material > qx32100 Texture",
    "description": "Materials from qx32100 procedural textures and their maps",
    "category": "Material",
}

import bpy

from . import live, operators, panel, preferences, properties

_classes = (
    preferences.QX32100_AP_preferences,
    properties.QX32100_PG_settings,
    operators.QX32100_OT_draw_material,
    operators.QX32100_OT_find_package,
    panel.QX32100_PT_material,
)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)
    bpy.types.Material.qx32100 = bpy.props.PointerProperty(type=properties.QX32100_PG_settings)


def unregister():
    live.cancel()
    del bpy.types.Material.qx32100
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
