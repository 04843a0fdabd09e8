# Shell functions that start a real udisks2 with polkit and udev for one
# test, on a private system bus of the test's own, and take down everything
# they made: sourced by the tests of the writer with the real daemon.
#
# Other tests may run on the same machine at the same time, so everything
# here has a name of this run's own, is stopped by its process id and
# removed by its name, and udev is triggered for this run's loop device
# only. Only one udev daemon can run on a machine: when one runs already, it
# is used and left alone; otherwise this run starts one for its own time and
# stops it again. Runs of these tests wait for each other on a lock file, so
# that two of them never start udev daemons or udisks2 at once.

set -u

services_work=""       # this run's folder
services_pids=""       # daemons started here, newest first
services_udevd_pid=""  # the udev daemon, when this run started it
services_user=""       # the unprivileged test user
services_loop=""       # /dev/loopN
services_udev_rule=""
services_polkit_rule=""
services_mounts=""     # mount points to take down

say() { printf '%s\n' "$*" >&2; }

# Runs the command after $1 and says whether the check $1 held; a check
# that did not counts in `failures`, which the caller sets to 0 first.
check() {
    local what=$1
    shift
    if "$@"; then
        say "ok: $what"
    else
        say "FAILED: $what"
        failures=$((failures + 1))
    fi
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$(($(date +%s) + seconds))
    while ! "$@" >/dev/null 2>&1; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            say "timed out after ${seconds}s waiting for: $*"
            return 1
        fi
        sleep 0.1
    done
}

# A process's start time (field 22 of /proc/PID/stat): with its id, it
# names one process for good, even once the id is reused.
start_time_of() {
    sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ print $20 }'
}

# Notes a daemon started here, in this run's folder, so that a run that
# was killed before it could clean up can be cleaned up by the next one.
remember_pid() {
    services_pids="$1 $services_pids"
    echo "$1 $(start_time_of "$1")" >>"$services_work/pids"
}

