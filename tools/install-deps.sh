#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what QM52 needs to build, run and test on Debian 12. Runs as root or through sudo.
set -eu
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES="build-essential cmake ccache pkg-config clang libclang-rt-14-dev
qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl1-mesa-dev
libgtest-dev libgmock-dev libbenchmark-dev libsimpleini-dev
fonts-liberation digitemp xvfb xdotool x11-utils imagemagick locales time python3
g++-mingw-w64-x86-64-posix googletest wine wine64 nsis zip ninja-build xz-utils
desktop-file-utils appstream dpkg-dev lintian
libmosquitto-dev prometheus mosquitto curl
dbus-daemon"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# A locale with a decimal comma, for the tests that check locale independence.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null
fi
