#!/bin/bash
# The writer with the real udisks2, polkit and udev, on a private system bus
# of this test's own, writing to a 1.44 MB loop device that looks like a USB
# floppy drive, as an unprivileged user of its own:
#
#  - with no udisks2 service, the writer works as it always did: root
#    writes, the user is refused for lack of permission;
#  - with udisks2 but no polkit, or no polkit rule for the user, the writer
#    says it was not allowed, with its own exit code, and writes nothing;
#    in a terminal, polkit's text agent asks for the password there;
#  - with a polkit rule that lets the user open devices, the drive is found
#    through udisks2, named by its vendor and model, written and verified;
#  - a diskette the user's session mounted is unmounted and then written;
#  - a drive plugged in while the writer waits for one is found and written.
#
# Needs root (it skips saying so otherwise); usage: udisks_system_test.sh DISKWRITER

here=$(cd "$(dirname "$0")" && pwd)
. "$here/system_services.sh"

diskwriter=$(realpath "$1")
failures=0

services_begin
diskwriter=$(services_copy_for_user "$diskwriter") || exit 1
services_start_bus || exit 1
real_bus=$DBUS_SYSTEM_BUS_ADDRESS
services_start_udevd || exit 1
services_make_user || exit 1
services_make_floppy || exit 1
services_plug_floppy || exit 1

cd_folder="$services_work/cd"
mkdir -p "$cd_folder/DISKS"
image="$cd_folder/DISKS/DISK0.DSK"
head -c 1474560 /dev/urandom >"$image"
before="$services_work/before.img"
head -c 1474560 /dev/urandom >"$before"
chmod -R a+rX "$cd_folder"
user_runtime="$services_work/runtime-user"
root_runtime="$services_work/runtime-root"
install -d -m 700 -o "$services_user" -g "$services_user" "$user_runtime"
install -d -m 700 "$root_runtime"

# Where a built-in drive exists, A: is that drive: map it to the loop
# device instead, so that no real drive is touched. Otherwise A: finds the
# loop device as the one USB floppy drive.
if [ -e /dev/fd0 ]; then
    printf '[DRIVES]\nA=%s\n' "$services_loop" >"$cd_folder/diskwriter.ini"
fi

# The loop device holds known bytes that are not the image.
reset_floppy() {
    dd if="$before" of="$services_loop" bs=18432 conv=fsync status=none
}

floppy_holds() {
    cmp -s "$1" "$services_floppy_file"
}

# run_writer WHO [BUS]: runs the writer for DISK0.DSK on A: as root or as
# the test user; sets $exit_code and $output (stdout and stderr).
run_writer() {
    local who=$1 bus=${2:-$real_bus}
    local runtime=$root_runtime
    local -a prefix=()
    if [ "$who" = user ]; then
        runtime=$user_runtime
        prefix=(setpriv --reuid="$services_user" --regid="$services_user" --clear-groups --)
    fi
    output=$(cd "$cd_folder" && env -i PATH=/usr/bin:/bin HOME="$runtime" QT_QPA_PLATFORM=offscreen \
        XDG_RUNTIME_DIR="$runtime" DBUS_SYSTEM_BUS_ADDRESS="$bus" \
        timeout 120 "${prefix[@]}" "$diskwriter" --close-when-done 'DISKS\DISK0.DSK' A: 2>&1)
    exit_code=$?
    say "  exit $exit_code: $output"
}

# run_writer_in_terminal ANSWER: as run_writer user, with no display and
# standard input and output a pseudo-terminal (script); ANSWER is typed
# once the terminal asks for a password, and then the input ends.
run_writer_in_terminal() {
    local answer=$1 command log=$services_work/terminal.log input=$services_work/terminal.input
    printf -v command '%q --close-when-done %q A:' "$diskwriter" 'DISKS\DISK0.DSK'
    rm -f "$input" && mkfifo -m 600 "$input" && chown "$services_user" "$input"
    (
        cd "$cd_folder" && exec env -i PATH=/usr/bin:/bin HOME="$user_runtime" \
            XDG_RUNTIME_DIR="$user_runtime" DBUS_SYSTEM_BUS_ADDRESS="$real_bus" \
            timeout 120 setpriv --reuid="$services_user" --regid="$services_user" --clear-groups -- \
            script -qfec "$command" /dev/null <"$input" >"$log" 2>&1 9>&-
    ) 9>&- &
    local writer=$!
    remember_pid "$writer"
    exec 7>"$input"
    wait_for 60 grep -q "Password:" "$log" && printf '%s\n' "$answer" >&7
    exec 7>&-
    wait "$writer"
    exit_code=$?
    output=$(cat "$log")
    say "  exit $exit_code: $output"
}

output_has() {
    grep -qF -- "$1" <<<"$output"
}

exit_is() {
    [ "$exit_code" -eq "$1" ]
}

not_mounted() {
    ! grep -q "^$services_loop " /proc/mounts
}

