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
    "./usr/$libdir/libuartio.so" "./usr/$libdir/libqm52sound.so" ./usr/bin/qm52d \
    ./usr/lib/systemd/system/qm52.service ./usr/lib/systemd/user/qm52.service \
    ./usr/lib/sysusers.d/qm52.conf ./usr/share/man/man8/qm52d.8.gz; do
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
# The service comes off: nothing under /etc/systemd, and the one maintainer script makes its
# user and neither enables nor starts anything.
! echo "$files" | grep -q '^\./etc/systemd' || fail "the package enables a unit: $files"
grep -qxF "ExecStart=/usr/bin/qm52d --config %E/qm52/QM.ini --data %S/qm52" \
    "$work/root/usr/lib/systemd/system/qm52.service" || fail "the unit does not start /usr/bin/qm52d"
dpkg-deb -e "$deb" "$work/control"
grep -q 'systemd-sysusers' "$work/control/postinst" || fail "postinst makes no system user"
! grep -v '^#' "$work/control/postinst" | grep -Eq 'systemctl|deb-systemd|invoke-rc.d|service ' ||
    fail "postinst enables or starts a service: $(cat "$work/control/postinst")"
if command -v systemd-analyze >/dev/null; then
    # The unit as packed, with its program where the package was unpacked.
    mkdir "$work/verify"
    sed "s|=/usr/bin/qm52d|=$work/root/usr/bin/qm52d|" "$work/root/usr/lib/systemd/system/qm52.service" \
        >"$work/verify/qm52.service"
    said=$(systemd-analyze verify --man=no "$work/verify/qm52.service" 2>&1) ||
        fail "verify the packed unit: $said"
    [ -z "$said" ] || fail "verify the packed unit: $said"
else
    echo "systemd-analyze is not installed: the packed unit is not verified"
fi
# Every shared object names the C library it runs on (lintian's library-not-linked-against-libc
# sees it in a Release build too).
for library in "$work/root/usr/$libdir"/*.so; do
    readelf -d "$library" | grep -F NEEDED | grep -qF '[libc.so.6]' ||
        fail "$library is not linked against libc: $(readelf -d "$library" | grep -F NEEDED)"
done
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
