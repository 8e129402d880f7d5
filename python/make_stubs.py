"""Writes a type stub of the package from its template, with the names that
the extension module's tables give: @MAP_NAMES@ becomes the map names, so
that the stubs declare no fact of their own.

    make_stubs.py PACKAGE_PARENT TEMPLATE OUTPUT

PACKAGE_PARENT is the folder that holds the built package (qx32100/ with
its extension module)."""

import re
import sys


def main():
    parent, template, output = sys.argv[1:]
    sys.path.insert(0, parent)
    from qx32100 import _qx32100

    names = ", ".join(f'"{name}"' for name, *_ in _qx32100.MAP_TABLE)
    with open(template, encoding="utf-8") as f:
        text = f.read().replace("@MAP_NAMES@", names)
    left = re.search(r"@[A-Z_]+@", text)
    if left:
        sys.exit(f"make_stubs: {template} holds {left.group(0)}, which nothing fills in")
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
