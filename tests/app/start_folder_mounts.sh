#!/bin/sh
# Start-up among real mounts, as root in a private mount namespace: the
# program, started from a folder without orvwin.ini, looks for the mounted
# installation CD and must
#
# - find the CD past a FUSE mount whose root folder never lists, which is
#   no candidate (it lies on no block device) and is never even asked;
# - open its window within a few seconds when a candidate on a block device
#   never answers, stay where it was started, and name that mount; and end,
#   window and all, when it is ended while the mount still does not answer;
# - not take a writable file system under /media that holds ORVWIN.INI (a
#   USB stick), and take the same once it is remounted read-only;
# - not take a read-only bind mount under /media of a folder on a writable
#   file system, and take it once that file system is read-only;
# - not take a read-only tmpfs holding it (no block device).
#
# The FUSE file system is the test's own (silent_fuse). Every mount lies on
# tmpfs over /mnt and /media in the namespace, so no other process sees
# them and the program sees no other CD; the daemons and the program are
# ended by process id, the loop devices detached by name, also after a
# failed run.
#
# Usage: start_folder_mounts.sh PROGRAM SILENT_FUSE DEMO_DIR
# Needs root; skips (77) without it or where no mount namespace can be made.
set -eu

# fail, skip_unless_root, skip_without_mount_namespace, require_tools,
# start_xvfb, wait_for_main_window, launch_program, end_program
. "$(dirname "$0")/../support/shell/display_test.sh"

# Starts the program from the folder without settings and waits at most $1
# tenths of a second for its window; sets `folder` to the folder it then
# runs in, keeps its output in $work/program.log and ends it.
start_program() {
    launch_program "$work/home" "$program_file"
    if ! wait_for_main_window "$program" "$1" >/dev/null; then
        cat "$work/program.log"
        fail "the program did not open its window in time"
    fi
    folder=$(readlink "/proc/$program/cwd")
    end_program
}

# Mounts the silent file system at $1 with mount options $2; sets `daemon`.
mount_silent() {
    mkdir -p "$1"
    "$silent_fuse" "$1" "$2" >"$work/fuse.log" 2>&1 &
    daemon=$!
    for _ in $(seq 1 100); do
        grep -q '^mounted$' "$work/fuse.log" && return 0
        kill -0 "$daemon" 2>/dev/null || { cat "$work/fuse.log"; fail "the FUSE file system did not mount at $1"; }
        sleep 0.1
    done
    fail "the FUSE file system did not mount at $1"
}

stop_silent() {
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    daemon=
    mountpoint -q "$1" && umount -l "$1"
    return 0
}

loop_device() {
    losetup --find --show "$@"
}

