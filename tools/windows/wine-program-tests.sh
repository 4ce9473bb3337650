# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program end to end under Wine, sourced by wine-tests.sh after its own tests, in
# its prefix (COM1 is owsim's pseudo-terminal) on an Xvfb of its own: QM52.exe from the
# package folder finds the sensor at its start and measures (AutoRun), the title and both
# export files carry the exact bytes, the alarm blinks, F9 stops, a second start raises the
# first and ends, the adapter unplugged and plugged in again is found again, closing saves
# QM.ini; then the installer installs and uninstalls silently, and the installed copy keeps
# its files in the user's folders. Needs: $win (the Windows build), $linux, $work, $pty,
# control() and wait_for() from wine-env.sh; sets failed=1 on a failure.

program_check() {  # what, test command...: passes or records the failure
    what=$1
    shift
    if "$@"; then
        printf 'ok: %s [%s s]\n' "$what" "$(($(date +%s) - started))"
    else
        printf 'FAILED: %s\n' "$what"
        show_state
        failed=1
    fi
}

# What the screen and the program showed at a failure, so that a failure says why.
show_state() {
    printf '  windows: %s\n' "$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null |
        tr '\n' '|')"
    if [ -s "$work/program.out" ]; then tail -n 5 "$work/program.out" | sed 's/^/  program: /'; fi
}

