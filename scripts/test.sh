#!/bin/sh
# Installs what the tests need, builds Zarvel, runs a short bounded run of the listing
# fuzzer (its own clang build folder), every test headless, and then the Debian package:
# built, installed and tried from its installed place.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh build
sh scripts/fuzz.sh 60
(cd build && ctest --output-on-failure -j"$(nproc)")
sh scripts/package-test.sh
