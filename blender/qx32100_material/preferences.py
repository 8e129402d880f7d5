"""The add-on's preference: where the qx32100 package is."""

import bpy

from . import package

ADDON = __package__


def _path_changed(self, context):
    package.find(self.package_path, refresh=True)


class QX32100_AP_preferences(bpy.types.AddonPreferences):
    bl_idname = ADDON

    package_path: bpy.props.StringProperty(
        name="Package path",
        description="The build folder of qx32100 (build/, after `make python`), its "
        "python-venv or site-packages folder, or any folder holding qx32100/",
        subtype="DIR_PATH",
        update=_path_changed,
    )

    def draw(self, context):
        layout = self.layout
        layout.prop(self, "package_path")
        found = current()
        if found.ok:
            layout.label(text="qx32100 from %s" % found.where, icon="CHECKMARK")
        else:
            draw_missing(layout, found)


def preference_path():
    addon = bpy.context.preferences.addons.get(ADDON)
    if addon is None or addon.preferences is None:
        return ""
    return bpy.path.abspath(addon.preferences.package_path) if addon.preferences.package_path else ""


def current(refresh=False):
    """The package (package.Found) by the preference, QX32100_PATH or sys.path."""
    return package.find(preference_path(), refresh=refresh)


def wrapped(text, width=64):
    """text cut into lines of about width characters, at spaces."""
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return lines


def draw_missing(layout, found):
    """What to do when the package was not found."""
    box = layout.box()
    box.label(text="The qx32100 Python package was not found.", icon="ERROR")
    col = box.column(align=True)
    col.label(text="1. Build it in the qx32100 source tree: make python")
    col.label(text="2. Set Preferences > Add-ons > qx32100 Material > Package path")
    col.label(text="    to that build/ folder (or build/python-venv),")
    col.label(text="    or start Blender with QX32100_PATH=<that folder>.")
    col.label(text="3. Press Find package again.")
    if found.error:
        detail = box.column(align=True)
        for line in wrapped(found.error):
            detail.label(text=line)
    box.operator("qx32100.find_package", icon="FILE_REFRESH")
