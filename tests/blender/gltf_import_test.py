"""Blender's own glTF importer reads what `qxtex material` writes. Run by
`make blender-test`:

  blender -b --factory-startup --python tests/blender/gltf_import_test.py -- <qxtex>

Writes a .gltf (pictures beside it) and a .glb of a preset, imports each into
an empty scene and checks the plane and its material: base colour in sRGB,
the normal map through a Normal Map node, roughness and metallic from the
packed picture, all of the asked size. Exits 1 on a failure."""

import os
import subprocess
import sys
import tempfile
import warnings

import bpy
import numpy as np

# Debian 12's Blender 3.4 importer still asks NumPy for the alias np.bool,
# which NumPy 1.24 removed; the alias is what the importer means.
with warnings.catch_warnings():
    warnings.simplefilter("ignore", FutureWarning)  # asking for the alias warns
    if not hasattr(np, "bool"):
        np.bool = bool

SIDE = 48
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)
    return condition


def source_of(socket):
    """The node at the start of the links into socket, through any node
    that only passes a value on (Separate Color, the importer's groups)."""
    node = socket.links[0].from_node if socket.is_linked else None
    while node is not None and node.type in ("SEPARATE_COLOR", "SEPARATE_RGB", "NORMAL_MAP"):
        inputs = [i for i in node.inputs if i.is_linked]
        if not inputs:
            break
        node = inputs[-1].links[0].from_node
    return node


def check_import(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.gltf(filepath=path)
    name = os.path.basename(path)
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    if not check(len(meshes) == 1, name + ": one mesh"):
        return
    mesh = meshes[0].data
    check(len(mesh.vertices) == 4 and len(mesh.polygons) in (1, 2), name + ": a square plane")
    check(len(mesh.uv_layers) == 1, name + ": texture coordinates")
    # glTF's +y up becomes Blender's +z: the plane stands in whichever two
    # axes, square and flat.
    extents = sorted(max(v.co[k] for v in mesh.vertices) - min(v.co[k] for v in mesh.vertices)
                     for k in range(3))
    check(extents[0] < 1e-6 and extents[2] > 0 and abs(extents[2] - extents[1]) < 1e-6,
          name + ": square and flat")
    materials = [s.material for s in meshes[0].material_slots if s.material]
    if not check(len(materials) == 1 and materials[0].use_nodes, name + ": one node material"):
        return
    nodes = materials[0].node_tree.nodes
    bsdf = next((n for n in nodes if n.type == "BSDF_PRINCIPLED"), None)
    if not check(bsdf is not None, name + ": a Principled BSDF"):
        return
    base = source_of(bsdf.inputs["Base Color"])
    check(base is not None and base.type == "TEX_IMAGE" and
          base.image.colorspace_settings.name == "sRGB", name + ": base colour from an sRGB picture")
    normal_map = bsdf.inputs["Normal"].links[0].from_node if bsdf.inputs["Normal"].is_linked else None
    check(normal_map is not None and normal_map.type == "NORMAL_MAP", name + ": a Normal Map node")
    normal = source_of(bsdf.inputs["Normal"])
    check(normal is not None and normal.type == "TEX_IMAGE" and
          normal.image.colorspace_settings.name == "Non-Color", name + ": normals from a data picture")
    for socket in ("Roughness", "Metallic"):
        packed = source_of(bsdf.inputs[socket])
        check(packed is not None and packed.type == "TEX_IMAGE" and
              packed.image.colorspace_settings.name == "Non-Color",
              name + ": " + socket.lower() + " from the packed data picture")
    for node in nodes:
        if node.type == "TEX_IMAGE":
            check(tuple(node.image.size) == (SIDE, SIDE),
                  name + ": " + node.image.name + " is %d x %d" % (SIDE, SIDE))


def main():
    qxtex = sys.argv[sys.argv.index("--") + 1]
    with tempfile.TemporaryDirectory(prefix="qx-gltf-") as work:
        for preset, out in [("brushed-metal", "plate.gltf"), ("cellular-stone", "stone.glb")]:
            path = os.path.join(work, out)
            subprocess.run([qxtex, "material", "preset:" + preset, "--size", str(SIDE), "-q",
                            "-o", path], check=True)
            check_import(path)
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)


main()
