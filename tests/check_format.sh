#!/usr/bin/env bash
# Every C++ file of the checkout is laid out as the checked-in .clang-format
# says. Fails naming the files that are not (`clang-format -i FILE` mends
# one); without clang-format the check is skipped (exit 77).
#
# Usage: check_format.sh [SOURCE_ROOT]   (the checkout; default: its own)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

if ! command -v clang-format >/dev/null; then
  echo "formatting: clang-format is not installed (Debian: clang-format); not checked"
  exit 77
fi

bad=()
while IFS= read -r -d '' file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(find src tests tools fuzz bench -type f \( -name '*.h' -o -name '*.cc' \) -print0 | sort -z)

if (( ${#bad[@]} )); then
  echo "formatting: these files do not follow .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "formatting: every file follows .clang-format"
