# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: lays out a program folder for the real QM52 in $work (the
# program, its library, ports/, its own configuration and runtime folders) and starts a
# private Xvfb; sets $xpid and $display. Needs $build and $work.
start_program_on_xvfb() {
    cp "$build/QM52" "$build/libuartio.so" "$build/libqm52sound.so" "$work/"
    mkdir -p "$work/ports" "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"
    # The X server writes its display number once it accepts clients.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    xpid=$!
    exec 3>&-
    while [ ! -s "$work/display" ]; do sleep 0.1; done
    display=":$(head -n1 "$work/display")"
}
