#!/bin/sh
# End to end, in a real X display: the program starts on the sample CD,
# opens its main window "Orvanta" and keeps running until it is ended.
# Usage: program_starts.sh PROGRAM DEMO_DIR
set -eu

if [ "${1:-}" != "--inside" ]; then
    if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
        echo "xvfb-run or xwininfo missing: run tools/install-deps.sh"
        exit 1
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
fi

program=$2
demo=$3
cd "$demo"
QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= "$program" &
pid=$!
for _ in $(seq 1 150); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta"'; then
        kill -0 "$pid"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        echo "main window shown"
        exit 0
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
