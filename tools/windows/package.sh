#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows package from a program build: DIST/QM52/ (the folder a user runs: the
# program, uartio.dll, the probe, the Qt and MinGW DLLs and plugins it loads, the fonts its
# drawing uses, README.txt), DIST/QM52-<version>-windows-x64.zip and, where NSIS is
# installed, DIST/QM52-<version>-setup.exe.
# Usage: package.sh PROGRAM_BUILD QT_FOR_WINDOWS DIST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
qt=$2
dist=$(realpath -m "$3")
version=$(sed -n 's/^project(QM52 VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")

folder="$dist/QM52"
rm -rf "$dist"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/fonts"
cp "$build/QM52.exe" "$build/uartio.dll" "$build/qm52-probe.exe" "$folder/"
# What QM52.exe loads under Wine and nothing more: Qt's four modules, the platform plugin
# and the native style, the C++ run-time.
for module in Core Gui Widgets Network; do cp "$qt/bin/Qt6$module.dll" "$folder/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
cp "$gcc_runtime/libstdc++-6.dll" "$gcc_runtime/libgcc_s_seh-1.dll" \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$folder/"
# The drawing's face, metric-compatible with Arial, which not every Windows has.
cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
    /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf "$folder/fonts/"
x86_64-w64-mingw32-strip "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
sed "s/@VERSION@/$version/" "$here/README.txt.in" | sed 's/$/\r/' >"$folder/README.txt"

zip_file="$dist/QM52-$version-windows-x64.zip"
(cd "$dist" && zip -qr9 "$zip_file" QM52)
echo "$zip_file"
if command -v makensis >/dev/null; then
    setup="$dist/QM52-$version-setup.exe"
    makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DOUTFILE="$setup" \
        "$here/installer.nsi" >/dev/null
    echo "$setup"
fi
