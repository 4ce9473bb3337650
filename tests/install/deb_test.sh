#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` on the build: the package holds the program, the probe, their private library,
# the desktop entry, the metainfo, the manual pages, the copyright file and the changelog
# under /usr, depends on the Qt libraries it links, and lintian finds nothing to say.
# Usage: deb_test.sh BUILD_DIR PRIVATE_LIBDIR VERSION
set -eu
build=$1
libdir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/qm52_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/QM52 ./usr/bin/qm52-probe ./usr/share/applications/org.qm52.QM52.desktop \
    ./usr/share/metainfo/org.qm52.QM52.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/org.qm52.QM52.png ./usr/share/doc/qm52/README.md \
    ./usr/share/doc/qm52/copyright ./usr/share/doc/qm52/changelog.Debian.gz \
    ./usr/share/man/man1/QM52.1.gz ./usr/share/man/man1/qm52-probe.1.gz \
    "./usr/$libdir/libuartio.so" "./usr/$libdir/libqm52sound.so"; do
    echo "$files" | grep -qxF "$file" || fail "$file is not in the package: $files"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/qm52/changelog.Debian.gz" | head -1 | grep -qF "qm52 ($version-1)" ||
    fail "the changelog is not of $version"
grep -qF "<release version=\"$version\"" "$work/root/usr/share/metainfo/org.qm52.QM52.metainfo.xml" ||
    fail "the metainfo has no release $version"
readelf -d "$work/root/usr/bin/QM52" | grep -F RUNPATH | grep -qF "[\$ORIGIN/../$libdir]" ||
    fail "QM52 does not find its private library: $(readelf -d "$work/root/usr/bin/QM52")"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6multimedia6 libqt6network6 qt6-qpa-plugins libc6; do
    echo "$depends" | grep -q "$package" || fail "no dependency on $package: $depends"
done
# Every tag, warnings and errors included; only what no package can mend is suppressed:
# the test's own build date and a version newer than the archive's.
accepted=$(grep -v '^#' "$(dirname "$0")/lintian-accepted" | paste -sd, -)
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning ${accepted:+--suppress-tags "$accepted"} "$deb" \
        >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }
    cat "$work/lintian.log"
else
    echo "lintian is not installed (tools/install-deps.sh test installs it)" >&2
    exit 1
fi
echo "deb test passed"
