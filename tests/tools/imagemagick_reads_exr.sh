#!/usr/bin/env bash
# A third reader of qxtex's EXR files: ImageMagick reads the picture and a map,
# and the picture taken back to sRGB at 8 bits is the PNG of the same render to
# within one step of the rounding.
#
# usage: imagemagick_reads_exr.sh QXTEX
set -euo pipefail
qxtex=$1
command -v convert >/dev/null || { echo "imagemagick_reads_exr: no ImageMagick, skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$qxtex" render preset:marble -q --size 48x32 -o "$work/m.exr" --maps normal,height
"$qxtex" render preset:marble -q --size 48x32 -o "$work/m.png"
for f in m.exr m-normal.exr m-height.exr; do
  [ "$(identify -format '%m %wx%h' "$work/$f")" = "EXR 48x32" ] || { echo "FAIL $f"; exit 1; }
done
convert "$work/m.exr" -colorspace sRGB -depth 8 "$work/back.png"
/usr/bin/python3 - "$work/m.png" "$work/back.png" <<'PY'
import sys
from PIL import Image
a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:])
worst = max(max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(a.getdata(), b.getdata()))
print('largest difference', worst)
sys.exit(0 if worst <= 1 else 1)
PY
