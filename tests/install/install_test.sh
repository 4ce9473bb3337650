#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program installed into a temporary prefix: its files in place, the desktop entry and the
# metainfo valid, and the installed program started there finds QM.ini and DATA/ in the XDG
# folders when it may not write its own folder, and beside itself when it may.
# Usage: install_test.sh BUILD_DIR BINDIR LIBDIR (the last two relative to the prefix)
set -eu
build=$1
bindir=$2
libdir=$3
patience=60  # seconds; a loaded two-core machine starts Qt slowly

work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
app=org.qm52.QM52
for file in "$bindir/QM52" "$bindir/qm52-probe" "$libdir/libuartio.so" "$libdir/libqm52sound.so" \
    "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml"; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# Qt Multimedia comes with the sound module at the first alarm, not with every start.
! readelf -d "$prefix/$bindir/QM52" | grep -qF libQt6Multimedia || fail "QM52 links Qt Multimedia"
icons=$(dirname "$0")/../../assets/icons
for size in 16 24 32 48 64 128 256; do
    cmp -s "$icons/qm52-$size.png" "$prefix/share/icons/hicolor/${size}x$size/apps/$app.png" ||
        fail "no $size pixel icon"
done
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry"
# Strict: no warning. Pedantic: no error among the pedantic checks either; what they leave is
# the upper case in the application's id, which the desktop file name has to match.
metainfo=$prefix/share/metainfo/$app.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" >/dev/null || fail "metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || fail "metainfo (pedantic)"

program=$prefix/$bindir/QM52
# Runs the installed program (in place of the calling shell, so that $! is its pid) as the
# user who owns the test's home (see below).
as_user() {
    exec env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
        QT_QPA_PLATFORM=offscreen $runner "$@"
}
# Starts the program, waits for its export folder to appear (made at the start; the files in
# it come with the first reading, which needs a sensor), ends it with SIGTERM as a logout
# does and waits until it has saved its settings and ended.
run_until_exported() {  # export folder
    as_user "$program" &
    pid=$!
    waited=0
    until [ -e "$1" ]; do
        [ "$waited" -lt $((patience * 10)) ] || { kill -9 "$pid"; fail "no $1"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -TERM "$pid"
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        [ "$waited" -lt $((patience * 10)) ] || { kill -9 "$pid"; fail "no end after SIGTERM"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid" || fail "exit status $?"
    pid=""
}
link_ports_nowhere() {  # folder that holds ports/
    mkdir -p "$1/ports"
    for n in 1 2 3 4; do ln -sfn "$work/no-such-port-$n" "$1/ports/com$n"; done
}

mkdir -p "$work/home" "$work/config/QM52" "$work/data" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
printf '[GENERAL]\r\nAutoRun=0\r\n; kept by the save\r\n[DATA]\r\nSave=1\r\n' \
    >"$work/config/QM52/QM.ini"
link_ports_nowhere "$work/config/QM52"

# The service: its units and system user installed and enabled nowhere; the units name the
# installed program and systemd finds nothing wrong in them.
system_unit=$prefix/lib/systemd/system/qm52.service
user_unit=$prefix/lib/systemd/user/qm52.service
for file in "$bindir/qm52d" lib/systemd/system/qm52.service lib/systemd/user/qm52.service \
    lib/sysusers.d/qm52.conf share/man/man8/qm52d.8.gz; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
grep -qxF "ExecStart=$prefix/$bindir/qm52d --config %E/qm52/QM.ini --data %S/qm52" "$system_unit" ||
    fail "the system unit does not start the installed qm52d: $(grep ExecStart "$system_unit")"
grep -qxF "ExecStart=$prefix/$bindir/qm52d" "$user_unit" ||
    fail "the user unit does not start the installed qm52d: $(grep ExecStart "$user_unit")"
[ -z "$(find "$prefix" -name '*.wants' -o -name '*.requires')" ] || fail "the install enables a unit"
for wants in /etc/systemd/system/multi-user.target.wants /etc/systemd/user/default.target.wants; do
    [ ! -e "$wants/qm52.service" ] || fail "qm52.service is enabled on this machine"
done
if command -v systemd-analyze >/dev/null; then
    # A line it does not understand is only a warning to it: any word from it fails here.
    for unit in "$system_unit" "$user_unit"; do
        said=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "verify $unit: $said"
        [ -z "$said" ] || fail "verify $unit: $said"
    done
else
    echo "systemd-analyze is not installed: the units are not verified"
fi
# The system user, made in a root of the test's own as the package's postinst makes it.
mkdir -p "$work/sysroot/etc"
systemd-sysusers --root="$work/sysroot" "$prefix/lib/sysusers.d/qm52.conf" ||
    fail "systemd-sysusers on qm52.conf"
grep -q '^qm52:x:[0-9]*:[0-9]*:QM52 temperature service:/var/lib/qm52:' "$work/sysroot/etc/passwd" ||
    fail "no system user qm52: $(cat "$work/sysroot/etc/passwd")"
if [ "$(cat /proc/1/comm)" != systemd ]; then
    echo "systemd is not running here (process 1 is $(cat /proc/1/comm)): the unit is not started by it"
fi

# Installed: a program folder the user may not write. Root may write anywhere, so under root
# the program runs as "nobody", who owns the test's home and XDG folders.
runner=""
if [ "$(id -u)" -eq 0 ]; then
    runner="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
    chown -R nobody:nogroup "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/tmp"
else
    chmod 555 "$prefix/$bindir"
fi
help=$(as_user "$program" --help) || fail "--help exits with $?"
echo "$help" | grep -qF "$work/config/QM52/QM.ini" || fail "--help: $help"
echo "$help" | grep -qF "$work/data/QM52/DATA/" || fail "--help: $help"
run_until_exported "$work/data/QM52/DATA"
saved=$(cat "$work/config/QM52/QM.ini")
echo "$saved" | grep -q '^PeriodSave=' || fail "QM.ini in the configuration folder not saved"
echo "$saved" | grep -q '^; kept by the save' || fail "QM.ini lost a line: $saved"
[ ! -e "$prefix/$bindir/QM.ini" ] && [ ! -e "$prefix/$bindir/DATA" ] ||
    fail "files written beside the installed program"

# Portable: the same program in a folder it may write keeps everything beside itself.
chmod 755 "$prefix/$bindir"
if [ -n "$runner" ]; then chown nobody:nogroup "$prefix/$bindir"; fi
link_ports_nowhere "$prefix/$bindir"
rm -rf "$work/data/QM52"
help=$(as_user "$program" --help)
echo "$help" | grep -qF "$prefix/$bindir/QM.ini" || fail "--help: $help"
run_until_exported "$prefix/$bindir/DATA"
grep -q '^PeriodSave=' "$prefix/$bindir/QM.ini" || fail "QM.ini beside the program not saved"
[ ! -e "$work/data/QM52" ] || fail "export files in the data folder of a portable copy"
echo "install test passed"
