#!/usr/bin/env bash
# The source folders form layers, each using only the ones below it
# (docs/ARCHITECTURE.md):
#
#   base < platform < dropfile < screen < console < door < app < tools
#
# Fails, naming the file and the include, when a file includes a header of a
# higher layer or of a folder that has no place in the order, and when two
# files include each other (a.cc includes b.h while b.cc includes a.h, say):
# a .h and its .cc count as one module.
#
# Usage: check_layers.sh [SOURCE_ROOT]   (the checkout; default: its own)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

layers=(base platform dropfile screen console door app tools)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# The layer of a file or included header: its folder under src/, or "tools".
layer_of() {
  case "$1" in
    src/*/*) local rest="${1#src/}"; echo "${rest%%/*}" ;;
    tools/*) echo tools ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failed=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
  from_layer=$(layer_of "$file")
  if [[ -z "${rank[$from_layer]+x}" ]]; then
    echo "$file: the folder '$from_layer' has no place in the layers" >&2
    failed=1
    continue
  fi
  from_module="${file%.*}"
  while IFS= read -r header; do
    # Headers are named from src/, or from tools/ by the tools themselves.
    if [[ -e "tools/$header" && ! -e "src/$header" ]]; then
      to_layer=tools
      to_module="tools/${header%.*}"
    else
      to_layer=$(layer_of "$header")
      to_module="src/${header%.*}"
    fi
    [[ -z "$to_layer" ]] && continue
    if [[ -z "${rank[$to_layer]+x}" ]]; then
      echo "$file: includes \"$header\" from '$to_layer', which has no place in the layers" >&2
      failed=1
      continue
    fi
    if (( rank[$to_layer] > rank[$from_layer] )); then
      echo "$file: includes \"$header\" from the higher layer '$to_layer'" >&2
      failed=1
    fi
    [[ "$to_module" != "$from_module" ]] && echo "$from_module $to_module" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src tools -type f \( -name '*.h' -o -name '*.cc' \) | sort)

# Two modules that include each other.
pairs=$(sort -u "$edges" | awk '{ edge[$1 " " $2] = 1 }
  END { for (e in edge) { split(e, m, " "); if (m[1] < m[2] && (m[2] " " m[1]) in edge) print m[1] " <-> " m[2] } }')
if [[ -n "$pairs" ]]; then
  echo "modules that include each other:" >&2
  echo "$pairs" >&2
  failed=1
fi

if (( failed )); then
  echo "include layers: FAILED" >&2
  exit 1
fi
echo "include layers: every include runs downward, and no two modules include each other"
