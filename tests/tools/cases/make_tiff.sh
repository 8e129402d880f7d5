#!/usr/bin/env bash
# Writes to standard output a TIFF file whose one directory entry, of tag TAG
# (default 49152, the texture tag) and type BYTE, holds the bytes of FILE.
# usage: make_tiff.sh II|MM FILE [TAG]
set -euo pipefail
order=$1 file=$2 tag=${3:-49152}
size=$(wc -c <"$file")
bytes() { # value width: the value's bytes in the file's order, as printf escapes
  local v=$1 n=$2 i out=""
  for ((i = 0; i < n; i++)); do
    if [ "$order" = II ]; then
      out+=$(printf '\\x%02x' $(((v >> (8 * i)) & 255)))
    else
      out+=$(printf '\\x%02x' $(((v >> (8 * (n - 1 - i))) & 255)))
    fi
  done
  printf '%s' "$out"
}
# header (8 bytes), one directory at 8: count, one 12-byte entry, next offset 0;
# the data follows at 26.
printf "$order$(bytes 42 2)$(bytes 8 4)"
printf "$(bytes 1 2)$(bytes "$tag" 2)$(bytes 1 2)$(bytes "$size" 4)$(bytes 26 4)$(bytes 0 4)"
cat "$file"
