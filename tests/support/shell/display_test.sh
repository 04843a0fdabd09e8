# Shell functions the scripts share that run the program on a real X
# display of their own (some as root, in a private mount namespace):
# sourced, not run. The caller sets `work` (its scratch folder, holding the
# folders home and runtime for launch_program), and `xvfb=` and `program=`
# for its cleanup.

fail() {
    echo "FAIL: $*"
    exit 1
}

# Skips the test (77) unless it runs as root; $1 says what root is needed for.
skip_unless_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: needs root, $1"
        exit 77
    fi
}

# Skips the test (77) where no private mount namespace can be made.
skip_without_mount_namespace() {
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: no private mount namespace can be made here (a plain chroot, or a container without the right)"
        exit 77
    fi
}

# Fails unless every command named is installed.
require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing: run tools/install-deps.sh"
    done
}

# Starts Xvfb on a display number of its choosing and exports DISPLAY;
# sets `xvfb` to its process id, which the caller ends.
start_xvfb() {
    # -noreset: the server would otherwise start afresh each time its last
    # client leaves (each xwininfo), refusing the program meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb gave no display number"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

# Waits up to $2 tenths of a second for the window titled "Orvanta" of
# process $1 and prints its X window id.
wait_for_main_window() {
    for _ in $(seq 1 "$2"); do
        id=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Orvanta": .*/\1/p' | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || { echo "the program ended before its window appeared" >&2; return 1; }
        sleep 0.1
    done
    echo "no window titled Orvanta appeared" >&2
    return 1
}

# Starts program $2 from folder $1 on the display, as a user whose home is
# $work/home, without the desktop's platform theme; keeps its output in
# $work/program.log and sets `program` to its process id.
launch_program() {
    (cd "$1" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        QT_QPA_PLATFORMTHEME= "$2") >"$work/program.log" 2>&1 &
    program=$!
}

# Ends the program launch_program started.
end_program() {
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
}
