#!/bin/sh
# Builds the listing fuzzer with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in its own build folder, and runs it for SECONDS (default 60) on the seed
# archives and every test fixture. Fails on any crash, hang, leak or sanitizer report;
# the input that caused it is left in BUILD/fuzz-artifacts (keep it in
# tests/data/regression with a README line).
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
mkdir -p "$corpus" "$artifacts"
# New inputs go to the first folder; the seeds and fixtures stay as they are.
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
"$build/bin/zarvel_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" tests/fuzz/seeds tests/data
