"""Renders the README's picture of the add-on: a sphere and a floor, each
with a material drawn from a preset, under a sun, with Cycles.

  blender -b --factory-startup --python blender/render_picture.py -- <zip> <package path> <out.png>
"""

import math
import sys

import bpy

ADDON = "qx32100_material"
zip_path, package_path, out = sys.argv[sys.argv.index("--") + 1:][:3]
bpy.ops.preferences.addon_install(filepath=zip_path, overwrite=True)
bpy.ops.preferences.addon_enable(module=ADDON)
bpy.context.preferences.addons[ADDON].preferences.package_path = package_path

for obj in list(bpy.data.objects):
    bpy.data.objects.remove(obj)


def material(name, preset, size, seed=0, scale=0.0):
    mat = bpy.data.materials.new(name)
    mat.qx32100.preset = preset
    mat.qx32100.size = size
    mat.qx32100.seed = seed
    mat.qx32100.displacement_scale = scale
    if bpy.ops.qx32100.draw_material(material=mat.name) != {"FINISHED"}:
        raise SystemExit("drawing %s failed: %s" % (preset, mat.qx32100.last_error))
    return mat


bpy.ops.mesh.primitive_uv_sphere_add(segments=96, ring_count=48, radius=1.0, location=(-0.2, 0, 1.0))
sphere = bpy.context.active_object
bpy.ops.object.shade_smooth()
sphere.data.materials.append(material("sphere", "marble", 1024))

bpy.ops.mesh.primitive_plane_add(size=40.0, location=(0, 0, 0))
floor = bpy.context.active_object
floor.data.materials.append(material("floor", "wood", 1024, seed=3))
uv = floor.data.uv_layers.active.data
for loop in uv:
    loop.uv = (loop.uv[0] * 8.0, loop.uv[1] * 8.0)

bpy.ops.object.light_add(type="SUN", location=(0, 0, 5))
sun = bpy.context.active_object
sun.data.energy = 4.0
sun.data.angle = math.radians(8)
sun.rotation_euler = (math.radians(40), math.radians(10), math.radians(-35))

bpy.ops.object.camera_add(location=(0.6, -5.2, 2.3))
camera = bpy.context.active_object
camera.rotation_euler = (math.radians(74), 0, math.radians(5))
camera.data.lens = 42
scene = bpy.context.scene
scene.camera = camera
world = scene.world or bpy.data.worlds.new("World")
scene.world = world
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.45, 0.52, 0.62, 1.0)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.6

scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 96
scene.cycles.use_denoising = False
scene.render.resolution_x, scene.render.resolution_y = 512, 320
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.image_settings.color_mode = "RGB"
scene.render.image_settings.compression = 100
scene.render.filepath = out
bpy.ops.render.render(write_still=True)
