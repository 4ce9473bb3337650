#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows package from a program build: DIST/QM52/ (the folder a user runs: the
# program, uartio.dll, the probe, the Qt and MinGW DLLs and plugins it loads, the fonts its
# drawing uses, README.txt, the licences of all of it), DIST/QM52-<version>-windows-x64.zip
# and, where NSIS is installed, DIST/QM52-<version>-setup.exe.
# Usage: package.sh PROGRAM_BUILD QT_FOR_WINDOWS MOSQUITTO_FOR_WINDOWS DIST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
qt=$2
mosquitto=$3
dist=$(realpath -m "$4")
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
# Text files with Windows line ends, the way Notepad shows them.
text_file() {  # source, destination
    sed 's/\r*$/\r/' "$1" >"$2"
}
version_of() {  # Debian package
    dpkg-query -W -f='${Version}' "$1"
}
upstream_of() {  # Debian version: without epoch and Debian revision
    echo "$1" | sed -e 's/^[0-9]*://' -e 's/[+~-].*//'
}
sed "s/@VERSION@/$version/" "$here/README.txt.in" >"$folder/README.tmp"
text_file "$folder/README.tmp" "$folder/README.txt"
rm "$folder/README.tmp"

# Every part it ships with its licence: the program's beside it, the others in licenses\.
licences="$folder/licenses"
mkdir -p "$licences/Qt" "$licences/libmosquitto" "$licences/fonts" "$licences/MinGW-w64"
text_file "$here/../../LICENSE" "$folder/LICENSE.txt"
qt_debian=$(version_of qt6-base-dev)
mosquitto_debian=$(version_of libmosquitto-dev)
fonts_debian=$(version_of fonts-liberation)
sed -e "s/@VERSION@/$version/" -e "s/@QT_VERSION@/$(upstream_of "$qt_debian")/" \
    -e "s/@MOSQUITTO_VERSION@/$(upstream_of "$mosquitto_debian")/" \
    -e "s/@MOSQUITTO_DEBIAN_VERSION@/$mosquitto_debian/" \
    -e "s/@FONTS_VERSION@/$(upstream_of "$fonts_debian")/" \
    "$here/licenses/README.txt.in" >"$licences/README.in"
text_file "$licences/README.in" "$licences/README.txt"
sed -e "s/@QT_VERSION@/$(upstream_of "$qt_debian")/" -e "s/@QT_DEBIAN_VERSION@/$qt_debian/" \
    -e "s/@QT_DEBIAN_VERSION_NO_EPOCH@/${qt_debian#*:}/" \
    "$here/licenses/Qt-SOURCE.txt.in" >"$licences/Qt/SOURCE.in"
text_file "$licences/Qt/SOURCE.in" "$licences/Qt/SOURCE.txt"
rm "$licences/README.in" "$licences/Qt/SOURCE.in"
text_file /usr/share/common-licenses/LGPL-3 "$licences/Qt/LGPL-3.txt"
text_file /usr/share/doc/libqt6core6/copyright "$licences/Qt/copyright.txt"
text_file "$mosquitto/LICENSE.txt" "$licences/libmosquitto/LICENSE.txt"
text_file "$mosquitto/epl-v20" "$licences/libmosquitto/EPL-2.0.txt"
text_file "$mosquitto/edl-v10" "$licences/libmosquitto/EDL-1.0.txt"
text_file /usr/share/doc/fonts-liberation/copyright "$licences/fonts/copyright.txt"
text_file /usr/share/common-licenses/GPL-2 "$licences/fonts/GPL-2.txt"
text_file /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
    "$licences/MinGW-w64/gcc-runtime.txt"
text_file /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licences/MinGW-w64/mingw-w64.txt"

zip_file="$dist/QM52-$version-windows-x64.zip"
(cd "$dist" && zip -qr9 "$zip_file" QM52)
echo "$zip_file"
if command -v makensis >/dev/null; then
    setup="$dist/QM52-$version-setup.exe"
    makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DOUTFILE="$setup" \
        "$here/installer.nsi" >/dev/null
    echo "$setup"
fi
