"""Headless test of the Blender add-on. Run by `make blender-test`:

  blender -b --factory-startup --python tests/blender/addon_test.py -- <zip> <package path>

Installs and enables the add-on's zip, points it at the qx32100 package,
draws a material from a preset onto a plane, checks its images and node tree,
its redrawing on a change and its errors on damaged files, and renders it
64 x 64 with Cycles on the CPU. Exits 1 on a failure."""

import os
import sys
import tempfile
import traceback

import bpy
import numpy as np

ADDON = "qx32100_material"
PRESET = "tiling-stone"  # its normal map is not flat and the seed moves it
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)
    return condition


def linked_from(socket):
    """The node that feeds socket, or None."""
    return socket.links[0].from_node if socket.is_linked else None


def pixels_of(image):
    w, h = image.size
    out = np.empty(w * h * 4, dtype=np.float32)
    image.pixels.foreach_get(out)
    return out.reshape(h, w, 4)


class Layout:
    """Stands for a panel's layout: takes every call, keeps the labels."""

    def __init__(self, labels):
        self.__dict__["labels"] = labels

    def __getattr__(self, name):
        def call(*args, **kwargs):
            if name == "label":
                self.labels.append(kwargs.get("text", ""))
            if name == "prop" and not hasattr(args[0], args[1]):
                raise AttributeError("no property %s" % args[1])
            return Layout(self.labels)
        return call

    def __setattr__(self, name, value):
        pass


def panel_labels(mat):
    """The labels the material panel draws for mat."""
    panel = sys.modules[ADDON + ".panel"].QX32100_PT_material
    labels = []
    view = type("View", (), {"layout": Layout(labels)})()
    panel.draw(view, type("Context", (), {"material": mat})())
    return labels


def setup_scene():
    for obj in list(bpy.data.objects):
        if obj.type == "MESH":
            bpy.data.objects.remove(obj)
    bpy.ops.mesh.primitive_plane_add(size=2.0, location=(0, 0, 0))
    plane = bpy.context.active_object
    camera = bpy.data.objects["Camera"]
    camera.location = (0.0, 0.0, 3.2)
    camera.rotation_euler = (0.0, 0.0, 0.0)
    return plane


def check_tree(mat, found):
    nodes = mat.node_tree.nodes
    bsdf = next((n for n in nodes if n.type == "BSDF_PRINCIPLED"), None)
    if not check(bsdf is not None, "the tree has a Principled BSDF"):
        return
    output = next(n for n in nodes if n.type == "OUTPUT_MATERIAL")
    check(linked_from(output.inputs["Surface"]) == bsdf, "the BSDF feeds the output")
    base = linked_from(bsdf.inputs["Base Color"])
    if found.has_map("ao") and base is not None and base.type == "MIX_RGB":
        base = linked_from(base.inputs["Color1"])
    check(base is not None and base.type == "TEX_IMAGE" and base.image.get("qx32100_map") == "albedo",
          "Base Color comes from the albedo image")
    alpha = linked_from(bsdf.inputs["Alpha"])
    check(alpha is not None and alpha.type == "TEX_IMAGE" and alpha.image.get("qx32100_map") == "alpha",
          "Alpha comes from the alpha image")
    normal_map = linked_from(bsdf.inputs["Normal"])
    check(normal_map is not None and normal_map.type == "NORMAL_MAP" and normal_map.space == "TANGENT",
          "Normal comes from a tangent-space Normal Map node")
    if normal_map is not None:
        image = linked_from(normal_map.inputs["Color"])
        check(image is not None and image.type == "TEX_IMAGE" and image.image.get("qx32100_map") == "normal",
              "the Normal Map node reads the normal image")
    displacement = linked_from(output.inputs["Displacement"])
    check(displacement is not None and displacement.type == "DISPLACEMENT",
          "a Displacement node feeds the output's displacement")
    if displacement is not None:
        image = linked_from(displacement.inputs["Height"])
        check(image is not None and image.type == "TEX_IMAGE" and image.image.get("qx32100_map") == "height",
              "the Displacement node reads the height image")
        check(image is not None and image.image.is_float, "the height image holds floats")
    check(mat.cycles.displacement_method in {"DISPLACEMENT", "BOTH"},
          "the material displaces (method %s)" % mat.cycles.displacement_method)
    for name, socket in (("roughness", "Roughness"), ("metallic", "Metallic")):
        source = linked_from(bsdf.inputs[socket])
        if found.has_map(name):
            check(source is not None and source.image.get("qx32100_map") == name,
                  "%s comes from the %s image" % (socket, name))
        else:
            check(source is None and abs(bsdf.inputs[socket].default_value - (0.5 if name == "roughness" else 0.0)) < 1e-6,
                  "%s stays at the BSDF default (the package draws no %s map)" % (socket, name))
    spaces = {"albedo": "sRGB"}
    for node in nodes:
        if node.type != "TEX_IMAGE":
            continue
        name = node.image.get("qx32100_map")
        want = spaces.get(name, "Non-Color")
        check(node.image.colorspace_settings.name == want,
              "the %s image is %s (is %s)" % (name, want, node.image.colorspace_settings.name))
        check(node.image.packed_file is not None, "the %s image is packed" % name)


