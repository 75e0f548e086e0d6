#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang in a directory of their own.
#
#   fuzz.sh short [SECONDS]            every target at once for SECONDS (20); fails on any crash
#                                      or failed property (the test command runs this)
#   fuzz.sh long SECONDS [TARGET...]   long runs, niced, all given targets (default: all) at once;
#                                      the corpus grows in fuzz/work/corpus/TARGET, crashes and
#                                      the first inputs of each failed property are kept in
#                                      fuzz/work/crashes/TARGET, logs and coverage go to
#                                      fuzz/work/logs/
#   fuzz.sh coverage [TARGET...]       line coverage of each target's own source files over the
#                                      corpus of the long runs (llvm-cov, in build-fuzz-cov)
#   fuzz.sh replay TARGET FILE...      runs the target on the given inputs (a reproducer)
#
# FUZZ_BUILD names the build directory (default build-fuzz, build-fuzz-cov for coverage).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-short}
if [ "$mode" = coverage ]; then
    build=${FUZZ_BUILD:-$root/build-fuzz-cov}
else
    build=${FUZZ_BUILD:-$root/build-fuzz}
fi
shift || true

export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)}
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build_targets() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DAS400_BUILD_FUZZ=ON "$@" >/dev/null
    cmake --build "$build" --target fuzz_targets -j"$(nproc)" -- --no-print-directory >/dev/null
}

# Lines "name seed-directory" of the targets built.
targets() { cat "$build/fuzz/targets.txt"; }

# Executions and coverage from a log's last lines.
stats() {
    local log=$1 runs cov ft
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    echo "executions ${runs:-?}, coverage ${cov:-?} edges, ${ft:-?} features"
}

case $mode in
short)
    seconds=${1:-20}
    build_targets
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    pids=()
    names=()
    while read -r name seeds _; do
        mkdir -p "$work/$name"
        "$build/fuzz/$name" -max_total_time="$seconds" -timeout=60 -report_slow_units=60 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" "$seeds" \
            >"$work/$name.log" 2>&1 &
        pids+=($!)
        names+=("$name")
    done < <(targets)
    status=0
    passed=0
    failed=0
    for i in "${!pids[@]}"; do
        name=${names[$i]}
        if wait "${pids[$i]}"; then
            passed=$((passed + 1))
            echo "fuzz $name: passed, $(stats "$work/$name.log")"
        else
            status=1
            failed=$((failed + 1))
            echo "fuzz $name: FAILED"
            # The failure's own lines, without stack frames and libFuzzer's notes.
            awk '/PROPERTY FAILED|ERROR: |runtime error/ {on = 1} on && !/^ *#|^NOTE|^ *Combine|^$/ {print} /^MS: / {on = 0}' \
                "$work/$name.log" | head -30
            mkdir -p "$build/failed"
            for f in "$work/$name"-*; do
                [ -e "$f" ] || continue
                cp "$f" "$build/failed/$name-${f##*/$name-}"
                echo "reproducer: $build/failed/$name-${f##*/$name-}  (scripts/fuzz.sh replay $name FILE)"
            done
        fi
    done
    echo "fuzz: $passed passed, $failed failed"
    exit $status
    ;;
long)
    seconds=${1:?seconds}
    shift
    build_targets
    wanted=("$@")
    work=$root/fuzz/work
    mkdir -p "$work/logs"
    pids=()
    names=()
    while read -r name seeds _; do
        if ((${#wanted[@]})) && [[ ! " ${wanted[*]} " == *" $name "* ]]; then continue; fi
        corpus=$work/corpus/$name
        crashes=$work/crashes/$name
        mkdir -p "$corpus" "$crashes"
        (
            log=$work/logs/$name.log
            : >"$log"
            end=$((SECONDS + seconds))
            # A sanitizer crash ends a run; the next one goes on until the time is up.
            while ((SECONDS < end)); do
                AS400_FUZZ_KEEP_GOING=$crashes nice -n 15 "$build/fuzz/$name" \
                    -max_total_time=$((end - SECONDS)) -timeout=60 -report_slow_units=60 -rss_limit_mb=2048 \
                    -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$seeds" \
                    >>"$log" 2>&1 || echo "run ended with status $?" >>"$log"
            done
            nice -n 15 "$build/fuzz/$name" -runs=0 -print_coverage=1 "$corpus" \
                >"$work/logs/$name.coverage" 2>&1 || true
        ) &
        pids+=($!)
        names+=("$name")
    done < <(targets)
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || true
        name=${names[$i]}
        total=0
        for n in $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/logs/$name.log" | grep -o '[0-9]*$'); do
            total=$((total + n))
        done
        kept=$(find "$work/crashes/$name" -type f | wc -l)
        echo "fuzz $name: $total executions, $(stats "$work/logs/$name.log" | cut -d, -f2-), $kept inputs kept in fuzz/work/crashes/$name"
    done
    ;;
coverage)
    wanted=("$@")
    build_targets -DAS400_FUZZ_COVERAGE=ON
    work=$root/fuzz/work
    profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
    llvmcov=$(command -v llvm-cov-14 || command -v llvm-cov)
    mkdir -p "$work/coverage"
    while read -r name seeds subjects; do
        if ((${#wanted[@]})) && [[ ! " ${wanted[*]} " == *" $name "* ]]; then continue; fi
        [ -d "$work/corpus/$name" ] || continue
        raw=$work/coverage/$name.profraw
        # Failed properties must not end the replay.
        AS400_FUZZ_KEEP_GOING=$(mktemp -d) LLVM_PROFILE_FILE=$raw \
            "$build/fuzz/$name" -runs=0 "$work/corpus/$name" "$seeds" >/dev/null 2>&1 || true
        "$profdata" merge -sparse "$raw" -o "$work/coverage/$name.profdata"
        files=()
        for f in $subjects; do files+=("$root/$f"); done
        echo "== $name ($(find "$work/corpus/$name" -type f | wc -l) inputs)"
        "$llvmcov" report "$build/fuzz/$name" -instr-profile="$work/coverage/$name.profdata" \
            "${files[@]}" | sed "s|$root/||"
    done < <(targets)
    ;;
replay)
    name=${1:?target}
    shift
    build_targets
    "$build/fuzz/$name" "$@"
    ;;
*)
    echo "usage: $0 short [SECONDS] | long SECONDS [TARGET...] | coverage [TARGET...] | replay TARGET FILE..." >&2
    exit 2
    ;;
esac
