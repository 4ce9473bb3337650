#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libmosquitto (the MQTT client library only, without TLS) for 64-bit Windows as a
# static library from Debian's own mosquitto source of the installed version, with Debian's
# MinGW-w64 (posix threads: its pthread.h serves the library's locks). The result goes to a
# cache outside the checkout, keyed by the version and this script's hash; a second run finds
# it and does nothing. Prints the installed folder (include/, lib/) on its last line.
#   QM52_WINDOWS_MOSQUITTO  cache folder (default ~/.cache/qm52/windows-mosquitto)
set -eu
cache=${QM52_WINDOWS_MOSQUITTO:-${XDG_CACHE_HOME:-$HOME/.cache}/qm52/windows-mosquitto}
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

version=$(dpkg-query -W -f='${Version}' libmosquitto-dev)
upstream=${version%%-*}
key=$(sha256sum "$0" | cut -c1-12)
target="$cache/$upstream-$key"
if [ -f "$target/.complete" ]; then
    echo "$target"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
# apt-get source needs a deb-src entry for the archive the host package came from.
if ! apt-get source --print-uris "mosquitto=$version" >/dev/null 2>&1; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $SUDO tee /etc/apt/sources.list.d/qm52-deb-src.sources >/dev/null
    $SUDO apt-get update -qq
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
echo "Building libmosquitto $upstream for Windows in $work (about 2 CPU-minutes)." >&2
(cd "$work" && apt-get source -qq --download-only "mosquitto=$version" >/dev/null &&
    dpkg-source -x ./*.dsc src >/dev/null)

# The library's own source list (lib/CMakeLists.txt); its CMake build looks for a Windows
# pthreads in C:\pthreads, so the files are compiled here directly. The loop thread of
# mosquitto_loop_start is not used by the program, the locks of WITH_THREADING are.
lib="$work/src/lib"
stage="$work/install"
mkdir -p "$stage/include" "$stage/lib" "$work/obj"
for source in "$lib"/*.c; do
    $cc -O2 -DWITH_THREADING -DLIBMOSQUITTO_STATIC -w \
        -I"$work/src" -I"$lib" -I"$work/src/include" -I"$work/src/deps" \
        -c "$source" -o "$work/obj/$(basename "$source" .c).o"
done
$ar rcs "$stage/lib/libmosquitto.a" "$work/obj"/*.o
cp "$work/src/include/mosquitto.h" "$work/src/include/mqtt_protocol.h" "$stage/include/"
cp "$work/src/LICENSE.txt" "$work/src/epl-v20" "$work/src/edl-v10" "$stage/"

touch "$stage/.complete"
rm -rf "$target"
mv "$stage" "$target"
echo "$target"
