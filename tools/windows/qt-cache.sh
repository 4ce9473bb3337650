#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the folder of the cached Qt for Windows that tools/windows/build-qt.sh makes, and
# fails when it has not been built: the same version and script hash make its name.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${QM52_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/qm52/windows-qt}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$(cat "$here/build-qt.sh" "$here/mingw-for-qtbase.cmake" | sha256sum | cut -c1-12)
target="$cache/${version%%+*}-$key"
[ -f "$target/.complete" ] || exit 1
echo "$target"
