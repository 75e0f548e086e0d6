#!/usr/bin/env bash
# Starts the test databases and runs the grid's random walk (tests/vcl/DBGridWalkTest.cpp) for
# many seeds with many steps each, stops them. A failure names its seed and step; the same seed
# and step count repeat it.
# Usage: grid-walk.sh [BUILD_DIR] [STEPS] [FIRST_SEED] [SEEDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
steps=${2:-2000}
first=${3:-1}
seeds=${4:-10}
walk=$build/tests/dbgrid_walk_tests
[ -x "$walk" ] || { echo "build first: $walk not found" >&2; exit 1; }
# shellcheck source=lib/odbcenv.sh
source "$root/scripts/lib/odbcenv.sh"
start_test_databases "$root"
export QT_QPA_PLATFORM=offscreen
status=0
for seed in $(seq "$first" $((first + seeds - 1))); do
    out=$(AS400_WALK_STEPS=$steps AS400_WALK_SEED=$seed "$walk" 2>&1) || status=1
    grep -E '^(FAIL|QINFO.*steps|Totals)|Loc:' <<<"$out" || true
done
exit $status
