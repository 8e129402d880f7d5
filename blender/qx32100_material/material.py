"""The material's images and node tree: each map a packed image in its
colour space, wired into a Principled BSDF, a Normal Map node and a
Displacement node."""

import time

import bpy
import numpy as np

from . import draw
from .package import MATERIAL_MAPS

# Colour maps are sRGB; every other map holds data and is Non-Color.
COLOUR_MAPS = frozenset({"albedo"})
# Kept in float images: 8 bits would step the displacement.
FLOAT_MAPS = frozenset({"height"})
NODE_PREFIX = "qx32100 "


def colour_space(name):
    return "sRGB" if name in COLOUR_MAPS else "Non-Color"


def wanted_maps(found, settings):
    return [m for m in MATERIAL_MAPS if found.has_map(m) and getattr(settings, "use_" + m)]


def _find_image(material, name):
    """The image of the map drawn for material before, or None. An image of
    its tree that another material owns (a copy of the material) is left to
    that one; a renamed material keeps its images."""
    node = material.node_tree.nodes.get(NODE_PREFIX + name) if material.node_tree else None
    image = getattr(node, "image", None)
    if image is not None and image.get("qx32100_map") == name:
        owner = image.get("qx32100_material")
        if owner == material.name or bpy.data.materials.get(owner) is None:
            image["qx32100_material"] = material.name
            return image
    for image in bpy.data.images:
        if image.get("qx32100_map") == name and image.get("qx32100_material") == material.name:
            return image
    return None


def store_image(material, name, pixels):
    """The packed image of the map name of material, made or reused, holding
    pixels ((height, width, 4) float32, bottom row first)."""
    h, w = pixels.shape[:2]
    is_float = name in FLOAT_MAPS
    image = _find_image(material, name)
    if image is not None and (bool(image.is_float) != is_float or tuple(image.size) != (w, h)):
        # A packed image does not take a new size in place: a new one does.
        bpy.data.images.remove(image)
        image = None
    if image is None:
        image = bpy.data.images.new("%s %s" % (material.name, name), w, h, alpha=True,
                                    float_buffer=is_float)
        image["qx32100_map"] = name
        image["qx32100_material"] = material.name
    image.colorspace_settings.name = colour_space(name)
    if is_float:
        image.file_format = "OPEN_EXR"
    else:
        image.file_format = "PNG"
    image.alpha_mode = "STRAIGHT"
    image.pixels.foreach_set(pixels.ravel())
    image.update()
    image.pack()
    return image


def _link(tree, out_socket, in_socket):
    tree.links.new(out_socket, in_socket)


