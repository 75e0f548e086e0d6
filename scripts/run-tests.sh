#!/usr/bin/env bash
# Checks the formatting, starts the test databases, runs every test of each build directory given
# (default build/) under ctest, and stops the databases. Fails if any check or run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
# shellcheck source=lib/odbcenv.sh
source "$root/scripts/lib/odbcenv.sh"
status=0
# Formatting first: a file off .clang-format fails the run, the tests still run.
"$root/scripts/format-check.sh" || status=1
start_test_databases "$root"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# For sanitizer builds: what Qt and its libraries keep until exit is not ours to free, and the
# fault-injection shim is preloaded ahead of the sanitizer's runtime.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export ASAN_OPTIONS="verify_asan_link_order=0"
for build in "${builds[@]}"; do
    (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=1
done
# The fuzz targets, built with clang in a directory of their own, a short run each.
"$root/scripts/fuzz.sh" short 20 || status=1
exit $status
