#!/bin/sh
# `cpack -G DEB` on the build: the package holds the program, the probe, the library, the
# desktop entry and the metainfo under /usr, and depends on the Qt libraries it links.
# Usage: deb_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/qm52_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/QM52 ./usr/bin/qm52-probe ./usr/share/applications/org.qm52.QM52.desktop \
    ./usr/share/metainfo/org.qm52.QM52.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/org.qm52.QM52.png ./usr/share/doc/qm52/README.md; do
    echo "$files" | grep -qxF "$file" || fail "$file is not in the package: $files"
done
echo "$files" | grep -q '^\./usr/lib/\(.*/\)\?libuartio\.so$' || fail "no libuartio.so: $files"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6multimedia6 libqt6network6 qt6-qpa-plugins libc6; do
    echo "$depends" | grep -q "$package" || fail "no dependency on $package: $depends"
done
echo "deb test passed"
