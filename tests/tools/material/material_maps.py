"""The pictures of qxtex material against the maps qxtex render writes of the
same texture: the packed texture holds ambient occlusion in R, roughness in
G and metallic in B; the base colour is the albedo with the alpha map as its
alpha; every picture has the asked size (--size, --width, --height); the
.glb holds the same pictures as the .gltf's files; the roughness follows
the lighting's Roughness by its formula and the metallic its Metallicity.
Pillow reads the pictures (a reader other than the writer).

Usage: material_maps.py QXTEX
"""

import io
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args):
    subprocess.run([str(a) for a in args], check=True)


def picture(path):
    with Image.open(path) as im:
        return im.mode, np.asarray(im)


def glb_pictures(path):
    """The PNG bytes of each image of a .glb, in the order of its images."""
    data = open(path, "rb").read()
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    assert magic == b"glTF" and version == 2 and length == len(data)
    json_length, kind = struct.unpack_from("<I4s", data, 12)
    gltf = json.loads(data[20:20 + json_length])
    bin_at = 20 + json_length + 8
    out = []
    for image in gltf["images"]:
        view = gltf["bufferViews"][image["bufferView"]]
        start = bin_at + view.get("byteOffset", 0)
        out.append(data[start:start + view["byteLength"]])
    return gltf, out


def main():
    qxtex = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        t = lambda name: os.path.join(tmp, name)
        # framed-picture: Roughness 0.1, Metallicity 0.6, a clear middle, a bevel.
        run(qxtex, "material", "preset:framed-picture", "-o", t("frame.gltf"), "--size", "96",
            "--width", "80", "-q")
        run(qxtex, "material", "preset:framed-picture", "-o", t("frame.glb"), "--width", "80",
            "--height", "96", "-q")
        run(qxtex, "render", "preset:framed-picture", "-o", t("ref.png"), "--size", "80x96", "-q",
            "--maps", "albedo,alpha,normal,roughness,metallic,ao")
        gltf = json.load(open(t("frame.gltf")))
        names = [im["uri"] for im in gltf["images"]]
        check(names == ["frame-basecolor.png", "frame-normal.png", "frame-orm.png"], names)
        mat = gltf["materials"][0]
        pbr = mat["pbrMetallicRoughness"]
        orm_texture = pbr["metallicRoughnessTexture"]["index"]
        check(mat["occlusionTexture"]["index"] == orm_texture, "occlusion and ORM share a texture")
        check(gltf["textures"][orm_texture]["source"] == 2, "the ORM texture is frame-orm.png")
        check(mat.get("alphaMode") == "MASK", "a frame with a clear middle is masked")

        for name, mode, channels in (("frame-basecolor.png", "RGBA", 4),
                                     ("frame-normal.png", "RGB", 3), ("frame-orm.png", "RGB", 3)):
            m, a = picture(t(name))
            check(m == mode and a.shape == (96, 80, channels),
                  f"{name}: {m} {a.shape}, wanted {mode} 96 rows of 80")

        _, orm = picture(t("frame-orm.png"))
        _, ao = picture(t("ref-ao.png"))
        _, rough = picture(t("ref-roughness.png"))
        _, metal = picture(t("ref-metallic.png"))
        check(np.array_equal(orm[..., 0], ao), "R of the ORM picture is the ao map")
        check(np.array_equal(orm[..., 1], rough), "G of the ORM picture is the roughness map")
        check(np.array_equal(orm[..., 2], metal), "B of the ORM picture is the metallic map")
        check(ao.min() < 200 and ao.max() == 255, f"ao shades the moulding: {ao.min()}..{ao.max()}")
        expected = round(math.sqrt(math.sqrt(2 / (1 / 0.1 + 2))) * 255)
        check((rough == expected).all(), f"roughness {np.unique(rough)}, wanted {expected}")
        check((metal == round(0.6 * 255)).all(), f"metallic {np.unique(metal)}, wanted 153")

        _, base = picture(t("frame-basecolor.png"))
        _, albedo = picture(t("ref-albedo.png"))
        _, alpha = picture(t("ref-alpha.png"))
        _, normal = picture(t("ref-normal.png"))
        check(np.array_equal(base[..., :3], albedo[..., :3]), "base colour RGB is the albedo")
        check(np.array_equal(base[..., 3], alpha), "base colour alpha is the alpha map")
        _, n = picture(t("frame-normal.png"))
        check(np.array_equal(n, normal), "the normal picture is the normal map")

        # The .glb holds the same pictures.
        _, pngs = glb_pictures(t("frame.glb"))
        for png, name in zip(pngs, names):
            with Image.open(io.BytesIO(png)) as im:
                _, beside = picture(t(name))
                check(np.array_equal(np.asarray(im), beside), f"the .glb's {name} is the file's")

        # A metal opaque everywhere: no alphaMode; Metallicity 0.8, Roughness 0.1.
        run(qxtex, "material", "preset:brushed-metal", "-o", t("metal.gltf"), "--size", "32", "-q")
        metal_gltf = json.load(open(t("metal.gltf")))
        check("alphaMode" not in metal_gltf["materials"][0], "an opaque metal is opaque")
        _, orm = picture(t("metal-orm.png"))
        check((orm[..., 2] == round(0.8 * 255)).all(), "brushed metal's metallic is 0.8")
        check(orm.shape == (32, 32, 3), "--size 32 is 32x32")
        # The tile wraps its samplers.
        run(qxtex, "material", "preset:tiling-stone", "-o", t("tile.gltf"), "--size", "32", "-q")
        sampler = json.load(open(t("tile.gltf")))["samplers"][0]
        check(sampler["wrapS"] == 10497 and sampler["wrapT"] == 10497, "a tile repeats")
        check(sampler_clamps(metal_gltf), "a picture that does not tile is clamped")

        # Refused cleanly: an output that is neither .gltf nor .glb.
        bad = subprocess.run([qxtex, "material", "preset:checkers", "-o", t("x.png")],
                             capture_output=True, text=True)
        check(bad.returncode != 0 and "gltf" in bad.stderr and not os.path.exists(t("x.png")),
              "a .png output is refused: " + bad.stderr)
    print("material maps: " + ("ok" if not FAILURES else f"{len(FAILURES)} checks failed"))
    return 1 if FAILURES else 0


def sampler_clamps(gltf):
    s = gltf["samplers"][0]
    return s["wrapS"] == 33071 and s["wrapT"] == 33071


if __name__ == "__main__":
    sys.exit(main())