if [ "${1:-}" = --in-namespace ]; then
    work=$2
    program_file=$3
    silent_fuse=$4
    program=
    daemon=
    xvfb=
    cleanup_namespace() {
        set +e
        [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
        [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
        [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
        for point in /mnt/dead /mnt/dead-disk /mnt/cd /media/anna/STICK /media/anna/SHARE "$work/rw" \
            /media/anna/RAM; do
            mountpoint -q "$point" && umount -l "$point"
        done
        mountpoint -q /media && umount -l /media
        mountpoint -q /mnt && umount -l /mnt
    }
    trap cleanup_namespace EXIT
    trap 'exit 1' INT TERM

    mount -t tmpfs -o size=1m,mode=0755 orvwin-test-mnt /mnt
    mount -t tmpfs -o size=1m,mode=0755 orvwin-test-media /media

    start_xvfb

    # The CD, read-only on a loop device, beside a FUSE mount that never
    # lists its root.
    mkdir /mnt/cd
    mount -t ext2 -o ro "$(loop_device --read-only "$work/cd.img")" /mnt/cd
    mount_silent /mnt/dead ro
    start_program 150
    [ "$folder" = /mnt/cd ] || fail "beside a dead FUSE mount it runs in '$folder', not on the CD /mnt/cd"
    ! grep -q readdir "$work/fuse.log" || fail "the program asked the FUSE mount, which lies on no block device"
    echo "past a dead FUSE mount it found the CD"
    stop_silent /mnt/dead

    # A candidate on a block device (a FUSE file system of a disk, as NTFS
    # is read) that never answers: the window still appears within a few
    # seconds, the program stays where it was started and names the mount.
    disk=$(loop_device --read-only "$work/blank.img")
    mount_silent /mnt/dead-disk "ro,blkdev,fsname=$disk"
    grep -q " /mnt/dead-disk .* - fuseblk " /proc/self/mountinfo || fail "the silent disk is not mounted as fuseblk"
    start_program 80
    [ "$folder" = "$work/home" ] || fail "with a dead mount it runs in '$folder', not where it was started"
    grep -q readdir "$work/fuse.log" || fail "the program never asked the silent disk"
    grep -q "/mnt/dead-disk does not answer" "$work/program.log" ||
        fail "the program does not say which mount did not answer: $(cat "$work/program.log")"
    echo "a mount that does not answer holds start-up up no longer than the limit, and is named"
    # Ended while the mount still does not answer, the program is gone and
    # so is its window: nothing it left waiting holds its display open.
    for _ in $(seq 1 50); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta": ' || break
        sleep 0.1
    done
    ! xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta": ' ||
        fail "the window stays on the screen after the program ended"
    echo "ended, the program leaves nothing on the screen"
    stop_silent /mnt/dead-disk
    umount /mnt/cd

    # A USB stick holding ORVWIN.INI: not taken while writable, taken once
    # read-only.
    mkdir -p /media/anna/STICK
    mount -t ext2 -o rw "$(loop_device "$work/stick.img")" /media/anna/STICK
    start_program 150
    [ "$folder" = "$work/home" ] || fail "it took the writable stick for the CD: it runs in '$folder'"
    echo "a writable stick is not taken for the CD"
    mount -o remount,ro /media/anna/STICK
    start_program 150
    [ "$folder" = /media/anna/STICK ] || fail "it runs in '$folder', not on the read-only stick"
    echo "the same stick, read-only, is taken"
    umount /media/anna/STICK

    # A folder of a writable file system bound read-only under /media: the
    # mount is read-only, the file system is not, and whoever may write to
    # the folder could change what runs. Not taken; taken once the file
    # system itself is read-only. The file system is mounted where the
    # program does not look, so that the bound folder is the one candidate.
    mkdir -p "$work/rw" /media/anna/SHARE
    mount -t ext2 -o rw "$(loop_device "$work/stick.img")" "$work/rw"
    mkdir "$work/rw/share"
    cp "$work/stick/ORVWIN.INI" "$work/rw/share/"
    mount --bind "$work/rw/share" /media/anna/SHARE
    mount -o remount,bind,ro /media/anna/SHARE
    grep -Eq " /share /media/anna/SHARE ro[, ].* - ext2 [^ ]+ rw(,|$)" /proc/self/mountinfo ||
        fail "the bound folder is not a read-only mount of a writable file system: $(grep SHARE /proc/self/mountinfo)"
    start_program 150
    [ "$folder" = "$work/home" ] ||
        fail "it took a read-only bind mount of a writable folder for the CD: it runs in '$folder'"
    echo "a read-only bind mount of a writable folder is not taken for the CD"
    mount -o remount,ro "$work/rw"
    grep -Eq " /share /media/anna/SHARE ro[, ].* - ext2 [^ ]+ ro(,|$)" /proc/self/mountinfo ||
        fail "the bound folder's file system is not read-only: $(grep SHARE /proc/self/mountinfo)"
    start_program 150
    [ "$folder" = /media/anna/SHARE ] || fail "it runs in '$folder', not in the bound folder of a read-only file system"
    echo "the same folder, its file system read-only, is taken"
    umount /media/anna/SHARE "$work/rw"

    # A read-only file system of memory holding it is no CD either.
    mkdir -p /media/anna/RAM
    mount -t tmpfs -o size=1m orvwin-test-ram /media/anna/RAM
    cp "$work/stick/ORVWIN.INI" /media/anna/RAM/
    mount -o remount,ro /media/anna/RAM
    start_program 150
    [ "$folder" = "$work/home" ] || fail "it took a read-only tmpfs for the CD: it runs in '$folder'"
    echo "a read-only tmpfs is not taken for the CD"
    exit 0
fi

skip_unless_root "for loop devices, FUSE and mounts in a private mount namespace"
require_tools mke2fs losetup mount umount mountpoint unshare Xvfb xwininfo
[ -c /dev/fuse ] || { echo "skipped: this kernel offers no FUSE (/dev/fuse)"; exit 77; }
skip_without_mount_namespace

program_file=$1
silent_fuse=$2
demo=$3
# Detaches the loop devices over the images in folder $1 and removes it.
remove_work() {
    for image in cd.img blank.img stick.img; do
        for loop in $(losetup -j "$1/$image" -O NAME -n 2>/dev/null); do
            losetup -d "$loop"
        done
    done
    rm -rf "$1"
}
# What a killed run (SIGKILL, no trap) left: a run takes seconds, so a
# folder of this test's name untouched for ten minutes is no longer in use.
find "${TMPDIR:-/tmp}" -maxdepth 1 -type d -name 'orvwin-start-folder.*' -mmin +10 2>/dev/null |
    while read -r stale; do remove_work "$stale"; done
work=$(mktemp -d "${TMPDIR:-/tmp}/orvwin-start-folder.XXXXXX")
cleanup() {
    set +e
    # Should the namespace have ended early, its loop devices are still ours.
    remove_work "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$work/home" "$work/stick"
mkdir -m 0700 "$work/runtime"
size_kb=$(($(du -sk "$demo" | cut -f1) * 2 + 4096))
mke2fs -q -t ext2 -L ORVANTA -d "$demo" "$work/cd.img" "${size_kb}k" >/dev/null
printf '[TEXTS]\r\nREADMEORV=README.ORV\r\n' >"$work/stick/ORVWIN.INI"
mke2fs -q -t ext2 -L STICK -d "$work/stick" "$work/stick.img" 1024k >/dev/null
truncate -s 1m "$work/blank.img"

unshare --mount --propagation private sh "$0" --in-namespace "$work" "$program_file" "$silent_fuse"
