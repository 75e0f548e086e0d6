#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format (clang-format 14): prints
# each file that differs and fails if any does. Formats nothing; `clang-format -i FILE` does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
version=$("$format" --version)
case "$version" in
    *"version 14."*) ;;
    *) echo "format-check: clang-format 14 is needed, found: $version" >&2; exit 1 ;;
esac
differ=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue  # deleted in the working tree, not yet in the index
    "$format" --dry-run --Werror --style=file "$file" >/dev/null 2>&1 || differ+=("$file")
done < <(git ls-files -z '*.cpp' '*.h')
if ((${#differ[@]})); then
    echo "format-check: ${#differ[@]} file(s) differ from .clang-format (clang-format -i to fix):"
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
echo "format-check: every C++ file follows .clang-format"
