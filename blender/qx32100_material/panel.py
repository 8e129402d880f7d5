"""The panel in the material properties."""

import bpy

from . import live, package, preferences

_NOTES = {
    "roughness": "BSDF Roughness left at its default",
    "metallic": "BSDF Metallic left at its default",
    "ao": "no ambient occlusion",
}


class QX32100_PT_material(bpy.types.Panel):
    bl_label = "qx32100 Texture"
    bl_space_type = "PROPERTIES"
    bl_region_type = "WINDOW"
    bl_context = "material"

    @classmethod
    def poll(cls, context):
        return getattr(context, "material", None) is not None

    def draw(self, context):
        layout = self.layout
        found = preferences.current()
        if not found.ok:
            preferences.draw_missing(layout, found)
            return
        settings = context.material.qx32100
        layout.use_property_split = True
        layout.use_property_decorate = False

        layout.row().prop(settings, "source", expand=True)
        if settings.source == "PRESET":
            layout.prop(settings, "preset")
        else:
            layout.prop(settings, "filepath")
        layout.prop(settings, "seed")
        layout.prop(settings, "size")
        layout.prop(settings, "tiling")

        maps = layout.column(heading="Maps", align=True)
        missing = []
        for name in package.MATERIAL_MAPS:
            if found.has_map(name):
                maps.prop(settings, "use_" + name, text=name.capitalize())
            else:
                missing.append(name)
        if found.takes("normal_strength"):
            row = layout.row()
            row.active = settings.use_normal
            row.prop(settings, "normal_strength")
        row = layout.row()
        row.active = found.has_map("height") and settings.use_height
        row.prop(settings, "displacement_scale")
        if missing:
            box = layout.box()
            box.label(text="This qx32100 draws no %s map:" % ", ".join(missing), icon="INFO")
            for name in missing:
                if name in _NOTES:
                    box.label(text="  %s: %s" % (name, _NOTES[name]))

        layout.prop(settings, "live")
        row = layout.row()
        row.scale_y = 1.4
        row.operator("qx32100.draw_material", icon="SHADING_TEXTURE",
                     text="Draw Again" if settings.drawn else "Draw Material")
        if settings.drawn and settings.stale:
            note = "changed: press Draw Again"
            if settings.live and settings.size > live.LIVE_LIMIT:
                note += " (sizes above %d are not drawn live)" % live.LIVE_LIMIT
            layout.label(text=note, icon="TIME")
        if settings.last_error:
            box = layout.box()
            for i, line in enumerate(preferences.wrapped(settings.last_error)):
                box.label(text=line, icon="ERROR" if i == 0 else "BLANK1")
        elif settings.last_info:
            layout.label(text=settings.last_info)
        if settings.drawn:
            layout.label(text="Drawing replaces this material's nodes.", icon="NODETREE")
        layout.label(text="qx32100 from %s" % found.where)
