#!/usr/bin/env bash
# The layering check itself: on a small tree of layer folders, and of the host
# folders above them, it passes the includes that run downward, and it fails,
# naming file:line and the rule, on each kind of include that breaks the
# layering.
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
args=("$tree/src") # how expect runs the check: on src/ alone, or --root "$tree"
expect() { # expect pass|fail TEXT...: runs the check on the tree; its output must hold each TEXT
  local want=$1 out rc=0
  shift
  out=$("$check" "${args[@]}" 2>&1) || rc=$?
  if [[ $want == pass && $rc -ne 0 ]]; then
    echo "FAIL: a downward tree was refused:"
    echo "$out"
    failures=$((failures + 1))
  fi
  if [[ $want == fail && $rc -ne 1 ]]; then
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

# The hosts above the library, over the layer tree: texkit at the bottom, the
# editor's server beneath qxtex, qxtex, the Python module; each includes bare
# names through its include directories, the packages' headers with <>.
make_hosts() {
  make_tree
  rm -rf "${tree:?}/include" "$tree/tools" "$tree/python"
  local dir
  for dir in include tools/texkit/presets tools/qxtex/serve/page python/src python/qx32100; do
    mkdir -p "$tree/$dir"
  done
  printf '#pragma once\n' >"$tree/include/qx32100.h"
  printf '#pragma once\n' >"$tree/src/support/file_replace.h"

  printf '#pragma once\n#include "qx32100.h"\n#include <nlohmann/json.hpp>\n' >"$tree/tools/texkit/recipe.h"
  printf '#include "recipe.h"\n#include "file_replace.h"\n#include <string>\n' >"$tree/tools/texkit/recipe.cpp"
  printf '#pragma once\n' >"$tree/tools/texkit/errors.h"
  printf '{}\n' >"$tree/tools/texkit/presets/stone.json"

  printf '#pragma once\n#include "recipe.h"\n#include "qx32100.h"\n#include <httplib.h>\n' \
    >"$tree/tools/qxtex/serve/server.h"
  printf '#include "server.h"\n#include "texkit/errors.h"\n' >"$tree/tools/qxtex/serve/server.cpp"
  printf '<!doctype html>\n' >"$tree/tools/qxtex/serve/page/index.html"
  printf 'export {};\n' >"$tree/tools/qxtex/serve/page/editor.js"
  : >"$tree/tools/qxtex/serve/page/editor.css"

  printf '#pragma once\n#include "errors.h"\n' >"$tree/tools/qxtex/commands.h"
  printf '#pragma once\n' >"$tree/tools/qxtex/progress.h"
  printf '#include "commands.h"\n#include "serve/server.h"\n#include "server.h"\n#include "recipe.h"\n#include "qx32100.h"\n#include <CLI/CLI.hpp>\n' \
    >"$tree/tools/qxtex/main.cpp"
  printf '#include "commands.h"\n#include "progress.h"\n#include "texkit/recipe.h"\n#include "../texkit/errors.h"\n' \
    >"$tree/tools/qxtex/cmd_render.cpp"

  printf '#pragma once\n#include "recipe.h"\n#include <pybind11/pybind11.h>\n' >"$tree/python/src/texture_object.h"
  printf '#include "texture_object.h"\n#include "errors.h"\n#include "qx32100.h"\n' >"$tree/python/src/module.cpp"
  : >"$tree/python/qx32100/__init__.py"
}

args=(--root "$tree")
make_hosts
expect pass "check_layers: 13 includes of src/ and 21 of the host folders, none upward or sideways"

# The library's folders alone, as before: the hosts are not looked at.
args=("$tree/src")
sed -i '1i #include "progress.h"' "$tree/tools/texkit/recipe.cpp"
expect pass "check_layers: 13 includes of $tree/src/, none upward or sideways"
args=(--root "$tree")

# file (under the tree), line to add (as line 1), what the report must say.
host_cases=(
  # texkit, at the bottom, includes no other host
  "tools/texkit/recipe.cpp|#include \"progress.h\"|tools/texkit/recipe.cpp:1: includes \"progress.h\", which is tools/qxtex/progress.h: tools/texkit may include only its own folder and include/qx32100.h, src/support/file_replace.h"
  "tools/texkit/recipe.h|#include \"server.h\"|tools/texkit/recipe.h:1: includes \"server.h\", which is tools/qxtex/serve/server.h: tools/texkit may include only"
  "tools/texkit/errors.h|#include \"qxtex/commands.h\"|tools/texkit/errors.h:1: includes \"qxtex/commands.h\", which is tools/qxtex/commands.h: tools/texkit"
  "tools/texkit/recipe.cpp|#include \"../qxtex/serve/server.h\"|tools/texkit/recipe.cpp:1: includes \"../qxtex/serve/server.h\", which is tools/qxtex/serve/server.h"
  "tools/texkit/recipe.cpp|#include \"texture_object.h\"|tools/texkit/recipe.cpp:1: includes \"texture_object.h\", which is python/src/texture_object.h"
  "tools/texkit/recipe.cpp|  #  include \"commands.h\"|tools/texkit/recipe.cpp:1: includes \"commands.h\", which is tools/qxtex/commands.h"
  # the server stands beneath qxtex and never includes its files
  "tools/qxtex/serve/server.cpp|#include \"commands.h\"|tools/qxtex/serve/server.cpp:1: includes \"commands.h\", which is tools/qxtex/commands.h: tools/qxtex/serve may include only its own folder and tools/texkit/, include/qx32100.h"
  "tools/qxtex/serve/server.h|#include \"../progress.h\"|tools/qxtex/serve/server.h:1: includes \"../progress.h\", which is tools/qxtex/progress.h"
  # the Python module stands on texkit, beside qxtex and its server
  "python/src/module.cpp|#include \"progress.h\"|python/src/module.cpp:1: includes \"progress.h\", which is tools/qxtex/progress.h: python/src may include only its own folder and tools/texkit/, include/qx32100.h"
  "python/src/module.cpp|#include \"server.h\"|python/src/module.cpp:1: includes \"server.h\", which is tools/qxtex/serve/server.h: python/src may include only"
  "python/src/texture_object.h|#include \"serve/server.h\"|python/src/texture_object.h:1: includes \"serve/server.h\", which is tools/qxtex/serve/server.h"
  "tools/qxtex/main.cpp|#include \"texture_object.h\"|tools/qxtex/main.cpp:1: includes \"texture_object.h\", which is python/src/texture_object.h: tools/qxtex may include only its own folder and tools/qxtex/serve/, tools/texkit/, include/qx32100.h"
  # the library only through the public header, and texkit's saving rules
  "tools/qxtex/main.cpp|#include \"render/draw.h\"|tools/qxtex/main.cpp:1: includes \"render/draw.h\", which reaches into the library's sources (src/render/draw.h): tools/qxtex may include only"
  "tools/texkit/recipe.cpp|#include \"support/file_replace.h\"|tools/texkit/recipe.cpp:1: includes \"support/file_replace.h\", which reaches into the library's sources (src/support/file_replace.h)"
  "tools/texkit/recipe.cpp|#include \"types.h\"|tools/texkit/recipe.cpp:1: includes \"types.h\", which is src/support/types.h, inside the library: tools/texkit may include only"
  "tools/qxtex/cmd_render.cpp|#include \"file_replace.h\"|tools/qxtex/cmd_render.cpp:1: includes \"file_replace.h\", which is src/support/file_replace.h, inside the library: tools/qxtex may include only"
  "python/src/module.cpp|#include \"../../src/render/draw.h\"|python/src/module.cpp:1: includes \"../../src/render/draw.h\", which is src/render/draw.h, inside the library"
  # a name that no include directory holds
  "tools/qxtex/main.cpp|#include \"nowhere.h\"|tools/qxtex/main.cpp:1: includes \"nowhere.h\", which is neither beside it nor in a host folder"
  "python/src/module.cpp|#include \"draw.h\"|python/src/module.cpp:1: includes \"draw.h\", which is neither beside it nor in a host folder"
)
for entry in "${host_cases[@]}"; do
  IFS='|' read -r file line report <<<"$entry"
  make_hosts
  sed -i "1i\\$line" "$tree/$file"
  expect fail "$report"
done

# A folder of sources under tools/ or python/ that is no host folder is
# refused, the page's folder and the folders of data are not.
make_hosts
mkdir -p "$tree/tools/extras" "$tree/python/tests"
printf '#include "recipe.h"\n' >"$tree/tools/extras/thing.cpp"
: >"$tree/tools/qxtex/serve/page/page.h"
: >"$tree/python/tests/fixture.c"
: >"$tree/tools/stray.cpp"
expect fail "tools/extras: folder of sources is not a host layer" "tools/qxtex/serve/page: folder of sources is not a host layer" \
  "python/tests: folder of sources is not a host layer" $'\n''tools: folder of sources is not a host layer'

# Every offence is reported, in every host and in src/, not only the first.
make_hosts
sed -i '1i #include "progress.h"\n#include "nowhere.h"' "$tree/tools/texkit/recipe.cpp"
sed -i '1i #include "server.h"' "$tree/python/src/module.cpp"
sed -i '1i #include "commands.h"' "$tree/tools/qxtex/serve/server.cpp"
sed -i '1i #include "frame/texture.h"' "$tree/src/support/a.cpp"
expect fail "tools/texkit/recipe.cpp:1:" "tools/texkit/recipe.cpp:2:" "python/src/module.cpp:1:" \
  "tools/qxtex/serve/server.cpp:1:" "src/support/a.cpp:1:"

# The command line: a tree that is not there is no pass.
rc=0
"$check" --root "$tree/none" >/dev/null 2>&1 || rc=$?
if ((rc != 2)); then
  echo "FAIL: the check answered $rc, not 2, for a missing tree"
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "the layering check passes a downward tree and reports every broken include"