def build_tree(material, images, settings, alpha_below_one):
    """Replaces material's nodes by the Principled BSDF tree of images (map
    name -> image)."""
    material.use_nodes = True
    tree = material.node_tree
    tree.nodes.clear()
    nodes = tree.nodes

    output = nodes.new("ShaderNodeOutputMaterial")
    output.name = NODE_PREFIX + "Output"
    output.location = (700, 0)
    bsdf = nodes.new("ShaderNodeBsdfPrincipled")
    bsdf.name = NODE_PREFIX + "BSDF"
    bsdf.location = (300, 0)
    _link(tree, bsdf.outputs["BSDF"], output.inputs["Surface"])

    texcoord = nodes.new("ShaderNodeTexCoord")
    texcoord.location = (-800, 0)
    image_nodes = {}
    y = 400
    for name in MATERIAL_MAPS:
        if name not in images:
            continue
        node = nodes.new("ShaderNodeTexImage")
        node.name = NODE_PREFIX + name
        node.label = name
        node.image = images[name]
        node.interpolation = "Linear"
        node.extension = "REPEAT"
        node.location = (-500, y)
        y -= 280
        _link(tree, texcoord.outputs["UV"], node.inputs["Vector"])
        image_nodes[name] = node

    colour = image_nodes["albedo"].outputs["Color"] if "albedo" in image_nodes else None
    if "ao" in image_nodes:
        mix = nodes.new("ShaderNodeMixRGB")
        mix.name = NODE_PREFIX + "AO"
        mix.blend_type = "MULTIPLY"
        mix.inputs["Fac"].default_value = 1.0
        mix.location = (0, 300)
        if colour is not None:
            _link(tree, colour, mix.inputs["Color1"])
        else:
            mix.inputs["Color1"].default_value = bsdf.inputs["Base Color"].default_value
        _link(tree, image_nodes["ao"].outputs["Color"], mix.inputs["Color2"])
        colour = mix.outputs["Color"]
    if colour is not None:
        _link(tree, colour, bsdf.inputs["Base Color"])
    for name, socket in (("alpha", "Alpha"), ("roughness", "Roughness"), ("metallic", "Metallic")):
        if name in image_nodes:
            _link(tree, image_nodes[name].outputs["Color"], bsdf.inputs[socket])
    if "normal" in image_nodes:
        normal_map = nodes.new("ShaderNodeNormalMap")
        normal_map.name = NODE_PREFIX + "Normal Map"
        normal_map.space = "TANGENT"
        normal_map.location = (0, -300)
        _link(tree, image_nodes["normal"].outputs["Color"], normal_map.inputs["Color"])
        _link(tree, normal_map.outputs["Normal"], bsdf.inputs["Normal"])
    if "height" in image_nodes:
        displacement = nodes.new("ShaderNodeDisplacement")
        displacement.name = NODE_PREFIX + "Displacement"
        displacement.location = (300, -550)
        # The height map is 1 on the top face and lower in the bevels: the
        # top face stays on the mesh and the bevels go in.
        displacement.inputs["Midlevel"].default_value = 1.0
        displacement.inputs["Scale"].default_value = settings.displacement_scale
        _link(tree, image_nodes["height"].outputs["Color"], displacement.inputs["Height"])
        _link(tree, displacement.outputs["Displacement"], output.inputs["Displacement"])

    # With a normal map the shading detail is there already: the height map
    # only moves the mesh (true displacement). Without one it also bumps.
    method = "DISPLACEMENT" if "normal" in image_nodes else "BOTH"
    if "height" not in image_nodes:
        method = "BUMP"
    owner = material.cycles if hasattr(material, "cycles") else material
    if hasattr(owner, "displacement_method"):
        owner.displacement_method = method
    if alpha_below_one:
        material.blend_method = "HASHED"
        material.shadow_method = "HASHED"
    else:
        material.blend_method = "OPAQUE"
        material.shadow_method = "OPAQUE"


def set_displacement_scale(material, scale):
    """Changes the Displacement node's scale without drawing again."""
    if material.node_tree is None:
        return False
    node = material.node_tree.nodes.get(NODE_PREFIX + "Displacement")
    if node is None:
        return False
    node.inputs["Scale"].default_value = scale
    return True


def build(material, found, settings, source_path):
    """Draws the maps that settings ask for and builds material from them;
    answers a line on what was done. Raises draw.DrawError for the user."""
    maps = wanted_maps(found, settings)
    if not maps:
        raise draw.DrawError("choose at least one map")
    start = time.perf_counter()
    texture = draw.open_texture(found.module, settings.source, settings.preset, source_path)
    try:
        draw.set_tiling(texture, settings.tiling)
        pixels = draw.render_maps(found, texture, settings.size, settings.seed, maps,
                                  settings.normal_strength)
    finally:
        texture.close()
    drawn = time.perf_counter()
    images = {name: store_image(material, name, pixels[name]) for name in maps}
    alpha_below_one = "alpha" in pixels and bool(np.any(pixels["alpha"][:, :, 0] < 1.0))
    build_tree(material, images, settings, alpha_below_one)
    done = time.perf_counter()
    return "drew %s at %d x %d in %.2f s (material %.2f s)" % (
        ", ".join(maps), settings.size, settings.size, drawn - start, done - drawn)