# Polls for up to $2 seconds (default 20).
eventually() {  # seconds, test command...
    limit=$(($1 * 10))
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

window_titled() {  # regular expression: a visible window of that title exists
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

window_count() {  # regular expression
    xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}

file_is() {  # path, expected text with \r\n written as in printf
    [ -f "$1" ] && [ "$(od -An -c "$1")" = "$(printf '%b' "$2" | od -An -c)" ]
}

# The window's picture at two moments differs while the panel blinks (compare: 1 when the
# pictures differ, 2 when one is missing).
blinks() {  # window id
    import -window "$1" "$work/blink1.png" 2>/dev/null || return 1
    sleep 0.45
    import -window "$1" "$work/blink2.png" 2>/dev/null || return 1
    set +e
    compare -metric AE "$work/blink1.png" "$work/blink2.png" null: 2>/dev/null
    differ=$?
    set -e
    [ "$differ" -eq 1 ]
}

cr=$(printf '\r')
all_lines_crlf() { ! grep -qv "$cr\$" "$1"; }

press() {  # window id, key
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key --clearmodifiers "$2"
}

# The portable copy: the package folder with its own QM.ini (CR LF, as Windows writes it),
# the Prometheus endpoint on a port of this run.
metrics_port=$((20000 + $$ % 20000))
portable_copy() {  # folder
    cp -r "$win/dist/QM52" "$1"
    printf '[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\nControlT=1\r\nSignalUse=1\r\n[LEVELS]\r\nLoL=-5\r\nHiL=30\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n[PROMETHEUS]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%s\r\n' \
        "$metrics_port" >"$1/QM.ini"
}

metrics_say() {  # value: /metrics gives the sensor's temperature as that value
    curl -sf --max-time 5 "http://127.0.0.1:$metrics_port/metrics" >"$work/metrics" &&
        grep -q "^qm52_temperature_celsius{sensor=\"DS18B20\",serial=\"[0-9A-F]*\"} $1\$" \
            "$work/metrics"
}

# Unplugged: owsim ends and COM1's device goes; plugged in: a new owsim behind COM1.
unplug() {
    rm -f "$WINEPREFIX/dosdevices/com1"
    echo quit >&3
    exec 3>&-
    wait "$owsim_pid" 2>/dev/null || true
    owsim_pid=""
}
plug_in() {  # owsim arguments...
    rm -f "$work/control" "$work/owsim.out"
    owsim_answers=0
    start_owsim "$@"
    ln -sf "$pty" "$WINEPREFIX/dosdevices/com1"
}

# The notices as the tray icon's balloon, on Wine's tray, beside the package's DLLs.
balloon_tests() {
    echo "== notices as the tray icon's balloon"
    tests="$work/balloon"
    cp -r "$win/dist/QM52" "$tests"
    cp "$win/program/test_notify_win.exe" "$tests/"
    program_check "test_notify_win.exe passes" sh -c \
        "cd '$tests' && wine ./test_notify_win.exe --gtest_brief=1 >'$work/balloon.out' 2>&1"
    grep -E '^\[  (PASSED|FAILED) ' "$work/balloon.out" || tail -n 20 "$work/balloon.out"
}

program_tests() {
    balloon_tests
    app="$work/QM52"
    portable_copy "$app"
    control "type ds18b20"
    control "temp 21.5"
    program_started=$(date +%s)
    (cd "$app" && exec wine ./QM52.exe) >"$work/program.out" 2>&1 &
    program=$!

    echo "== QM52.exe measuring from its start"
    program_check "window titled t = 21.5 °C" eventually 60 window_titled '^t = 21\.5 '
    echo "first window after $(($(date +%s) - program_started)) s"
    program_check "DATA\\tempC.txt +21.5'C" eventually 20 file_is "$app/DATA/tempC.txt" "+21.5'C\r\n"
    program_check "DATA\\tempF.txt +70.7'F" eventually 20 file_is "$app/DATA/tempF.txt" "+70.7'F\r\n"
    program_check "GET /metrics gives 21.5" eventually 10 metrics_say 21.5
    window=$(xdotool search --onlyvisible --name '^t = ' | head -n 1)

    control "temp 35"
    program_check "window titled t = 35.0 °C" eventually 20 window_titled '^t = 35\.0 '
    program_check "the alarm above 30 blinks" eventually 10 blinks "$window"
    control "temp -10.5"
    program_check "DATA\\tempC.txt -10.5'C" eventually 20 file_is "$app/DATA/tempC.txt" "-10.5'C\r\n"
    program_check "DATA\\tempF.txt +13.1'F" eventually 20 file_is "$app/DATA/tempF.txt" "+13.1'F\r\n"

    echo "== a second start"
    set +e
    (cd "$app" && timeout 60 wine ./QM52.exe) >/dev/null 2>&1
    second=$?
    set -e
    program_check "the second start ends with 0" [ "$second" -eq 0 ]
    program_check "one main window" [ "$(window_count '^(QM 2\.0F|t = .*|Sensor rerror!)$')" -eq 1 ]
    program_check "the first still runs" kill -0 "$program"

    echo "== unplugged and plugged in again"
    unplug
    program_check "window titled Sensor rerror!" eventually 20 window_titled '^Sensor rerror!$'
    plug_in --type ds18b20 --temp 30.0
    program_check "window titled t = 30.0 °C again" eventually 30 window_titled '^t = 30\.0 '
    program_check "DATA\\tempC.txt +30.0'C" eventually 20 file_is "$app/DATA/tempC.txt" "+30.0'C\r\n"

    echo "== F9 stops"
    press "$window" F9
    program_check "window titled QM 2.0F" eventually 10 window_titled '^QM 2\.0F$'
    control "temp 22"
    sleep 3
    program_check "the export stays at +30.0'C" file_is "$app/DATA/tempC.txt" "+30.0'C\r\n"

    echo "== closing saves QM.ini"
    wine taskkill /im QM52.exe >/dev/null 2>&1 || true
    set +e
    timeout 20 sh -c "while kill -0 $program 2>/dev/null; do sleep 0.1; done"
    set -e
    program_check "the program has ended" eval "! kill -0 $program 2>/dev/null"
    for line in 'PORT=1' 'AutoRun=1' 'Save=1' 'PeriodSave=1' 'HiL=30' 'LoL=-5' 'ControlT=1'; do
        program_check "QM.ini has $line" grep -q "^$line$cr\$" "$app/QM.ini"
    done
    program_check "QM.ini ends its lines with CR LF" all_lines_crlf "$app/QM.ini"
    licence_tests
    installer_tests
    screenshot_tests
}

# The window pictured twice, a moment apart, the same: past the start's painting.
settled() {  # window id, picture file
    import -window "$1" "$2.next.png" 2>/dev/null || return 1
    if [ -f "$2" ] && compare -metric AE "$2" "$2.next.png" null: 2>/dev/null; then
        rm "$2.next.png"
        return 0
    fi
    mv "$2.next.png" "$2"
    sleep 0.3
    return 1
}

# A window's picture once it shows the program at rest (AutoRun off, QM.ini beside it).
rest_picture() {  # picture file, command...
    picture=$1
    shift
    "$@" >/dev/null 2>&1 &
    shown=$!
    if eventually 60 window_titled '^QM 2\.0F$'; then
        eventually 20 settled "$(xdotool search --onlyvisible --name '^QM 2\.0F$' | head -n 1)" \
            "$picture" || true  # a blinking caret may never settle: the last picture
    fi
    kill "$shown" 2>/dev/null || true
    wine taskkill /im QM52.exe >/dev/null 2>&1 || true
    timeout 20 sh -c "while kill -0 $shown 2>/dev/null; do sleep 0.1; done" || true
}

# The graph is drawn by the program itself, so both systems must give the same pixels: a
# piece of its plot from the Windows window is found unchanged in the Linux one (the menu
# bars differ in height; text is left out, each system rasterises its own).
screenshot_tests() {
    echo "== the same pixels as the Linux program"
    at_rest="$work/at-rest"
    mkdir -p "$at_rest/linux/ports" "$at_rest/runtime"
    chmod 700 "$at_rest/runtime"
    cp "$linux/QM52" "$linux/libuartio.so" "$at_rest/linux/"
    ln -s "$pty" "$at_rest/linux/ports/com1"
    cp -r "$win/dist/QM52" "$at_rest/windows"
    for copy in linux windows; do
        printf '[GENERAL]\r\nAutoRun=0\r\nPORT=1\r\n' >"$at_rest/$copy/QM.ini"
    done
    XDG_RUNTIME_DIR="$at_rest/runtime" rest_picture "$at_rest/linux.png" "$at_rest/linux/QM52"
    (cd "$at_rest/windows" && rest_picture "$at_rest/windows.png" wine ./QM52.exe)
    program_check "both windows pictured" test -s "$at_rest/linux.png" -a -s "$at_rest/windows.png"
    convert "$at_rest/windows.png" -crop 540x80+67+38 +repage "$at_rest/plot.png" 2>/dev/null
    # The Linux window's menu bar is a pixel higher or lower: the search looks 20 pixels
    # around the same place, which spares it the whole window.
    convert "$at_rest/linux.png" -crop 580x120+47+18 +repage "$at_rest/linux-around.png" \
        2>/dev/null
    program_check "the Windows plot found unchanged in the Linux window" sh -c \
        "compare -metric AE -subimage-search '$at_rest/linux-around.png' '$at_rest/plot.png' \
            null: 2>&1 |
            grep -q '^0 '"
}

in_zip() {  # zip, path: the archive holds that file
    unzip -l "$1" "$2" >/dev/null 2>&1
}

# The licence of every part it ships, the program's beside it, filled in from the build.
licence_tests() {
    echo "== the package's licences"
    zip_file=$(ls "$win"/dist/QM52-*-windows-x64.zip | head -n 1)
    for file in LICENSE.txt licenses/README.txt licenses/Qt/LGPL-3.txt licenses/Qt/SOURCE.txt \
        licenses/Qt/copyright.txt licenses/libmosquitto/EPL-2.0.txt \
        licenses/libmosquitto/EDL-1.0.txt licenses/fonts/copyright.txt \
        licenses/MinGW-w64/gcc-runtime.txt licenses/MinGW-w64/mingw-w64.txt; do
        program_check "the zip holds $file" in_zip "$zip_file" "QM52/$file"
    done
    folder="$win/dist/QM52"
    program_check "LICENSE.txt is the GPL 3" grep -q 'GNU GENERAL PUBLIC LICENSE' "$folder/LICENSE.txt"
    program_check "Qt's licence is the LGPL 3" grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' \
        "$folder/licenses/Qt/LGPL-3.txt"
    program_check "Qt's source named by its Debian version" \
        grep -q "qt6-base $(dpkg-query -W -f='${Version}' qt6-base-dev) source" \
        "$folder/licenses/Qt/SOURCE.txt"
    program_check "no placeholder left" sh -c "! grep -rq '@[A-Z_]*@' '$folder/licenses'"
}

installer_tests() {
    setup=$(ls "$win"/dist/QM52-*-setup.exe 2>/dev/null | head -n 1)
    [ -n "$setup" ] || { echo "no installer to test"; return; }
    echo "== the installer, silently"
    drive="$WINEPREFIX/drive_c"
    installed="$drive/Program Files/QM52"
    program_check "the installer ends with 0" wine "$setup" /S
    program_check "QM52.exe under Program Files" test -f "$installed/QM52.exe"
    program_check "a Start-menu entry" test -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/QM52.lnk"
    program_check "the licences installed with it" test -f "$installed/licenses/Qt/LGPL-3.txt" \
        -a -f "$installed/LICENSE.txt"
    (cd "$installed" && exec wine ./QM52.exe) >/dev/null 2>&1 &
    program=$!
    program_check "the installed copy opens its window" eventually 60 window_titled '^(QM 2\.0F|t = .*)$'
    # Without QM.ini the first start searches for the sensor (owsim's, found) in a dialog
    # that opens over the window. A close request then, which the blocked window cannot take,
    # ends the program once the search is over.
    program_check "its sensor search opens" eventually 30 window_titled '^Sensor initialisation$'
    wine taskkill /im QM52.exe >/dev/null 2>&1 || true
    program_check "closed during its search, the installed copy ends after it" \
        timeout 30 sh -c "while kill -0 $program 2>/dev/null; do sleep 0.1; done"
    appdata=$(find "$drive/users" -path '*/AppData/Roaming/QM52/QM.ini' | head -n 1)
    program_check "its QM.ini in %APPDATA%\\QM52" test -n "$appdata"
    program_check "nothing of the user's beside the installed program" test ! -e "$installed/QM.ini"
    wine "$installed/Uninstall.exe" /S >/dev/null 2>&1
    # The uninstaller runs a copy of itself from the temporary folder and returns at once.
    program_check "the uninstaller removes the program" eventually 30 test ! -e "$installed/QM52.exe"
    program_check "and all it installed" eventually 10 test ! -e "$installed"
    program_check "the user's QM.ini stays" test -f "$appdata"
    # Its question about the information record answers no when silent: the record stays.
    program_check "the silent uninstall keeps HKCU\\Software\\QM52\\Information" \
        sh -c "wine reg query 'HKCU\\Software\\QM52\\Information' >/dev/null 2>&1"
    program_check "README.txt names that record" \
        grep -qF 'HKEY_CURRENT_USER\Software\QM52\' "$win/dist/QM52/README.txt"
}
