"""Writes the installable zip of the Blender add-on: qx32100_material/ and
its Python files, without caches. Usage: make_zip.py <zip>"""

import os
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
target = sys.argv[1]
with zipfile.ZipFile(target + ".tmp", "w", zipfile.ZIP_DEFLATED) as z:
    folder = os.path.join(here, "qx32100_material")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".py"):
            z.write(os.path.join(folder, name), "qx32100_material/" + name)
os.replace(target + ".tmp", target)
print("add-on:", target)
