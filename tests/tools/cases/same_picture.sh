#!/usr/bin/env bash
# Draws a texture whose Image Map layer and Bump Map name PICTURE, then the
# same texture naming BMP, both by the mapping MODE, and says whether the two
# drawings are the same bytes. Without BMP, draws PICTURE alone (qxtex's
# messages and status are its own).
#
# usage: same_picture.sh PICTURE [BMP] [MODE]
set -uo pipefail
draw() {
  printf '{"layers": [{"kind": "Image Map", "Picture File": "%s", "Picture Mapping Mode": "%s"}], "bump": {"kind": "Bump Map", "Picture File": "%s"}}\n' \
    "$1" "$3" "$1" > same_picture.json
  qxtex render same_picture.json -o "$2" --size 17x11 --strict
}
mode=${3:-Stretch Image}
if [ -z "${2:-}" ]; then
  draw "$1" picture.bmp "$mode"
  exit
fi
draw "$1" a.bmp "$mode" && draw "$2" b.bmp "$mode" && cmp a.bmp b.bmp && echo "$1: the same as $2"