# With no udisks2, as today: root writes directly, even with no system bus.
say "--- no udisks2 service"
# The kernel does not list a loop device as removable: without udisks2,
# the drive must be mapped.
printf '[DRIVES]\nA=%s\n' "$services_loop" >"$cd_folder/diskwriter.ini"
reset_floppy
run_writer root "unix:path=$services_work/no-such-bus"
check "root writes directly without a system bus" exit_is 0
check "the floppy holds the image" floppy_holds "$image"
reset_floppy
run_writer user
check "the user is refused for lack of permission (exit 7)" exit_is 7
check "the message says permission denied" output_has "permission denied"
check "the message is today's, with nothing of a disk service" eval '! output_has "disk service"'
check "the floppy is untouched" floppy_holds "$before"
[ -e /dev/fd0 ] || rm -f "$cd_folder/diskwriter.ini"

services_start_udisksd || exit 1
wait_for 30 udisks_knows_drive || exit 1

say "--- udisks2 without polkit"
reset_floppy
run_writer user
check "the user is not allowed (exit 13)" exit_is 13
check "the message says the writer was not allowed" output_has "The writer was not allowed to use drive A:"
check "the floppy is untouched" floppy_holds "$before"

services_start_polkitd || exit 1

say "--- udisks2, no polkit rule for the user"
reset_floppy
run_writer user
check "the user is not allowed (exit 13)" exit_is 13
check "the message says the writer was not allowed" output_has "The writer was not allowed to use drive A:"
check "the message says what would allow it" output_has "org.freedesktop.udisks2.open-device"
check "the message says no agent could ask for the password" output_has "no authentication agent runs"
check "the message says how to have it asked in a terminal" output_has "pkttyagent"
check "the message suggests joining no group" eval '! output_has "adduser"'
check "the floppy is untouched" floppy_holds "$before"

say "--- udisks2, no polkit rule for the user, in a terminal"
reset_floppy
run_writer_in_terminal "not root's password"
check "polkit's text agent asks for the password on the terminal" \
    output_has "AUTHENTICATING FOR org.freedesktop.udisks2.open-device"
check "with a wrong password, the user is not allowed (exit 13)" exit_is 13
check "the writer says that it waits for authorisation while the agent asks" \
    output_has "Waiting for authorisation to use drive A:"
# polkit answers a wrong password as a refusing policy does (NotAuthorized),
# but only after its agent asked: the writer tells the two apart.
check "the message says that the password was not accepted" output_has "the password was not accepted"
check "the floppy is untouched" floppy_holds "$before"

services_allow_user
services_restart_polkitd || exit 1

say "--- udisks2, the user may open devices"
reset_floppy
run_writer user
check "the user writes and verifies (exit 0)" exit_is 0
check "the drive is named by vendor, model, device and capacity" \
    output_has "drive A: (Orvwin Test Floppy $services_tag, $services_loop, 1.44 MB)"
check "the floppy holds the image" floppy_holds "$image"

say "--- a mounted diskette"
reset_floppy
mke2fs -q -t ext2 -F "$services_loop"
udevadm trigger --action=change --settle "$services_loop"
mounted_by_udisks() {
    udisksctl info -b "$services_loop" 2>/dev/null | grep -q 'MountPoints: *[^ ]'
}
wait_for 30 sh -c "udisksctl info -b '$services_loop' | grep -q 'IdType: *ext2'"
mount_output=$(as_user udisksctl mount --no-user-interaction -b "$services_loop" 2>&1)
say "  $mount_output"
mount_point=$(sed -n 's/^Mounted [^ ]* at \(.*\)$/\1/p' <<<"$mount_output" | sed 's/\.$//')
[ -n "$mount_point" ] && services_mounts="$mount_point $services_mounts"
check "the user's session mounted the diskette" wait_for 30 mounted_by_udisks
run_writer user
check "the mounted diskette is unmounted and written (exit 0)" exit_is 0
check "the writer says it unmounted the diskette" output_has "was unmounted from $mount_point"
check "nothing is mounted from the floppy any more" not_mounted
check "the floppy holds the image" floppy_holds "$image"

say "--- a drive plugged in while the writer waits"
reset_floppy
services_unplug_floppy
wait_for 30 sh -c "! udisksctl dump | grep -q ORVWIN_TEST_$services_tag"
waiting_log="$services_work/waiting.log"
(
    cd "$cd_folder" && exec env -i PATH=/usr/bin:/bin HOME="$user_runtime" QT_QPA_PLATFORM=offscreen \
        XDG_RUNTIME_DIR="$user_runtime" DBUS_SYSTEM_BUS_ADDRESS="$real_bus" \
        timeout 120 setpriv --reuid="$services_user" --regid="$services_user" --clear-groups -- \
        "$diskwriter" --close-when-done 'DISKS\DISK0.DSK' A: >"$waiting_log" 2>&1 9>&-
) 9>&- &
writer_pid=$!
remember_pid "$writer_pid"
check "the writer waits for a floppy drive" wait_for 60 grep -q "Waiting for a floppy drive" "$waiting_log"
services_plug_floppy
wait "$writer_pid"
exit_code=$?
output=$(cat "$waiting_log")
say "  exit $exit_code: $output"
check "the drive plugged in is found, written and verified (exit 0)" exit_is 0
check "the floppy holds the image" floppy_holds "$image"

if [ "$failures" -ne 0 ]; then
    say "$failures checks failed"
    exit 1
fi
say "all checks passed"
exit 0
