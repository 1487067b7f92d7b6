#!/bin/sh
# Installs every Debian 12 package that Zarvel needs to build, run and test.
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libmspack-dev zlib1g-dev libarchive-dev libpcre2-dev \
    arj unzip zip \
    xvfb xauth xdotool x11-utils python3-xlib \
    jlha-utils lhasa arc ncompress mscompress libarchive-tools unar nomarch 7zip gzip tar gcab lzip cpio zstd \
    clang libclang-rt-14-dev fonts-dejavu-core poppler-utils \
    lintian desktop-file-utils appstream xdg-utils shared-mime-info libglib2.0-bin man-db \
    time >/dev/null