def main():
    zip_path, package_path = sys.argv[sys.argv.index("--") + 1:][:2]
    bpy.ops.preferences.addon_install(filepath=zip_path, overwrite=True)
    bpy.ops.preferences.addon_enable(module=ADDON)
    package = sys.modules[ADDON + ".package"]
    live = sys.modules[ADDON + ".live"]

    draw = sys.modules[ADDON + ".draw"]
    prefs = bpy.context.preferences.addons[ADDON].preferences

    # Without the package, drawing is an error that says what to do.
    empty = tempfile.mkdtemp()
    prefs.package_path = empty
    found = sys.modules[ADDON + ".preferences"].current(refresh=True)
    if not found.ok:  # qx32100 is not also installed for the system Python
        check("'%s' holds no qx32100" % empty in found.error, "the folder without the package is named")
        mat = bpy.data.materials.new("no package")
        try:
            result = bpy.ops.qx32100.draw_material(material=mat.name)
            message = ""
        except RuntimeError as e:
            result, message = {"CANCELLED"}, str(e)
        check(result == {"CANCELLED"} and "make python" in message and "Package path" in message,
              "without the package the operator says to run make python and set the path")
        labels = " ".join(panel_labels(mat))
        check("make python" in labels and "Package path" in labels and "QX32100_PATH" in labels,
              "without the package the panel says to run make python and set the path")

    # The package's optional arguments are passed where it takes them; a
    # convention name it spells otherwise falls back to its default.
    class Takes:
        maps = ("albedo", "normal")

        def takes(self, name):
            return name in ("normal_strength", "normal_convention")

    class Texture:
        calls = []

        def render(self, w, h, **kwargs):
            self.calls.append(dict(kwargs))
            if "normal_convention" in kwargs:
                raise ValueError("no normal convention 'opengl'")
            return {m: np.zeros((h, w, 3), np.float32) for m in kwargs["maps"]}

    out = draw.render_maps(Takes(), Texture(), 4, 0, ["normal"], normal_strength=2.5)
    check(len(Texture.calls) == 2 and Texture.calls[0]["normal_strength"] == 2.5 and
          Texture.calls[0]["normal_convention"] == "opengl" and "normal_convention" not in Texture.calls[1],
          "normal_strength and normal_convention are passed, the convention dropped when refused")
    check(np.allclose(out["normal"][:, :, :3], 0.5), "a zero normal is encoded as 0.5")

    # The package is found from the build folder, its virtual environment or
    # its site-packages, by the preference or QX32100_PATH.
    site = package.site_dirs(package_path)
    check(bool(site) and site[0].endswith("site-packages"), "the build folder leads to the venv's site-packages")
    for path in (os.path.join(package_path, "python-venv"), site[0] if site else package_path):
        check(package.site_dirs(path)[:1] == site[:1], "%s leads to the same package" % path)
    prefs.package_path = ""
    os.environ[package.ENV_VAR] = os.path.join(package_path, "python-venv")
    found = sys.modules[ADDON + ".preferences"].current(refresh=True)
    check(found.ok and package.ENV_VAR in found.where, "the package is found by %s" % package.ENV_VAR)
    del os.environ[package.ENV_VAR]
    prefs.package_path = package_path
    found = sys.modules[ADDON + ".preferences"].current(refresh=True)
    if not check(found.ok, "the package is found from %s (%s)" % (package_path, found.error or found.where)):
        return
    check(PRESET in found.presets, "the preset %s is listed" % PRESET)

    plane = setup_scene()
    mat = bpy.data.materials.new("qx32100 test")
    plane.data.materials.append(mat)
    settings = mat.qx32100
    settings.preset = PRESET
    settings.size = 64
    settings.seed = 0
    result = bpy.ops.qx32100.draw_material(material=mat.name)
    check(result == {"FINISHED"}, "the material is drawn (%s)" % settings.last_info)
    check_tree(mat, found)

    labels = panel_labels(mat)
    check(any(l.startswith("qx32100 from") for l in labels), "the panel draws with the package")
    preferences = sys.modules[ADDON + ".preferences"]
    real_current = preferences.current
    older = package.Found(found.module, where="test")
    older.maps = ("lit", "albedo", "alpha", "normal", "height")
    preferences.current = lambda refresh=False: older
    try:
        labels = " ".join(panel_labels(mat))
    finally:
        preferences.current = real_current
    check("draws no roughness, metallic, ao map" in labels and "Roughness left at its default" in labels,
          "the panel says which maps a package does not draw")

    # A copy of a drawn material draws images of its own.
    copy = mat.copy()
    copy.qx32100.seed = 5
    live.flush()
    original = mat.node_tree.nodes["qx32100 albedo"].image
    copied = copy.node_tree.nodes["qx32100 albedo"].image
    check(copied != original and original.get("qx32100_material") == mat.name,
          "a copied material redraws into images of its own")
    bpy.data.materials.remove(copy)

    # Maps left out leave the BSDF's inputs at their defaults.
    plain = bpy.data.materials.new("qx32100 plain")
    plain.qx32100.preset = PRESET
    plain.qx32100.size = 16
    plain.qx32100.use_roughness = plain.qx32100.use_metallic = plain.qx32100.use_ao = False
    plain.qx32100.use_height = False
    check(bpy.ops.qx32100.draw_material(material=plain.name) == {"FINISHED"}, "a material of fewer maps is drawn")
    bsdf = plain.node_tree.nodes["qx32100 BSDF"]
    output = plain.node_tree.nodes["qx32100 Output"]
    check(not bsdf.inputs["Roughness"].is_linked and abs(bsdf.inputs["Roughness"].default_value - 0.5) < 1e-6
          and not bsdf.inputs["Metallic"].is_linked and bsdf.inputs["Metallic"].default_value == 0.0,
          "without roughness and metallic maps the BSDF keeps its defaults")
    check(linked_from(bsdf.inputs["Base Color"]).type == "TEX_IMAGE", "without ao the albedo is the base colour")
    check(not output.inputs["Displacement"].is_linked and plain.cycles.displacement_method == "BUMP",
          "without a height map nothing displaces")

    # The images hold the package's maps, bottom row first.
    def package_albedo_normal(seed):
        texture = found.module.Texture.preset(PRESET)
        for place in list(texture.layers) + [texture.bump]:
            place["Tiling"] = 1.0
        maps = texture.render(64, 64, maps=["albedo", "normal"], dtype="float32", seed=seed)
        texture.close()
        return maps

    want = package_albedo_normal(0)
    albedo = pixels_of(mat.node_tree.nodes["qx32100 albedo"].image)
    check(np.abs(albedo - want["albedo"][::-1]).max() < 1.5 / 255,
          "the albedo image is the package's albedo, bottom row first")
    normal = pixels_of(mat.node_tree.nodes["qx32100 normal"].image)
    check(np.abs(normal[:, :, :3] - (want["normal"][::-1] * 0.5 + 0.5)).max() < 1.5 / 255,
          "the normal image is the package's normals encoded 0..1, bottom row first")
    check(np.ptp(normal[:, :, 1]) > 0.05, "the normal map of %s is not flat" % PRESET)

    # A change draws again after the pause, once, at small sizes only.
    settings.seed = 7
    settings.seed = 8
    check(live.pending() == [mat.name], "a seed change waits for one redraw")
    live.flush()
    check(not live.pending() and settings.last_error == "", "the pending redraw is made")
    moved = pixels_of(mat.node_tree.nodes["qx32100 albedo"].image)
    check(np.abs(moved - albedo).max() > 0.05 and
          np.abs(moved - package_albedo_normal(8)["albedo"][::-1]).max() < 1.5 / 255,
          "the redrawn albedo is the package's at the last seed")
    settings.live = True
    settings.size = live.LIVE_LIMIT + 8
    check(not live.pending() and settings.stale, "a size above the live limit waits for the button")
    settings.size = 32
    live.flush()
    check(tuple(mat.node_tree.nodes["qx32100 albedo"].image.size) == (32, 32) and settings.last_error == "",
          "a new size draws images of that size")
    settings.size = 64
    live.flush()

    # Damaged or missing files are errors of the operator; the material stays.
    folder = tempfile.mkdtemp()
    cases = {
        "damaged.nxo": b"\x00\x01garbage" * 40,
        "damaged.json": b'{"layers": [ {"Pattern": ',
        "wrong.json": b'{"layers": 7}',
        "missing.nxo": None,
    }
    settings.source = "FILE"
    for name, data in cases.items():
        path = os.path.join(folder, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        settings.filepath = path
        try:
            result = bpy.ops.qx32100.draw_material(material=mat.name)
            ok = result == {"CANCELLED"}
        except RuntimeError as e:  # an operator's error report in background mode
            ok = "Error" in str(e)
        check(ok and settings.last_error != "", "%s is reported: %s" % (name, settings.last_error))
    live.flush()
    check(mat.node_tree.nodes.get("qx32100 albedo") is not None, "a failed drawing keeps the material")
    settings.source = "PRESET"
    settings.seed = 0
    live.flush()
    check(settings.last_error == "", "the preset draws again")

    # The packed images are saved with the file and read back the same.
    before = {n.name: pixels_of(n.image) for n in mat.node_tree.nodes if n.type == "TEX_IMAGE"}
    blend = os.path.join(folder, "material.blend")
    bpy.ops.wm.save_as_mainfile(filepath=blend)
    bpy.ops.wm.open_mainfile(filepath=blend)
    mat = bpy.data.materials["qx32100 test"]
    after = {n.name: pixels_of(n.image) for n in mat.node_tree.nodes if n.type == "TEX_IMAGE"}
    check(before.keys() == after.keys() and all(np.array_equal(before[k], after[k]) for k in before),
          "the packed images read back from the saved file as they were drawn")
    check(mat.qx32100.preset == PRESET and mat.qx32100.drawn, "the settings read back from the saved file")

    # Render 64 x 64 with Cycles on the CPU.
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 8
    scene.cycles.use_denoising = False
    scene.render.resolution_x = scene.render.resolution_y = 64
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = True
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.render.filepath = os.path.join(folder, "render.png")
    bpy.ops.render.render(write_still=True)
    picture = bpy.data.images.load(scene.render.filepath)
    rgba = pixels_of(picture)
    variance = float(rgba[:, :, :3].mean(axis=2).var())
    check(variance > 1e-4, "the render is not flat (variance of its grey %.5f)" % variance)
    check(rgba[:, :, 3].max() > 0.5, "the render's alpha is not all zero")
    check(rgba[:, :, :3].max() > 0.05, "the render is not black")
    bpy.ops.preferences.addon_disable(module=ADDON)
    check(not hasattr(bpy.types.Material, "qx32100"), "the add-on unregisters")


try:
    main()
except Exception:
    traceback.print_exc()
    failures.append("an exception")
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
