"""The add-on's operators: draw the material, look for the package again."""

import bpy

from . import live, preferences


class QX32100_OT_draw_material(bpy.types.Operator):
    """Draw the texture's maps into packed images and build the material's nodes from them"""

    bl_idname = "qx32100.draw_material"
    bl_label = "Draw Material"
    bl_options = {"REGISTER", "UNDO"}

    material: bpy.props.StringProperty(
        name="Material", description="The material to draw (empty: the active one)",
        options={"SKIP_SAVE"})

    def execute(self, context):
        mat = bpy.data.materials.get(self.material) if self.material else \
            getattr(context, "material", None)
        if mat is None:
            self.report({"ERROR"}, "no material to draw into")
            return {"CANCELLED"}
        ok, message = live.draw_material(mat)
        if not ok:
            self.report({"ERROR"}, message)
            return {"CANCELLED"}
        self.report({"INFO"}, message)
        return {"FINISHED"}


class QX32100_OT_find_package(bpy.types.Operator):
    """Look for the qx32100 package again (after `make python` or a new Package path)"""

    bl_idname = "qx32100.find_package"
    bl_label = "Find Package"

    def execute(self, context):
        found = preferences.current(refresh=True)
        if not found.ok:
            self.report({"ERROR"}, "qx32100 not found: " + found.error)
            return {"CANCELLED"}
        self.report({"INFO"}, "qx32100 from " + found.where)
        return {"FINISHED"}
