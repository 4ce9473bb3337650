#!/bin/sh
# Builds Qt (Core, Gui, Widgets, Network and the qwindows plugin) for 64-bit Windows from
# Debian's own qt6-base source of the installed host Qt version, with Debian's MinGW-w64, once.
# The result goes to a cache outside the checkout, keyed by the Qt version and this script's
# hash; a second run finds it and does nothing. Prints the installed folder on its last line.
#   QM52_WINDOWS_QT  cache folder (default ~/.cache/qm52/windows-qt)
#   QM52_JOBS        parallel compile jobs (default: all cores)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${QM52_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/qm52/windows-qt}
jobs=${QM52_JOBS:-$(nproc)}

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
key=$(cat "$0" "$here/mingw-for-qtbase.cmake" | sha256sum | cut -c1-12)
target="$cache/$upstream-$key"
if [ -f "$target/.complete" ]; then
    echo "$target"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
# apt-get source needs a deb-src entry for the archive the host Qt came from.
if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $SUDO tee /etc/apt/sources.list.d/qm52-deb-src.sources >/dev/null
    $SUDO apt-get update -qq
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    ninja-build dpkg-dev xz-utils >/dev/null

mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
echo "Building Qt $upstream for Windows in $work:" \
    "about 85 CPU-minutes (15 min on 6 cores, an hour and more on 2); using $jobs jobs." >&2
(cd "$work" && apt-get source -qq --download-only "qt6-base=$version" >/dev/null &&
    dpkg-source -x --skip-patches ./*.dsc src >/dev/null)

mkdir "$work/build"
# direct2d stays on (turning it off breaks the qwindows link in 6.4.2); only direct2d1_1 goes.
(cd "$work/build" && "$work/src/configure" -prefix "$target" \
    -xplatform win32-g++ -qt-host-path /usr \
    -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -no-pkg-config \
    -no-feature-sql -no-feature-printsupport -no-feature-tabletevent -no-feature-direct2d1_1 \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-for-qtbase.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" >"$work/configure.log" 2>&1) ||
    { tail -n 40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
    { grep -m 20 -B 2 -A 8 'error' "$work/build.log" >&2; exit 1; }

# Installed beside the target and renamed into place, so an interrupted run leaves nothing
# that looks finished. Qt 6 is relocatable, so the staging prefix does not stick.
stage="$work/install"
cmake --install "$work/build" --prefix "$stage" >/dev/null
touch "$stage/.complete"
rm -rf "$target"
mv "$stage" "$target"
echo "$target"
