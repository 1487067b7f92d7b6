#!/bin/sh
# Installs what the tests need, builds Zarvel and runs every test headless.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh build
cd build
ctest --output-on-failure -j"$(nproc)"
# A short bounded run of the listing fuzzer (its own clang build folder).
sh ../scripts/fuzz.sh 60
