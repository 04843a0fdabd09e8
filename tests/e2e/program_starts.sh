#!/bin/sh
# End to end, in a real X display: the program starts on the sample CD,
# opens its main window "Orvanta" and keeps running until it is ended;
# started elsewhere with the CD's folder named on its command line
# (`orvwin FOLDER`, after Qt's own options), it runs in that folder; a
# folder it cannot open is named in its warning with the control characters
# of the name shown as plain escapes, so that a name cannot retitle or
# clear the terminal.
# Usage: program_starts.sh PROGRAM DEMO_DIR
set -eu

. "$(dirname "$0")/../support/shell/display_test.sh"
require_tools Xvfb xwininfo

program=$1
demo=$(cd "$2" && pwd -P)
work=$(mktemp -d)
xvfb=
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A server of its own, on a display number it chooses, that does not reset
# between clients (xvfb-run's can refuse the program while it resets).
start_xvfb

# Starts the program from folder $1 with the arguments that follow, waits
# for its main window and sets `folder` to the folder it then runs in.
start_from() {
    start=$1
    shift
    # The window of an earlier run is gone first.
    for _ in $(seq 1 50); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta"' || break
        sleep 0.1
    done
    (cd "$start" && QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= exec "$program" "$@") 2>"$work/stderr.log" &
    pid=$!
    for _ in $(seq 1 150); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta"'; then
            kill -0 "$pid"
            folder=$(readlink "/proc/$pid/cwd")
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            pid=
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended before its window appeared"
            exit 1
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    echo "no window titled Orvanta appeared"
    exit 1
}

start_from "$demo"
[ "$folder" = "$demo" ] || { echo "started on the CD it runs in '$folder'"; exit 1; }
echo "main window shown"

start_from / -platform xcb "$demo"
[ "$folder" = "$demo" ] || { echo "with the CD named it runs in '$folder', not in $demo"; exit 1; }
echo "with the CD's folder named, it runs there"

missing=$(printf '%s/\033]0;PWNED\007\033[2J' "$work")
start_from "$demo" "$missing"
! grep -q "$(printf '[\033\007]')" "$work/stderr.log" ||
    { echo "the warning holds the name's control characters as they are"; exit 1; }
grep -qF "$work/\x1b]0;PWNED\x07\x1b[2J cannot be opened" "$work/stderr.log" ||
    { echo "the warning does not name the folder: $(cat -v "$work/stderr.log")"; exit 1; }
echo "a folder that cannot be opened is named with its control characters shown harmlessly"