# What runs of these tests that were killed (a timeout, kill -9) left
# behind, found by the names that only these tests use. Runs hold the
# machine's lock for these tests, so under it no other run is alive.
services_clean_leftovers() {
    local folder pid start loop name
    for folder in /tmp/orvwin-udisks.*; do
        [ -d "$folder" ] || continue
        if [ -f "$folder/pids" ]; then
            while read -r pid start; do
                [ -n "$start" ] && [ "$(start_time_of "$pid")" = "$start" ] && kill -KILL "$pid" 2>/dev/null
            done <"$folder/pids"
        fi
        # Whatever else that run started (a writer waiting for a drive)
        # has its private bus, a path of that run alone, in its environment.
        for pid in $(grep -lsF "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$folder/" /proc/[0-9]*/environ | cut -d/ -f3); do
            kill -KILL "$pid" 2>/dev/null
        done
        losetup -j "$folder/floppy.img" -O NAME -n 2>/dev/null | while read -r loop; do
            grep -q " $folder" /proc/mounts && umount -l "$(awk -v d="$loop" '$1 == d { print $2 }' /proc/mounts)"
            losetup -d "$loop"
        done
        rm -rf "$folder"
    done
    rm -f /etc/polkit-1/rules.d/49-orvwin-test-*.rules /run/udev/rules.d/61-orvwin-test-*.rules
    getent passwd | cut -d: -f1 | grep '^orvudt' | while read -r name; do
        umount -l /media/"$name"/* 2>/dev/null
        rmdir /media/"$name"/* /media/"$name" 2>/dev/null
        userdel "$name"
    done
}

# Stops one daemon by its process id, and waits until it is gone.
stop_pid() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || return 0
    local tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

services_cleanup() {
    local status=$?
    set +e
    # A second signal (a test runner's timeout, Ctrl-C) must not cut the
    # clean-up short.
    trap '' INT TERM
    for point in $services_mounts; do
        mountpoint -q "$point" && umount "$point"
    done
    if [ -n "$services_udev_rule" ]; then
        rm -f "$services_udev_rule"
        udevadm control --reload 2>/dev/null
    fi
    if [ -n "$services_loop" ]; then
        losetup -d "$services_loop" 2>/dev/null
        # The detach is a "change" event: udev forgets what the rule gave.
        udevadm trigger --action=change "$services_loop" 2>/dev/null
        udevadm settle -t 10 2>/dev/null
    fi
    for pid in $services_pids; do
        stop_pid "$pid"
    done
    [ -n "$services_polkit_rule" ] && rm -f "$services_polkit_rule"
    if [ -n "$services_user" ]; then
        userdel "$services_user" 2>/dev/null
        rmdir "/media/$services_user" 2>/dev/null
    fi
    [ -n "$services_work" ] && rm -rf "$services_work"
    exit $status
}

# Skips (exit 77) unless root; fails when a tool is missing, since root
# runs (continuous integration) must never skip.
services_require() {
    if [ "$(id -u)" -ne 0 ]; then
        say "SKIP: this test needs root: it starts udevd, polkitd and udisksd on a private system bus," \
            "makes a loop device, a polkit rule and a test user."
        exit 77
    fi
    local missing=""
    for tool in dbus-daemon dbus-send udevadm losetup useradd userdel setpriv mke2fs udisksctl \
        /lib/systemd/systemd-udevd /usr/lib/polkit-1/polkitd /usr/libexec/udisks2/udisksd; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
        say "FAIL: missing:$missing (tools/install-deps.sh installs them)"
        exit 1
    fi
    if [ ! -e /dev/loop-control ]; then
        say "FAIL: no /dev/loop-control: the kernel offers no loop devices here"
        exit 1
    fi
}

# Makes this run's folder, takes the machine's lock for these tests and
# sets the clean-up to run on every way out.
services_begin() {
    services_require
    trap services_cleanup EXIT
    trap 'exit 130' INT TERM
    # The lock is fd 9; every daemon is started with it closed, so that
    # none of them holds the lock after a run that was killed.
    exec 9>/run/lock/orvwin-udisks-system-test.lock
    flock -w 900 9 || { say "FAIL: another run of these tests holds the lock for too long"; exit 1; }
    services_clean_leftovers
    services_work=$(mktemp -d /tmp/orvwin-udisks.XXXXXXXX)
    # The test user and polkitd (which drops to its own user) reach the bus
    # socket and the test's files in here.
    chmod 755 "$services_work"
    services_tag=$(basename "$services_work" | tr -cd 'a-zA-Z0-9' | tail -c 8)
}

# Prints the path of a copy of file $1 in this run's folder, which the test
# user can read and run: the build and the sources may lie in a folder that
# only root may enter (root's home, a mktemp -d), where the user could not
# run them.
services_copy_for_user() {
    local folder="$services_work/programs"
    install -d -m 755 "$folder" || return 1
    install -m 755 "$1" "$folder/" || return 1
    printf '%s\n' "$folder/$(basename "$1")"
}

# The private system bus: the system bus configuration, listening on a
# socket of this run, with no user switch, no fork, no pid file, no syslog
# and no activation of services.
services_start_bus() {
    local conf="$services_work/system-bus.conf"
    sed -e '/<user>/d' -e '/<fork\/>/d' -e '/<pidfile>/d' -e '/<syslog\/>/d' \
        -e '/<servicehelper>/d' -e '/<standard_system_servicedirs\/>/d' \
        -e "s|<listen>.*</listen>|<listen>unix:path=$services_work/system_bus_socket</listen>|" \
        -e 's|<includedir>system.d</includedir>|<includedir>/usr/share/dbus-1/system.d</includedir>|' \
        /usr/share/dbus-1/system.conf >"$conf"
    dbus-daemon --config-file="$conf" --nofork --nopidfile >"$services_work/dbus.log" 2>&1 9>&- &
    remember_pid $!
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$services_work/system_bus_socket"
    wait_for 20 dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
        { cat "$services_work/dbus.log" >&2; return 1; }
}

bus_has_name() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The one udev rule of these tests: a loop device backed by a file of this
# run looks like a USB floppy drive, and its file system is probed (for
# udisks2's Filesystem interface). It matches no other device.
services_udev_rule_text() {
    cat <<EOF
# Made by a test of the diskette writer; removed when it ends.
SUBSYSTEM=="block", KERNEL=="loop*", ATTR{loop/backing_file}=="$services_work/*", ENV{ID_DRIVE_FLOPPY}="1", ENV{ID_SERIAL}="ORVWIN_TEST_$services_tag", ENV{ID_MODEL}="Test Floppy $services_tag", ENV{ID_VENDOR}="Orvwin", IMPORT{builtin}="blkid"
EOF
}

# A udev daemon for this run's loop device. The daemon started here sees,
# in a mount namespace of its own, only this run's rule in place of the
# system's rules: while it runs, it handles every device's events (only one
# udev daemon can run on a machine), but it does nothing to any other
# device (no probing, no permissions, no links). A udev daemon that runs
# already is used and left alone; then the rule goes in /run/udev/rules.d,
# and the first plug of the drive checks that the daemon applied it (one
# in a namespace or container of its own reads other rule folders).
services_start_udevd() {
    if udevadm control --ping -t 2 >/dev/null 2>&1; then
        say "a udev daemon runs already: using it"
        services_udev_rule="/run/udev/rules.d/61-orvwin-test-$services_tag.rules"
        mkdir -p /run/udev/rules.d
        services_udev_rule_text >"$services_udev_rule"
        udevadm control --reload
        return 0
    fi
    # A plain chroot has no mount of its own at its root, so no mount
    # namespace can be made private there: the daemon could not be given
    # this run's rule alone.
    if ! unshare --mount --propagation private true 2>/dev/null; then
        say "SKIP: no private mount namespace can be made here (a plain chroot?), so this test cannot" \
            "start a udev daemon that sees only its own rule; and no udev daemon runs."
        exit 77
    fi
    local rules="$services_work/udev-rules"
    mkdir -p "$rules"
    services_udev_rule_text >"$rules/61-orvwin-test.rules"
    local covers="/lib/udev/rules.d /etc/udev/rules.d"
    [ -d /run/udev/rules.d ] && covers="$covers /run/udev/rules.d"
    # unshare and sh exec in place: the process id is the daemon's.
    # shellcheck disable=SC2016,SC2086
    unshare --mount --propagation private sh -c '
        rules=$1
        shift
        for folder in "$@"; do mount --bind "$rules" "$folder" || exit 1; done
        exec /lib/systemd/systemd-udevd --resolve-names=never' udevd "$rules" $covers \
        >"$services_work/udevd.log" 2>&1 9>&- &
    local pid=$!
    remember_pid "$pid"
    services_udevd_pid=$pid
    wait_for 20 udevadm control --ping -t 2 || { cat "$services_work/udevd.log" >&2; return 1; }
}

services_start_polkitd() {
    /usr/lib/polkit-1/polkitd >"$services_work/polkitd.log" 2>&1 9>&- &
    services_polkitd_pid=$!
    remember_pid "$services_polkitd_pid"
    wait_for 20 bus_has_name org.freedesktop.PolicyKit1 || { cat "$services_work/polkitd.log" >&2; return 1; }
}

# polkitd reads its rules at start-up: a restart is the sure way to have a
# rule file taken or dropped.
services_restart_polkitd() {
    stop_pid "$services_polkitd_pid"
    services_pids=$(printf '%s\n' $services_pids | grep -vx "$services_polkitd_pid" | tr '\n' ' ')
    wait_for 20 sh -c "! dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 | grep -q 'boolean true'"
    services_start_polkitd
}

services_start_udisksd() {
    /usr/libexec/udisks2/udisksd >"$services_work/udisksd.log" 2>&1 9>&- &
    remember_pid $!
    wait_for 30 bus_has_name org.freedesktop.UDisks2 || { cat "$services_work/udisksd.log" >&2; return 1; }
}

# An unprivileged user of this run's own, in no group that gives access to
# disks.
services_make_user() {
    services_user="orvudt$services_tag"
    # Another program may hold the user database's lock for a moment.
    wait_for 30 useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        --user-group "$services_user" || return 1
}

# Runs a command as the test user, with the environment given.
as_user() {
    setpriv --reuid="$services_user" --regid="$services_user" --clear-groups -- "$@"
}

# The polkit rule: the test user may open devices through udisks2 (and
# mount and unmount as a desktop would), with no one to ask.
services_allow_user() {
    services_polkit_rule="/etc/polkit-1/rules.d/49-orvwin-test-$services_tag.rules"
    cat >"$services_polkit_rule" <<EOF
// Made by a test of the diskette writer; removed when it ends.
polkit.addRule(function(action, subject) {
    if (subject.user == "$services_user" &&
        (action.id.indexOf("org.freedesktop.udisks2.open-device") == 0 ||
         action.id.indexOf("org.freedesktop.udisks2.filesystem-mount") == 0)) {
        return polkit.Result.YES;
    }
});
EOF
    chmod 644 "$services_polkit_rule"
}

services_forbid_user() {
    rm -f "$services_polkit_rule"
    services_polkit_rule=""
}

# A 1.44 MB loop device on a file of this run, which the udev rule (for
# files of this run only) makes look like a USB floppy drive.
services_make_floppy() {
    local file="$services_work/floppy.img"
    truncate -s 1474560 "$file"
    services_loop=$(losetup --find --show "$file") || return 1
    services_floppy_file=$file
}

# An "add" event for the loop device: a drive plugged in. The drive must
# then carry what this run's rule gives it.
services_plug_floppy() {
    udevadm trigger --action=add --settle "$services_loop" || return 1
    if ! udevadm info --query=property --name="$services_loop" | grep -qx "ID_SERIAL=ORVWIN_TEST_$services_tag"; then
        if [ -z "$services_udevd_pid" ]; then
            say "SKIP: the udev daemon that runs here did not apply this test's rule in /run/udev/rules.d" \
                "(it reads the rules of another namespace or container), and a second one cannot run beside it."
            exit 77
        fi
        say "FAIL: this run's own udev daemon did not apply its rule to $services_loop"
        cat "$services_work/udevd.log" >&2
        return 1
    fi
}

# A "remove" event: the drive pulled out.
services_unplug_floppy() {
    udevadm trigger --action=remove --settle "$services_loop"
}

udisks_knows_drive() {
    udisksctl dump 2>/dev/null | grep -q "ORVWIN_TEST_$services_tag"
}
