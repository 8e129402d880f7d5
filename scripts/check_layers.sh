#!/usr/bin/env bash
# The layering of the sources. Every folder under src/ includes only headers of
# the folders below it (docs/architecture.md), and the hosts above the library
# (tools/, python/src) include only the host folders beneath them, the public
# header and the one library file they compile in. Prints each include that
# runs upward or sideways, as FILE:LINE, what it includes and the rule it
# breaks, and fails when there is one.
#
#   scripts/check_layers.sh              the repository's src/, tools/ and python/src
#   scripts/check_layers.sh --root DIR   the same folders of the tree DIR
#   scripts/check_layers.sh SRC          the library folder SRC alone
#
# In src/, an include without a folder ("qx32100.h", "param_strings.inc") must
# name the public header, a file of res/ or a file beside the includer.
# Hosts include bare names ("recipe.h") found through include directories:
# the check finds the folder that holds the name and holds it to the rule.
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

usage() {
  echo "usage: check_layers.sh [--root DIR | SRC]" >&2
  exit 2
}
root=$(cd "$(dirname "$0")/.." && pwd)
hosts_too=1 # SRC alone checks the library's folders and no host
src=
case $# in
  0) ;;
  1)
    [[ $1 != -* ]] || usage
    src=$1
    hosts_too=0
    ;;
  2)
    [[ $1 == --root ]] || usage
    [[ -d $2 ]] || {
      echo "check_layers: no folder $2" >&2
      exit 2
    }
    root=$(cd "$2" && pwd)
    ;;
  *) usage ;;
esac
src=${src:-$root/src}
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

if ((!hosts_too)); then
  ((status != 0)) || echo "check_layers: $checked includes of ${src#"$root"/}/, none upward or sideways; exports only in api/"
  exit $status
fi

# The hosts, lowest first: each names what it may include besides its own
# folder, a host folder beneath it (ending in /) or a single file. A host
# folder is one folder: tools/qxtex/serve is a host of its own, not a part of
# tools/qxtex. texkit compiles in the library's saving rules, which are self-
# contained, and so may include their header; no other host reaches into src/.
HOSTS='
tools/texkit:      include/qx32100.h src/support/file_replace.h
tools/qxtex/serve: tools/texkit/ include/qx32100.h
tools/qxtex:       tools/qxtex/serve/ tools/texkit/ include/qx32100.h
python/src:        tools/texkit/ include/qx32100.h
'
# Where a quoted name that is not beside its includer is looked for, as the
# hosts' include directories find it: every host folder and the folder above
# it ("serve/server.h", "texkit/recipe.h"), then these.
HOST_INCLUDE_DIRS='include src/support'
# Every folder under these that holds sources must be a host folder.
HOST_TOPS='tools python'
HOST_SOURCES=(-name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.inc')

declare -A may # host folder -> " what it may include besides its own folder "
hosts=()
while read -r name rest; do
  [[ -n $name ]] || continue
  name=${name%:}
  may[$name]=' '
  for item in $rest; do
    [[ $item != */ || -v may[${item%/}] ]] || {
      echo "check_layers: $name stands on $item, which is not a host folder beneath it" >&2
      exit 2
    }
    may[$name]+="$item "
  done
  hosts+=("$name")
done <<<"$HOSTS"

search=() # the include directories, relative to the root, each once
for dir in "${hosts[@]}"; do search+=("$dir"); done
for dir in "${hosts[@]}"; do
  [[ $dir != */* || " ${search[*]} " == *" ${dir%/*} "* ]] || search+=("${dir%/*}")
done
for dir in $HOST_INCLUDE_DIRS; do search+=("$dir"); done

host_rule() { # what host $1 may include, for the message
  local list=${may[$1]# }
  list=${list% }
  list=${list// /, }
  echo "$1 may include only its own folder${list:+ and $list}"
}

# Sets $path to $1 without its . and .. steps ("tools/texkit/../qxtex/a.h"
# is tools/qxtex/a.h); a path that climbs out of the root keeps its leading ..
path=
normalize() {
  path=$1
  [[ /$path/ == */./* || /$path/ == */../* ]] || return 0
  local part parts kept=()
  IFS=/ read -ra parts <<<"$path"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..)
        if ((${#kept[@]})) && [[ ${kept[-1]} != .. ]]; then
          unset 'kept[-1]'
        else
          kept+=(..)
        fi
        ;;
      *) kept+=("$part") ;;
    esac
  done
  path=$(
    IFS=/
    echo "${kept[*]}"
  )
}

may_include() { # may_include HOST FILE: host HOST may include FILE (relative to the root)
  local dir=.
  [[ $2 != */* ]] || dir=${2%/*}
  [[ $dir == "$1" || ${may[$1]} == *" $dir/ "* || ${may[$1]} == *" $2 "* ]]
}

tops=()
for top in $HOST_TOPS; do [[ ! -d $root/$top ]] || tops+=("$top"); done
present=()
for dir in "${hosts[@]}"; do [[ ! -d $root/$dir ]] || present+=("$dir"); done

# A folder of sources that is no host folder holds code outside the rule
# (tools/qxtex/serve/page holds the page's html, js and css, no source).
if ((${#tops[@]})); then
  while IFS= read -r dir; do
    [[ -v may[$dir] ]] || fail "$dir" "folder of sources is not a host layer (${hosts[*]})"
  done < <(cd "$root" && find "${tops[@]}" -type f \( "${HOST_SOURCES[@]}" \) -printf '%h\n' | sort -u)
fi

host_includes() { # the include lines of the host folders' own files, as FILE:LINE:TEXT
  ((${#present[@]})) || return 0
  cd "$root" &&
    find "${present[@]}" -maxdepth 1 -type f \( "${HOST_SOURCES[@]}" \) -print0 |
    xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' | sort -t: -k1,1 -k2,2n
}

host_checked=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  # <...> names the system's and the packages' headers (pybind11, httplib,
  # nlohmann, CLI): only quoted names are the project's.
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
  included=${BASH_REMATCH[1]}
  host=${file%/*}
  where="$file:$line"
  host_checked=$((host_checked + 1))

  # A file beside the includer first, else every include directory.
  found=()
  normalize "$host/$included"
  if [[ -f $root/$path ]]; then
    found=("$path")
  else
    for dir in "${search[@]}"; do
      normalize "$dir/$included"
      [[ ! -f $root/$path || " ${found[*]} " == *" $path "* ]] || found+=("$path")
    done
  fi
  if ((${#found[@]} == 0)); then
    # "render/draw.h": src/ is no include directory of a host.
    if [[ -f $src/$included ]]; then
      fail "$where" "includes \"$included\", which reaches into the library's sources (src/$included): $(host_rule "$host")"
    else
      fail "$where" "includes \"$included\", which is neither beside it nor in a host folder, ${HOST_INCLUDE_DIRS// /\/ or }/"
    fi
    continue
  fi
  inside=
  for target in "${found[@]}"; do
    may_include "$host" "$target" && continue 2
    [[ $target != src/* ]] || inside=", inside the library"
  done
  targets="${found[*]}"
  fail "$where" "includes \"$included\", which is ${targets// / or }$inside: $(host_rule "$host")"
done < <(host_includes)

((status != 0)) ||
  echo "check_layers: $checked includes of src/ and $host_checked of the host folders, none upward or sideways; exports only in api/"
exit $status
