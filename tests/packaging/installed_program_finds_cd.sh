#!/bin/sh
# The package as a user gets it: unpacked into a throwaway root as dpkg
# would install it, with its dependencies met by this machine (the Qt
# libraries the installed programs run with, and the font the windows are
# laid out with). Then the installed companion is started, in a real X
# display, from a folder without orvwin.ini while an image of the sample CD
# is loop-mounted under /mnt: it must start in the CD's root. With the CD
# mounted at two places it must not guess, and stays where it was started.
#
# The mounts live in a private mount namespace of the test, over a tmpfs on
# /mnt: no other process sees them, and the program sees no other CD.
#
# Usage: installed_program_finds_cd.sh PACKAGE_BUILD_DIR DEMO_DIR
# Needs root for the loop device and the mounts; skips (77) otherwise.
set -eu

# fail, skip_unless_root, skip_without_mount_namespace, require_tools,
# start_xvfb, wait_for_main_window, launch_program, end_program
. "$(dirname "$0")/../support/shell/display_test.sh"

# Starts the installed companion from folder $1 and waits for its main
# window; sets `folder` to the folder it then runs in and keeps the
# window's WM_CLASS in $work/wm_class; ends the program.
run_installed_program_from() {
    launch_program "$1" "$work/root/usr/bin/orvwin"
    if ! window=$(wait_for_main_window "$program" 150); then
        cat "$work/program.log"
        fail "the installed program did not open its window"
    fi
    folder=$(readlink "/proc/$program/cwd")
    xprop -id "$window" WM_CLASS >"$work/wm_class"
    end_program
}

if [ "${1:-}" = --in-namespace ]; then
    work=$2
    program=
    xvfb=
    cd_dir="/mnt/Orvanta CD"   # a space: the kernel writes it as \040
    copy_dir="/mnt/Copy of the CD"
    # Everything made here, by process id and by name; the tmpfs goes last.
    cleanup_namespace() {
        set +e
        if [ -n "$program" ]; then
            kill "$program" 2>/dev/null
            wait "$program" 2>/dev/null
        fi
        if [ -n "$xvfb" ]; then
            kill "$xvfb" 2>/dev/null
            wait "$xvfb" 2>/dev/null
        fi
        mountpoint -q "$copy_dir" && umount "$copy_dir"
        mountpoint -q "$cd_dir" && umount "$cd_dir"
        [ -s "$work/loop" ] && losetup -d "$(cat "$work/loop")"
        mountpoint -q /mnt && umount /mnt
    }
    trap cleanup_namespace EXIT

    mount -t tmpfs -o size=1m,mode=0755 orvwin-test-mnt /mnt
    losetup --find --show --read-only "$work/cd.img" >"$work/loop"
    mkdir "$cd_dir"
    mount -t ext2 -o ro "$(cat "$work/loop")" "$cd_dir"

    start_xvfb

    run_installed_program_from "$work/home"
    [ "$folder" = "$cd_dir" ] || fail "started from a folder without orvwin.ini, it runs in '$folder', not on the CD '$cd_dir'"
    echo "the installed program found the CD: it runs in $folder"

    # The window and the desktop entry name the same class, so that docks
    # tie the window to the entry's icon.
    class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' "$work/wm_class")
    entry_class=$(sed -n 's/^StartupWMClass=//p' "$work/root/usr/share/applications/"*.desktop)
    [ -n "$class" ] || fail "the window has no WM_CLASS: $(cat "$work/wm_class")"
    [ "$class" = "$entry_class" ] || fail "the window's class '$class' is not the desktop entry's '$entry_class'"
    echo "the window's class is the desktop entry's: $class"

    mkdir "$copy_dir"
    mount --bind "$cd_dir" "$copy_dir"
    run_installed_program_from "$work/home"
    [ "$folder" = "$work/home" ] || fail "with two CDs mounted it runs in '$folder', not where it was started"
    echo "with two CDs mounted it stays where it was started"
    exit 0
fi

skip_unless_root "to loop-mount an image of the sample CD under /mnt"
require_tools dpkg-deb dpkg-checkbuilddeps fc-match mke2fs losetup mount umount mountpoint unshare Xvfb xwininfo xprop

skip_without_mount_namespace

package_dir=$1
demo=$2
set -- "$package_dir"/orvwin_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one package in $package_dir: $*"
deb=$1

work=$(mktemp -d /tmp/orvwin-installed.XXXXXX)
cleanup() {
    set +e
    # Should the namespace have ended early, its loop device is still ours.
    for loop in $(losetup -j "$work/cd.img" -O NAME -n 2>/dev/null); do
        losetup -d "$loop"
    done
    rm -rf "$work"
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$work/root"
for program in orvwin orvwin-diskwriter; do
    [ -x "$work/root/usr/bin/$program" ] || fail "/usr/bin/$program is not installed"
    [ -f "$work/root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
[ ! -e "$work/root/usr/bin/diskwriter" ] || fail "the writer is installed under its generic name too"

depends=$(dpkg-deb -f "$deb" Depends)
dpkg-checkbuilddeps -d "$depends" /dev/null || fail "this machine does not meet the package's dependencies: $depends"
# The font the layout tests measure is the one a dependency brings.
font_file=$(fc-match -f '%{file}' 'Liberation Sans')
[ "$(fc-match -f '%{family}' 'Liberation Sans')" = "Liberation Sans" ] || fail "Liberation Sans is not installed"
font_package=$(dpkg -S "$font_file" | cut -d: -f1)
echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$font_package" ||
    fail "the package does not depend on $font_package, which holds $font_file"

mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/orvwin-diskwriter" --help >"$work/help" 2>&1 ||
    fail "the installed writer does not run: $(cat "$work/help")"

mkdir "$work/home"
size_kb=$(($(du -sk "$demo" | cut -f1) * 2 + 4096))
mke2fs -q -t ext2 -L ORVANTA -d "$demo" "$work/cd.img" "${size_kb}k" >/dev/null

unshare --mount --propagation private sh "$0" --in-namespace "$work"
