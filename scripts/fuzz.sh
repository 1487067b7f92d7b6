#!/bin/sh
# Builds the listing fuzzer with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in its own build folder, and runs it for SECONDS (default 60) on the seed
# archives and every test fixture. Fails on any crash, hang, leak or sanitizer report;
# the input that caused it is left in BUILD/fuzz-artifacts (keep it in
# tests/data/regression with a README line). The kinds listed through libarchive are read
# in a child process: a sanitizer report there writes its input to the artifacts too
# (libFuzzer's handler runs in the child), so any crash or leak artifact fails the run.
# The child's own limits stand: its stall limit (30 s, met at most twice an input, under
# the archive's name and by its content) is below the timeout here, and what it asks
# beyond its memory bound is refused, not reported.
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
rm -f "$artifacts"/crash-* "$artifacts"/leak-*
# New inputs go to the first folder; the seeds and fixtures stay as they are.
status=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1 \
"$build/bin/zarvel_fuzz" -max_total_time="$seconds" -timeout=100 -rss_limit_mb=2048 \
    -malloc_limit_mb=4096 -max_len=81920 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" tests/fuzz/seeds tests/data || status=$?
if ls "$artifacts"/crash-* "$artifacts"/leak-* >/dev/null 2>&1; then
    echo "fuzz: findings in $artifacts:" >&2
    ls "$artifacts" >&2
    exit 1
fi
exit $status
