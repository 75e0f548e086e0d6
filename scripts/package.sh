#!/usr/bin/env bash
# Builds the Debian package from the build directory $1 (default build/) into $1/package and
# prints the package file's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -f "$build/CPackConfig.cmake" ] || { echo "package: $build is not a configured build" >&2; exit 1; }
if grep -q '^AS400_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "package: $build is a sanitizer build; package a plain one" >&2
    exit 1
fi
out=$(cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$build/package" 2>&1) ||
    { echo "$out" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$out")
[ -f "$deb" ] || { echo "$out" >&2; echo "package: no package was made" >&2; exit 1; }
echo "$deb"
