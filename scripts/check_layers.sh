#!/usr/bin/env bash
# The layering of the library's sources: every folder under src/ includes only
# headers of the folders below it (docs/architecture.md). Prints each include
# that runs upward or sideways, as FILE:LINE, what it includes and the rule it
# breaks, and fails when there is one.
#
#   scripts/check_layers.sh [SRC]    (SRC defaults to the repository's src/)
#
# An include without a folder ("qx32100.h", "param_strings.inc") must name the
# public header, a file of res/ or a file beside the includer.
set -euo pipefail

# The layers, lowest first: each names the layers directly below it; a layer
# may include its own folder and everything its lower layers may include.
# persist stands beside shading and render: neither side includes the other.
LAYERS='
support:
colormap: support
frame:    colormap
shading:  frame
render:   shading
persist:  frame
api:      render persist
'

root=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-$root/src}
src=${src%/}
[[ -d $src ]] || {
  echo "check_layers: no folder $src" >&2
  exit 2
}

declare -A below # layer -> the layers named directly below it
order=()
while read -r name rest; do
  [[ -n $name ]] || continue
  name=${name%:}
  for lower in $rest; do
    [[ -v below[$lower] ]] || {
      echo "check_layers: $name stands on $lower, which is not a layer beneath it" >&2
      exit 2
    }
  done
  below[$name]=$rest
  order+=("$name")
done <<<"$LAYERS"

# What each layer may include: itself and, transitively, every lower layer.
declare -A allowed
for name in "${order[@]}"; do
  set_=" $name "
  for lower in ${below[$name]}; do
    for l in ${allowed[$lower]}; do
      [[ $set_ == *" $l "* ]] || set_+="$l "
    done
  done
  allowed[$name]=$set_
done

rule() { # the layers that $1 may include, for the message
  local list
  list=$(echo ${allowed[$1]# $1 } | sed 's/ /, /g')
  echo "$1 may include only its own folder${list:+ and $list}"
}

status=0
checked=0
fail() {
  echo "$1: $2" >&2
  status=1
}

# Folders of src/ that are no layer hold code outside the rule.
for dir in "$src"/*/; do
  dir=${dir%/}
  folder=${dir##*/}
  [[ -v allowed[$folder] ]] || fail "${dir#"$root"/}" "folder is not a layer (${order[*]})"
done

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1/' <<<"$text")
  rel=${file#"$src"/}
  layer=${rel%%/*}
  where="${file#"$root"/}:$line"
  [[ -v allowed[$layer] ]] || continue # reported above
  checked=$((checked + 1))
  if [[ $included != */* ]]; then
    [[ $text == *'"'* ]] || continue # <cstdio>: the system's
    [[ $included == qx32100.h || -e $root/res/$included || -e $(dirname "$file")/$included ]] ||
      fail "$where" "includes \"$included\", which is neither the public header, a file of res/ nor a file beside it"
    continue
  fi
  target=${included%%/*}
  [[ -v allowed[$target] ]] || {
    # <sys/stat.h> and the like are the system's; a quoted path must be a layer's.
    [[ $text == *'"'* ]] && fail "$where" "includes \"$included\", which is in no layer"
    continue
  }
  [[ ${allowed[$layer]} == *" $target "* ]] ||
    fail "$where" "includes $included: $(rule "$layer")"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$src" \
  --include='*.h' --include='*.cpp' --include='*.c' --include='*.inc' | sort -t: -k1,1 -k2,2n)

# The exports live in api/ alone, and the code below it never calls one: a
# C linkage block or a call of a QX_ or QXE_ function (QX_Name(, not the
# QX_MACRO( helpers) outside api/ is refused. Comments are not code.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  fail "${file#"$root"/}:${rest%%:*}" "an export or a call of one outside api/: ${rest#*:}"
done < <(grep -rnE 'extern "C"[^;]*$|\bQXE?_[A-Z][a-z][A-Za-z0-9]*[[:space:]]*\(' "$src" \
  --include='*.h' --include='*.cpp' --include='*.c' | grep -v "^$src/api/" |
  grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' | sed -E 's#[[:space:]]*//.*$##' |
  grep -E 'extern "C"|\bQXE?_[A-Z][a-z][A-Za-z0-9]*[[:space:]]*\(' || true)

((status != 0)) || echo "check_layers: $checked includes of ${src#"$root"/}/, none upward or sideways; exports only in api/"
exit $status
