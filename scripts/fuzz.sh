#!/bin/sh
# Builds the listing fuzzer with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in its own build folder, and runs it for SECONDS (default 60) on the seed
# archives and every test fixture. Fails on any crash, hang, leak or sanitizer report;
# the input that caused it is left in BUILD/fuzz-artifacts (keep it in
# tests/data/regression with a README line). The kinds listed through libarchive are read
# in a child process, whose reports libFuzzer does not see: the sanitizers write every
# report into BUILD/fuzz-reports, and the fuzz target stops on one there, so that the
# input is kept as a crash. The child's own limits stand: its stall limit (30 s, met at
# most three times an input: under the 7z and exe names and by its content) is below the
# timeout here, and what it asks beyond its memory bound is refused, not reported.
#
#   sh scripts/fuzz.sh [SECONDS] [BUILD-FOLDER]
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
cmake -S . -B "$build" -DZARVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target zarvel_fuzz -j2

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
reports="$(pwd)/$build/fuzz-reports"
mkdir -p "$corpus" "$artifacts" "$reports"
rm -f "$reports"/*
# New inputs go to the first folder; the seeds and fixtures stay as they are.
status=0
ZARVEL_FUZZ_REPORTS="$reports" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path="$reports/ubsan" \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:log_path="$reports/asan" \
"$build/bin/zarvel_fuzz" -max_total_time="$seconds" -timeout=150 -rss_limit_mb=2048 \
    -malloc_limit_mb=4096 -max_len=81920 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" tests/fuzz/seeds tests/data || status=$?
for report in "$reports"/*; do
    [ -f "$report" ] || continue
    echo "fuzz: sanitizer report $report:" >&2
    cat "$report" >&2
    status=1
done
exit $status
