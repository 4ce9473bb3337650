# Shared by the Wine tests and the Wine benchmark (sourced, not run): owsim on a control pipe and
# one private Wine prefix whose COM1 is owsim's pseudo-terminal and COM2..COM4 paths that do
# not exist, so no Windows program run here can reach a real serial port (Wine gives the lines
# it finds, /dev/ttyS0 among them, the COM numbers left free).
# Needs: $work (a private folder, removed by the caller's cleanup), $linux (the Linux build).

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
owsim_pid=""
owsim_answers=0

wine_env_cleanup() {
    exec 3>&- 2>/dev/null || true
    if [ -n "$owsim_pid" ]; then kill "$owsim_pid" 2>/dev/null || true; fi
    wineserver -k >/dev/null 2>&1 || true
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

make_prefix() {  # the prefix with the ports mapped, for the pty that start_owsim opened
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null
    for n in 2 3 4; do
        wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "/nonexistent/qm52-com$n" /f \
            >/dev/null
    done
    # Wine maps the ports when it starts its devices: stop it, so the next start uses the map.
    wineserver -k
    wineserver -w
    rm -f "$WINEPREFIX"/dosdevices/com*
}

# The Linux probe in a folder of its own whose ports/com1 leads to the same owsim.
linux_probe_folder() {
    mkdir -p "$work/linux/ports"
    cp "$linux/qm52-probe" "$linux/libuartio.so" "$work/linux/"
    ln -s "$pty" "$work/linux/ports/com1"
    for n in 2 3 4; do ln -s "/nonexistent/qm52-com$n" "$work/linux/ports/com$n"; done
}
