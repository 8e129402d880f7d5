#!/usr/bin/env bash
# Makes sure the Debian packages that the build needs are installed. As root it
# installs what is missing; otherwise it prints the exact apt-get line and fails.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libfuzzer-14-dev pkg-config libgtest-dev
          libbenchmark-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libcli11-dev nlohmann-json3-dev
          libhwy-dev python3-pil libopenexr-dev openexr imagemagick
          pybind11-dev python3-pybind11 python3-numpy python3-distributed python3-pytest python3-venv
          python3-pip python3-setuptools python3-wheel libcpp-httplib-dev libjs-three chromium chromium-driver
          python3-selenium blender nodejs)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "missing packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
# The Khronos glTF validator (npm's gltf-validator, run by node), which checks
# the assets of qxtex material in the tests, goes into a cache folder once;
# without it that test is skipped.
validator="${XDG_CACHE_HOME:-$HOME/.cache}/qx32100/gltf-validator"
if [ ! -f "$validator/node_modules/gltf-validator/package.json" ]; then
  # Debian's nodejs comes without npm (a nodejs of another build has its own).
  if ! command -v npm >/dev/null && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm || true
  fi
  mkdir -p "$validator"
  npm install --prefix "$validator" --no-audit --no-fund --silent gltf-validator@2.0.0-dev.3.10 ||
    echo "deps.sh: gltf-validator could not be installed; its test will be skipped" >&2
fi
