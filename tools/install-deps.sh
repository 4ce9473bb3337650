#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what QM52 needs on Debian 12. Runs as root or through sudo.
# Usage: install-deps.sh run     what building and running the program takes (tools/run.sh)
#        install-deps.sh test    that and what every test takes (tools/test.sh)
set -eu
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The program, its serial port library, owsim and qm52-probe.
RUN_PACKAGES="build-essential cmake pkg-config
qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl1-mesa-dev
libsimpleini-dev libmosquitto-dev libsqlite3-dev libsystemd-dev fonts-liberation"

# The tests, the sanitizer builds, the Windows build under Wine, the package checks and the
# real peers the tests start on free ports of their own.
TEST_PACKAGES="ccache clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
digitemp xvfb xdotool x11-utils imagemagick locales time python3
g++-mingw-w64-x86-64-posix googletest wine wine64 nsis zip ninja-build xz-utils
desktop-file-utils appstream dpkg-dev lintian systemd
prometheus mosquitto curl dbus-daemon dunst"

# Packages that come with a system service: the tests run these servers themselves.
SERVICE_PACKAGES="prometheus mosquitto"

case "${1:-}" in
    run) packages=$RUN_PACKAGES ;;
    test) packages="$RUN_PACKAGES $TEST_PACKAGES" ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 64
        ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

missing=""
for p in $packages; do
    installed "$p" || missing="$missing $p"
done
if [ -z "$missing" ]; then
    echo "== the packages needed are installed"
else
    echo "== installing with apt-get:$missing"
    $SUDO apt-get update -qq
    # A server package would enable and start its service on installation; nobody asked for
    # a Prometheus or a broker on this machine. No service starts during the installation, and
    # the units of the server packages installed now are disabled again afterwards.
    new_services=""
    for p in $SERVICE_PACKAGES; do
        case " $missing " in *" $p "*) new_services="$new_services $p" ;; esac
    done
    policy=/usr/sbin/policy-rc.d
    own_policy=""
    if [ -n "$new_services" ] && [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod 755 "$policy"
        own_policy=$policy
    fi
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
    [ -z "$own_policy" ] || $SUDO rm -f "$own_policy"
    for service in $new_services; do
        # systemctl also disables the init script's links; update-rc.d where there is none.
        if command -v systemctl >/dev/null; then
            $SUDO systemctl disable "$service.service" >/dev/null 2>&1 || true
            $SUDO systemctl stop "$service.service" >/dev/null 2>&1 || true
        elif [ -e "/etc/init.d/$service" ]; then
            $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true
        fi
    done
fi

# A locale with a decimal comma, for the tests that check locale independence.
if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null
fi
