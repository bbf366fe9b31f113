#!/usr/bin/env bash
# Runs every fuzzer of tests/fuzz for a given time each: the RTU and TCP answer decoders, whole
# exchanges over a port on its own clock, and the simulator's request parser. Builds them first
# with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into their own build
# folder. Each starts from its corpus in tests/fuzz/corpus/NAME, which is only read; new inputs
# go to the build folder. Exits non-zero on any finding (the input lands in BUILD-DIR/artifacts).
#   tests/fuzz/run.sh [SECONDS [BUILD-DIR]]
# SECONDS per fuzzer, default 20. FUZZ_RUNS caps the inputs of each (default: no cap); FUZZERS
# names the ones to run (default: all), e.g. FUZZERS="exchange devsim_request".
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-20}"
build="${2:-$root/build-fuzz}"
runs="${FUZZ_RUNS:--1}"
fuzzers="${FUZZERS:-rtu_answer tcp_answer exchange devsim_request}"

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$build/artifacts"
for name in $fuzzers; do
    work="$build/corpus-$name"
    log="$build/$name.log"
    mkdir -p "$work"
    rm -f "$build/artifacts/${name}-"*
    echo "== ${name}_fuzzer: ${seconds} s (log: $log)"
    status=0
    UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        "$build/${name}_fuzzer" -max_total_time="$seconds" -runs="$runs" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-" \
        "$work" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    grep -E "^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|peak_rss_mb)" "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "finding of ${name}_fuzzer: $(ls "$build/artifacts/${name}-"* 2>/dev/null)" >&2
        exit 1
    fi
done
