#!/usr/bin/env bash
# The layering check itself: on a small tree of layer folders it passes the
# includes that run downward, and it fails, naming file:line and the rule, on
# each kind of include that breaks the layering.
# usage: check_layers_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Every layer, each including the one below it, persist on frame, api on top.
make_tree() {
  rm -rf "${tree:?}/src"
  local dir
  for dir in support colormap frame shading render persist api; do mkdir -p "$tree/src/$dir"; done
  printf '#pragma once\n#include <cstdint>\n' >"$tree/src/support/types.h"
  printf '#include "support/types.h"\n#include "local.h"\n' >"$tree/src/support/a.cpp"
  : >"$tree/src/support/local.h"
  printf '#include "support/types.h"\n' >"$tree/src/colormap/map.h"
  printf '#include "colormap/map.h"\n#include "qx32100.h"\n' >"$tree/src/frame/texture.h"
  printf '#include "frame/texture.h"\n#include "support/types.h"\n' >"$tree/src/shading/noise.h"
  printf '#include "shading/noise.h"\n#include <sys/stat.h>\n' >"$tree/src/render/draw.h"
  printf '#include "frame/texture.h"\n' >"$tree/src/persist/nxo.h"
  printf '#include "render/draw.h"\n#include "persist/nxo.h"\n' >"$tree/src/api/exports.cpp"
}

failures=0
expect() { # expect pass|fail TEXT...: runs the check on the tree
  local want=$1 out rc=0
  shift
  out=$("$check" "$tree/src" 2>&1) || rc=$?
  if [[ $want == pass && $rc -ne 0 ]]; then
    echo "FAIL: a downward tree was refused:"
    echo "$out"
    failures=$((failures + 1))
  fi
  if [[ $want == fail ]]; then
    if [[ $rc -ne 1 ]]; then
      echo "FAIL: the check answered $rc, not 1, for: $*"
      echo "$out"
      failures=$((failures + 1))
    fi
    local text
    for text in "$@"; do
      if [[ $out != *"$text"* ]]; then
        echo "FAIL: the report lacks '$text':"
        echo "$out"
        failures=$((failures + 1))
      fi
    done
  fi
}

# file, line to add (as line 1), what the report must say.
cases=(
  "support/a.cpp|#include \"frame/texture.h\"|src/support/a.cpp:1: includes frame/texture.h: support may include only its own folder"
  "frame/texture.h|#include \"render/draw.h\"|src/frame/texture.h:1: includes render/draw.h: frame may include only its own folder and colormap, support"
  "shading/noise.h|#include \"render/draw.h\"|src/shading/noise.h:1: includes render/draw.h"
  "render/draw.h|#include \"persist/nxo.h\"|src/render/draw.h:1: includes persist/nxo.h: render may include only"
  "persist/nxo.h|#include \"shading/noise.h\"|src/persist/nxo.h:1: includes shading/noise.h: persist may include only its own folder and frame, colormap, support"
  "colormap/map.h|#include \"api/exports.h\"|src/colormap/map.h:1: includes api/exports.h"
  "frame/texture.h|#include \"tools/thing.h\"|src/frame/texture.h:1: includes \"tools/thing.h\", which is in no layer"
  "frame/texture.h|#include \"noise.h\"|src/frame/texture.h:1: includes \"noise.h\", which is neither"
  "frame/texture.h|  #  include \"api/exports.h\"|src/frame/texture.h:1: includes api/exports.h"
)

make_tree
expect pass
for entry in "${cases[@]}"; do
  IFS='|' read -r file line report <<<"$entry"
  make_tree
  sed -i "1i\\$line" "$tree/src/$file"
  expect fail "$report"
done

# A folder that is no layer is refused too.
make_tree
mkdir "$tree/src/extras"
expect fail "src/extras: folder is not a layer"

# Every offence is reported, not only the first.
make_tree
sed -i '1i #include "render/draw.h"' "$tree/src/support/a.cpp" "$tree/src/persist/nxo.h"
expect fail "src/support/a.cpp:1:" "src/persist/nxo.h:1:"

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "the layering check passes a downward tree and reports every broken include"
