# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the Wine tests and the Wine benchmark (sourced, not run): owsim on a control pipe and
# one private Wine prefix whose COM1 is owsim's pseudo-terminal and COM2..COM5 and COM256 paths
# that do not exist, so no Windows program run here can reach a real serial port (Wine gives the lines
# it finds, /dev/ttyS0 among them, the COM numbers left free).
# Needs: $work (a private folder, removed by the caller's cleanup), $linux (the Linux build).

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
owsim_pid=""
owsim_answers=0
xvfb_pid=""
wineserver_pid=""

wine_env_cleanup() {
    exec 3>&- 2>/dev/null || true
    if [ -n "$owsim_pid" ]; then kill "$owsim_pid" 2>/dev/null || true; fi
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$wineserver_pid" ]; then wait "$wineserver_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

wait_for() {  # what, test command...: polls up to 5 s
    what=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt 500 ] || { echo "$what" >&2; exit 1; }
        sleep 0.01
    done
}

owsim_answered() { [ "$(wc -l <"$work/owsim.out")" -gt "$owsim_answers" ]; }

# owsim with its options, driven through a pipe held open on descriptor 3; sets $pty.
start_owsim() {
    mkfifo "$work/control"
    "$linux/owsim" "$@" <"$work/control" >"$work/owsim.out" &
    owsim_pid=$!
    exec 3>"$work/control"
    wait_for "owsim did not start" test -s "$work/owsim.out"
    pty=$(head -n 1 "$work/owsim.out")
}

control() {  # command: sends it to owsim and waits for its answer
    owsim_answers=$((owsim_answers + 1))
    echo "$1" >&3
    wait_for "owsim does not answer '$1'" owsim_answered
    tail -n 1 "$work/owsim.out" | grep -q '^ok' || { echo "owsim refused '$1'" >&2; exit 1; }
}

# An Xvfb of its own, before any Wine process: Wine's desktop process, started by the first
# program and kept by the server, draws every later window only if it found a display.
# Without a reset when its last client leaves, so that no start races a reset.
start_xvfb() {
    Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset 4>"$work/display" \
        2>/dev/null &
    xvfb_pid=$!
    wait_for "Xvfb did not start" test -s "$work/display"
    export DISPLAY=":$(cat "$work/display")"
}

make_prefix() {  # the prefix with the ports mapped, for the pty that start_owsim opened
    wineboot --init >/dev/null 2>&1
    # One import for all settings, since each Wine command costs a process start. Wine draws
    # its own dialog faces in Liberation Sans, as a Windows would in its own.
    {
        printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
        printf '"COM1"="%s"\r\n' "$pty"
        # COM5 and COM256 too, which the tests of the Windows port names open: unmapped, Wine
        # would give them lines of this machine.
        for n in 2 3 4 5 256; do printf '"COM%s"="/nonexistent/qm52-com%s"\r\n' "$n" "$n"; done
        printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
            printf '"%s"="Liberation Sans"\r\n' "$face"
        done
    } >"$work/settings.reg"
    wine regedit /S "$work/settings.reg" >/dev/null 2>&1
    # Wine maps the ports when it starts its devices: stop it, so the next start uses the map.
    wineserver -k
    wineserver -w
    rm -f "$WINEPREFIX"/dosdevices/com*
    start_wineserver
}

# One server for the whole run. A server that Wine starts by itself ends as soon as its last
# program has ended, stopping the desktop and service processes with it; a program started in
# that moment can be caught in the shutdown. Started from here in the foreground, it is also
# no session leader, so it never takes owsim's terminal as its controlling terminal (and is
# not hung up when owsim ends).
start_wineserver() {
    wineserver --foreground --persistent >/dev/null 2>&1 &
    wineserver_pid=$!
    # It listens in its own folder, its working directory.
    wait_for "wineserver did not start" test -S "/proc/$wineserver_pid/cwd/socket"
}

# The Linux probe in a folder of its own whose ports/com1 leads to the same owsim.
linux_probe_folder() {
    mkdir -p "$work/linux/ports"
    cp "$linux/qm52-probe" "$linux/libuartio.so" "$work/linux/"
    ln -s "$pty" "$work/linux/ports/com1"
    for n in 2 3 4; do ln -s "/nonexistent/qm52-com$n" "$work/linux/ports/com$n"; done
}
