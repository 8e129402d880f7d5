"""qxtex material writes glTF 2.0 that the Khronos glTF validator accepts
without an error or a warning: a .gltf with its pictures beside it and a .glb,
from presets of each alpha mode and of a tiling texture; and the validator,
run through the same script, refuses a damaged asset (so a pass means
something). Skipped (status 77) without node or the validator's npm package
(scripts/deps.sh installs it into a cache folder; QX_GLTF_VALIDATOR names
another node_modules folder holding it).

Usage: gltf_validates.py QXTEX
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "validate_gltf.js")


def validator_modules():
    """The node_modules folder that holds gltf-validator, or None."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    for folder in (os.environ.get("QX_GLTF_VALIDATOR"),
                   os.path.join(cache, "qx32100", "gltf-validator", "node_modules")):
        if folder and os.path.isfile(os.path.join(folder, "gltf-validator", "package.json")):
            return folder
    return None


def validate(node, modules, *files):
    env = dict(os.environ, NODE_PATH=modules)
    run = subprocess.run([node, SCRIPT, *files], env=env, capture_output=True, text=True,
                         timeout=120)
    return run.returncode, run.stdout + run.stderr


def main():
    qxtex = sys.argv[1]
    node = shutil.which("node")
    modules = validator_modules()
    if not node or not modules:
        print("skipped: node or the gltf-validator npm package is missing")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        assets = []
        # Opaque and lit metal; a frame with a clear middle (MASK); a tile
        # (repeating samplers) of a size that is no power of two; a name
        # that needs escaping in a URI.
        for preset, name, size in (("brushed-metal", "metal", "64"),
                                   ("framed-picture", "frame", "96x64"),
                                   ("tiling-stone", "stone tile", "80")):
            for ext in (".gltf", ".glb"):
                out = os.path.join(tmp, name + ext)
                subprocess.run([qxtex, "material", "preset:" + preset, "-o", out, "--size", size,
                                "-q"], check=True)
                assets.append(out)
        status, text = validate(node, modules, *assets)
        print(text)
        if status != 0:
            failures.append("the validator found errors or warnings")
        for asset in assets:
            if asset + ": 0 errors, 0 warnings" not in text:
                failures.append(asset + " was not validated clean")
        # A damaged asset: the .gltf with its base colour picture missing,
        # the .glb cut short.
        os.remove(os.path.join(tmp, "metal-basecolor.png"))
        with open(os.path.join(tmp, "metal.glb"), "r+b") as glb:
            glb.truncate(os.path.getsize(glb.name) // 2)
        for broken in ("metal.gltf", "metal.glb"):
            status, text = validate(node, modules, os.path.join(tmp, broken))
            if status == 0:
                failures.append("the validator accepted the damaged " + broken + ": " + text)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
