#!/bin/sh
# Installs what the tests need, builds Zarvel, runs a short bounded run of the listing
# fuzzer (its own clang build folder) and then every test headless.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh build
sh scripts/fuzz.sh 60
cd build
ctest --output-on-failure -j"$(nproc)"
