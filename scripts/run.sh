#!/bin/sh
# Installs what Zarvel needs, builds it and starts it, optionally with an archive to list.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh build
exec build/bin/zarvel32 "$@"
