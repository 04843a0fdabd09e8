#!/bin/bash
# The writer on the password path, as a desktop user meets it: the real
# udisks2 and polkit with Debian's own policy and no rule of ours, a real
# authentication agent (pkttyagent in a tmux pane, the password typed into
# it with send-keys), an ordinary user in an active local session, and an
# administrator (a member of the group "sudo") whose password is asked for:
#
#  - the right password, typed as soon as it is asked for: the writer
#    writes and verifies the diskette; in the terminal it stays as the
#    drive's keeper, which writes the next two diskettes with nobody asked,
#    gives a process that is no writer no descriptor, and declines another
#    disk put on the drive's device number, for which the password is
#    asked again;
#  - a wrong password: the writer is not allowed, and nothing is written;
#  - the password question ended without an answer (Ctrl-D), and Ctrl-C
#    while the agent asks: the same, nothing written, and the message
#    never says that a password was wrong;
#
# each with the writer in its window (offscreen, with an agent started for
# it, as a desktop's agent would answer for it) and in the terminal
# (--no-window, where it starts pkttyagent itself, and where Ctrl-C is its
# Cancel too).
#
# polkit's password helper is setuid, clears its environment and answers
# polkitd on /run/dbus/system_bus_socket; and what makes a session active
# and local is what logind's files under /run/systemd and the process's
# cgroup (user.slice/user-UID.slice/session-ID.scope) say. So the test runs
# in a mount namespace of its own, with its private system bus mounted over
# /run/dbus and its own session's files over /run/systemd there; the one
# change others can see is this run's session cgroup, removed at the end.
#
# Needs root (it skips saying so otherwise); usage: password_path_test.sh DISKWRITER

here=$(cd "$(dirname "$0")" && pwd)
diskwriter=$(realpath "$1")

# First into a mount namespace of this run's own, where /run/dbus and
# /run/systemd can be covered for this run alone.
if [ -z "${ORVWIN_PASSWORD_TEST_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: this test needs root: it starts udevd, polkitd and udisksd on a private system bus," \
            "makes users, a loop device, a session cgroup and a mount namespace." >&2
        exit 77
    fi
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "SKIP: no private mount namespace can be made here (a plain chroot?), so the system bus" \
            "and the session the password helper sees cannot be this test's own." >&2
        exit 77
    fi
    ORVWIN_PASSWORD_TEST_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$diskwriter"
fi

. "$here/system_services.sh"

failures=0
admin_user=""
admin_password=""
tmux_socket=""
tmux_server_pid=""
session_cgroup=""
made_cgroups=""   # cgroup folders made here, innermost first
made_folders=""   # /run/dbus or /run/systemd, where the machine had none

password_cleanup() {
    local status=$?
    set +e
    trap '' INT TERM
    if [ -n "$tmux_server_pid" ]; then
        stop_pid "$tmux_server_pid"
    fi
    # Whatever still runs in the session (a writer, an agent) is this run's.
    if [ -n "$session_cgroup" ] && [ -f "$session_cgroup/cgroup.procs" ]; then
        local pid
        for pid in $(cat "$session_cgroup/cgroup.procs"); do
            kill -KILL "$pid" 2>/dev/null
        done
        wait_for 10 sh -c "[ -z \"\$(cat '$session_cgroup/cgroup.procs')\" ]"
    fi
    local folder
    for folder in $made_cgroups; do
        rmdir "$folder" 2>/dev/null
    done
    [ -n "$admin_user" ] && userdel "$admin_user" 2>/dev/null
    for folder in $made_folders; do
        umount -l "$folder" 2>/dev/null
        rmdir "$folder" 2>/dev/null
    done
    # The rest (daemons, loop device, the ordinary user, the folder).
    (exit $status)
    services_cleanup
}

for tool in tmux pkttyagent chpasswd /usr/lib/polkit-1/polkit-agent-helper-1; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        say "FAIL: missing: $tool (tools/install-deps.sh installs it)"
        exit 1
    fi
done

services_begin
trap password_cleanup EXIT
diskwriter=$(services_copy_for_user "$diskwriter") || exit 1
with_agent=$(services_copy_for_user "$here/with_agent.py") || exit 1
# What a killed run of this test left in the cgroup tree: its sessions are
# named after this test, and nothing runs in them once the run is gone.
for folder in /sys/fs/cgroup/unified/user.slice/user-*.slice/session-orvpw*.scope \
    /sys/fs/cgroup/user.slice/user-*.slice/session-orvpw*.scope; do
    [ -d "$folder" ] || continue
    for pid in $(cat "$folder/cgroup.procs" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    rmdir "$folder" 2>/dev/null
    # Its user is gone (removed above with the other test users), and so
    # is the slice made for it.
    slice=$(dirname "$folder")
    uid=${slice##*/user-}
    uid=${uid%.slice}
    getent passwd "$uid" >/dev/null || rmdir "$slice" 2>/dev/null
    # user.slice only where no service manager owns the tree.
    [ "$(cat /proc/1/comm)" = systemd ] || rmdir "$(dirname "$slice")" 2>/dev/null
done
getent passwd | cut -d: -f1 | grep '^orvpwa' | while read -r name; do userdel "$name"; done

services_start_bus || exit 1
real_bus=$DBUS_SYSTEM_BUS_ADDRESS

# A folder to cover in this namespace; one the machine lacks is made for
# the run (empty, outside it) and removed after it.
cover_folder() {
    if [ ! -d "$1" ]; then
        mkdir -p "$1" || return 1
        made_folders="$made_folders $1"
    fi
}

# The password helper's bus: the private one, at the system's own address,
# in this namespace only.
cover_folder /run/dbus || exit 1
mount -t tmpfs -o mode=755 orvwin-test-dbus /run/dbus || exit 1
ln -s "$services_work/system_bus_socket" /run/dbus/system_bus_socket

services_start_udevd || exit 1
services_make_user || exit 1
services_make_floppy || exit 1
services_plug_floppy || exit 1

# The administrator, in the group "sudo", with a password of this run.
admin_user="orvpwa$services_tag"
admin_password="pw-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
wait_for 30 useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --user-group --groups sudo "$admin_user" || exit 1
printf '%s:%s\n' "$admin_user" "$admin_password" | chpasswd || exit 1
user_uid=$(id -u "$services_user")

# The ordinary user's active local session, as logind would describe it:
# its files under /run/systemd (here only) and its cgroup.
session_id="orvpw$services_tag"
cover_folder /run/systemd || exit 1
mount -t tmpfs -o mode=755 orvwin-test-logind /run/systemd || exit 1
mkdir -p /run/systemd/seats /run/systemd/sessions /run/systemd/users
cat >"/run/systemd/sessions/$session_id" <<EOF
UID=$user_uid
USER=$services_user
ACTIVE=1
IS_DISPLAY=1
STATE=active
REMOTE=0
TYPE=tty
ORIGINAL_TYPE=tty
CLASS=user
SEAT=seat0
TTY=/dev/tty1
VTNR=1
EOF
printf 'IS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\nACTIVE=%s\nACTIVE_UID=%s\nSESSIONS=%s\nUIDS=%s\n' \
    "$session_id" "$user_uid" "$session_id" "$user_uid" >/run/systemd/seats/seat0
printf 'NAME=%s\nSTATE=active\nSESSIONS=%s\nSEATS=seat0\nACTIVE_SESSIONS=%s\nDISPLAY=%s\n' \
    "$services_user" "$session_id" "$session_id" "$session_id" >"/run/systemd/users/$user_uid"
chmod 644 /run/systemd/*/*

# The hierarchy that names a process's session: the unified one (alone, or
# beside the legacy ones). A session is named relative to process 1's place
# in it (the root, or a service manager's init.scope).
if grep -q ' /sys/fs/cgroup cgroup2 ' /proc/mounts; then
    cgroup_root=/sys/fs/cgroup
elif grep -q ' /sys/fs/cgroup/unified cgroup2 ' /proc/mounts; then
    cgroup_root=/sys/fs/cgroup/unified
else
    say "SKIP: no unified cgroup hierarchy is mounted here, so no process can be put in a session" \
        "cgroup of this test's own."
    exit 77
fi
if ! grep -qE '^0::/(init\.scope)?$' /proc/1/cgroup; then
    say "SKIP: process 1 is not at the root of the cgroup tree here, so a session cgroup of this test" \
        "would not read as a session."
    exit 77
fi
for part in user.slice "user.slice/user-$user_uid.slice" "user.slice/user-$user_uid.slice/session-$session_id.scope"; do
    if [ ! -d "$cgroup_root/$part" ]; then
        mkdir "$cgroup_root/$part" || exit 1
        made_cgroups="$cgroup_root/$part $made_cgroups"
    fi
done
session_cgroup="$cgroup_root/user.slice/user-$user_uid.slice/session-$session_id.scope"

services_start_polkitd || exit 1
services_start_udisksd || exit 1
wait_for 30 udisks_knows_drive || exit 1

cd_folder="$services_work/cd"
mkdir -p "$cd_folder/DISKS"
image="$cd_folder/DISKS/DISK0.DSK"
head -c 1474560 /dev/urandom >"$image"
before="$services_work/before.img"
head -c 1474560 /dev/urandom >"$before"
# A: is the loop device, whatever drives the machine has.
printf '[DRIVES]\nA=%s\n' "$services_loop" >"$cd_folder/diskwriter.ini"
chmod -R a+rX "$cd_folder"
user_home="$services_work/home-user"
install -d -m 700 -o "$services_user" -g "$services_user" "$user_home"

# Runs a command as the ordinary user, in the session: the shell puts itself
# in the session's cgroup before it becomes the command.
in_session() {
    sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$session_cgroup" \
        env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_RUNTIME_DIR="$user_home" SHELL=/bin/sh TERM=xterm \
        DBUS_SYSTEM_BUS_ADDRESS="$real_bus" LANG=C.UTF-8 \
        setpriv --reuid="$services_user" --regid="$services_user" --clear-groups -- "$@"
}

# Each case runs in a tmux pane of its own, as the ordinary user in the
# session: with_agent.py starts pkttyagent for itself and then becomes the
# writer, so that the agent answers for the writer, and the keys typed into
# the pane reach the agent. The tmux server is this run's own (its socket),
# and keeps a pane whose writer has ended, to be read.
tmux_folder="$services_work/tmux"
tmux_socket="$tmux_folder/socket"
install -d -m 700 -o "$services_user" -g "$services_user" "$tmux_folder"
printf 'set-option -g remain-on-exit on\nset-option -g history-limit 5000\n' >"$tmux_folder/tmux.conf"
chmod 644 "$tmux_folder/tmux.conf"
tmux_as_user() {
    in_session tmux -S "$tmux_socket" -f "$tmux_folder/tmux.conf" "$@" 9>&-
}

writer_log="$services_work/writer.log"
writer_status="$tmux_folder/writer.status"
case_number=0
# Starts the writer for DISK0.DSK on A: in pane $pane: "window", in its
# window (offscreen) with an agent that with_agent.py starts for it; or
# "terminal", in the terminal (--no-window), where it starts the agent
# itself.
start_writer() {
    local front_end=$1 command
    case_number=$((case_number + 1))
    pane="case$case_number"
    rm -f "$writer_log" "$writer_status"
    touch "$writer_log"
    chown "$services_user" "$writer_log"
    if [ "$front_end" = window ]; then
        command="python3 '$with_agent' '$writer_log' env QT_QPA_PLATFORM=offscreen \\
            DISKWRITER_OPENER_SECONDS=$keeper_seconds '$diskwriter' --close-when-done 'DISKS\\DISK0.DSK' A:"
    else
        command="env DISKWRITER_OPENER_SECONDS=$keeper_seconds '$diskwriter' --no-window 'DISKS\\DISK0.DSK' A: \\
            >'$writer_log' 2>&1"
    fi
    tmux_as_user new-session -d -x 160 -y 50 -s "$pane" -c "$cd_folder" \
        "trap : INT; $command; echo \$? >'$writer_status.new' && mv '$writer_status.new' '$writer_status'" || return 1
    # (The pane's shell outlives a Ctrl-C, which is the writer's and the
    # agent's; they get the default handling back.)
    if [ -z "$tmux_server_pid" ]; then
        tmux_server_pid=$(tmux_as_user display-message -p -t "$pane" '#{pid}')
        remember_pid "$tmux_server_pid"
    fi
}

pane_text() {
    tmux_as_user capture-pane -p -J -S - -t "$pane"
}

# Whether the agent asks for the password now, and the writer says that it
# waits for authorisation (what the user sees before answering); also true
# once the writer has ended, since it asks no more then.
asks_for_password() {
    writer_ended && return 0
    grep -q 'Waiting for authorisation to use drive A:' "$writer_log" && agent_asks
}

# Whether the agent asks for the password now, whatever the writer says yet.
agent_asks() {
    writer_ended && return 0
    pane_text | grep -q '==== AUTHENTICATING FOR' && pane_text | grep -v '^$' | tail -n 1 | grep -q 'Password:'
}

# The writer's exit status, which the pane's shell writes once it ended
# (tmux may lose it when the agent's end closed the terminal first).
writer_ended() {
    [ -s "$writer_status" ]
}

finish_writer() {
    if wait_for 40 writer_ended; then
        exit_code=$(cat "$writer_status")
    else
        exit_code=timeout
        say "  the writer did not end; what runs in the session:"
        ps -o pid,ppid,stat,wchan:30,args -p "$(tr '\n' , <"$session_cgroup/cgroup.procs" | sed 's/,$//')" >&2
        # Its end (a hang-up) before the next case.
        tmux_as_user kill-session -t "$pane"
    fi
    output=$(cat "$writer_log")
    say "  exit $exit_code: $output"
    say "  the agent said:"
    pane_text | grep -v '^$' | sed 's/^/    /' >&2
}

reset_floppy() {
    dd if="$before" of="$services_loop" bs=18432 conv=fsync status=none
}

floppy_holds() {
    cmp -s "$1" "$services_floppy_file"
}

# Whether the disk file FILE holds IMAGE.
floppy_holds_on() {
    cmp -s "$2" "$1"
}

output_has() {
    grep -qF -- "$1" <<<"$output"
}

exit_is() {
    [ "$exit_code" = "$1" ]
}

# The run was not allowed and says why. Its own text agent (in a terminal)
# tells it how the question ended, `$1`; where another's agent asked, the
# writer cannot tell, and claims nothing.
check_not_allowed() {
    check "the writer was not allowed (exit 13)" exit_is 13
    if [ "$front_end" = terminal ]; then
        check "the message says that $1" output_has "$1"
    else
        check "the message says that no password was accepted" output_has "no password that the system accepts"
    fi
}

asked() {
    [ "$agent_asked" = yes ] && pane_text | grep -q "Authenticating as: $admin_user"
}

agent_says() {
    pane_text | grep -qF -- "$1"
}

# How long a writer that polkit authorised stays as the drive's keeper:
# none, but where a case says otherwise, so that each case is asked anew.
keeper_seconds=0

# Whether a writer stays as the drive's keeper: its socket is in the
# user's lock folder (the runtime folder, or the one in /tmp).
keeper_listens() {
    compgen -G "$user_home/orvwin-diskwriter-keeper-*" ||
        compgen -G "/tmp/orvwin-diskwriter-$(id -u "$services_user")/orvwin-diskwriter-keeper-*"
}

# A client of the keeper's socket that is no writer: it asks for the drive
# and reads all that comes back; it fails where a descriptor came with it.
no_writer="$services_work/programs/no_writer.py"
cat >"$no_writer" <<'EOF'
import socket, sys
peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
peer.settimeout(20)
peer.connect(sys.argv[1])
peer.sendall(b"\x00\x00\x00\x0cOPEN rw /dev")
while True:
    data, ancillary, flags, address = peer.recvmsg(65536, socket.CMSG_SPACE(64 * 4))
    if ancillary:
        sys.exit("a descriptor came: %r" % (ancillary,))
    if not data:
        sys.exit(0)
EOF
chmod 644 "$no_writer"

# Whether a line of the pane holds both the agent's prompt and a notice of
# the writer's.
prompt_shared() {
    pane_text | grep 'Password:' | grep -q 'diskwriter:'
}

# Whether udisks2 knows the loop device as backed by FILE now.
udisks_backs_with() {
    udisksctl info -b "$services_loop" 2>/dev/null | grep -q "BackingFile: *$1\$"
}

# One case: the writer starts (FRONT_END), the agent asks, TEXT (if any)
# and then KEY are typed into it, and the writer ends.
# With "at-once" as the fourth argument, the key is typed as soon as the
# agent asks, before the writer says that it waits: a refusal that comes
# quickly is told by polkit's answer, not by the time it took.
answer_case() {
    local front_end=$1 text=$2 key=$3 when=${4:-}
    local asking=asks_for_password
    [ "$when" = at-once ] && asking=agent_asks
    reset_floppy
    agent_asked=no
    exit_code=none
    start_writer "$front_end" || return 1
    if ! wait_for 30 $asking || writer_ended; then
        say "  the agent did not ask for a password"
    else
        agent_asked=yes
        [ -n "$text" ] && tmux_as_user send-keys -t "$pane" -l "$text"
        tmux_as_user send-keys -t "$pane" "$key"
    fi
    finish_writer
}

for front_end in window terminal; do
    say "--- in a $front_end: the right password, typed as soon as it is asked for"
    # In the terminal the writer's run starts its own agent. The window's
    # agent here is with_agent.py's, registered for the process started,
    # which is not the run's once the writer splits to stay as the
    # drive's keeper: the window's cases never stay (as with a desktop's
    # agent, which answers for the whole session, they would).
    # (The later writers need it too: 0 asks no keeper.)
    [ "$front_end" = terminal ] && keeper_seconds=60
    answer_case $front_end "$admin_password" Enter at-once
    check "the agent asked for the administrator's password" asked
    check "polkit took the password" agent_says "==== AUTHENTICATION COMPLETE ===="
    check "the writer wrote and verified (exit 0)" exit_is 0
    check "the floppy holds the image" floppy_holds "$image"
    check "no notice of the writer shares the agent's prompt line" eval '! prompt_shared'

    if [ "$front_end" = terminal ]; then
        check "the writer stays as the drive's keeper" keeper_listens
        # A process of the user that is no writer, asking the keeper for
        # the drive as one asked the drive's opener of old: it gets no
        # descriptor, and nothing is written.
        say "--- in a $front_end: a process that is no writer asks the keeper"
        check "it gets nothing it could write with" in_session python3 "$no_writer" "$(keeper_listens | head -n 1)"
        check "the floppy still holds the image" floppy_holds "$image"
        check "the keeper still listens" keeper_listens
        # polkit keeps the answer only for the process that asked: the next
        # writers hand their diskettes to the one that stays, which writes
        # them, and nobody is asked, however fast the password came.
        for next in second third; do
            say "--- in a $front_end: the $next diskette, within the keeper's time"
            reset_floppy
            start_writer "$front_end" && finish_writer
            check "the $next writer wrote and verified (exit 0)" exit_is 0
            check "the agent did not ask" eval '! agent_says "==== AUTHENTICATING FOR"'
            check "the floppy holds the image" floppy_holds "$image"
        done

        # Another 1.44 MB disk on the same device number: the keeper's
        # answer was given for the other, and the writer asks again.
        say "--- in a $front_end: another disk on the drive's device number"
        other_disk="$services_work/other-disk.img"
        head -c 1474560 /dev/urandom >"$other_disk"
        losetup -d "$services_loop" && wait_for 20 eval '! losetup "$services_loop" >/dev/null 2>&1' &&
            losetup "$services_loop" "$other_disk" && udevadm trigger --action=change --settle "$services_loop"
        check "udisks2 knows the other disk" wait_for 30 udisks_backs_with "$other_disk"
        answer_case $front_end "" C-d at-once
        check "the agent asked again" asked
        check "the writer was not allowed (exit 13)" exit_is 13
        # (What the case put on it before the writer started.)
        check "the other disk is untouched" floppy_holds_on "$other_disk" "$before"
        check "the keeper has ended, and its socket with it" wait_for 20 eval '! keeper_listens'
        losetup -d "$services_loop" && wait_for 20 eval '! losetup "$services_loop" >/dev/null 2>&1' &&
            losetup "$services_loop" "$services_floppy_file" && udevadm trigger --action=change --settle "$services_loop"
        check "udisks2 knows the floppy again" wait_for 30 udisks_backs_with "$services_floppy_file"
    fi
    keeper_seconds=0

    say "--- in a $front_end: a wrong password"
    answer_case $front_end "not-$admin_password" Enter
    check "the agent asked for the administrator's password" asked
    check "polkit refused the password" agent_says "==== AUTHENTICATION FAILED ===="
    # Its own agent is still there: a password was given.
    check_not_allowed "the password was not accepted"
    check "the message asks for a new try" output_has "Start the writer again"
    check "the floppy is untouched" floppy_holds "$before"

    # The text agent ends on Ctrl-D (and on Ctrl-C) without answering
    # polkit, which then refuses as for a wrong password. The writer's own
    # agent tells it that no password was given; for another's it cannot
    # tell, and claims neither. It never blames the policy, even when the
    # question is ended at once.
    say "--- in a $front_end: the password question ended at once without an answer (Ctrl-D)"
    answer_case $front_end "" C-d at-once
    check "the agent asked for the administrator's password" asked
    check_not_allowed "no password was given"
    check "the message does not say a password was wrong" eval '! output_has "the password was not accepted"'
    check "no notice of the writer shares the agent's prompt line" eval '! prompt_shared'
    check "the message asks for a new try" output_has "Start the writer again"
    check "the message does not blame the policy" eval '! output_has "even with a password"'
    check "the floppy is untouched" floppy_holds "$before"

    say "--- in a $front_end: Ctrl-C while the agent asks"
    answer_case $front_end "" C-c
    check "the agent asked for the administrator's password" asked
    if [ "$front_end" = window ]; then
        # The agent's terminal alone hears it: the agent ends.
        check "the writer was not allowed (exit 13)" exit_is 13
        check "the message asks for a new try" output_has "Start the writer again"
    else
        # In the terminal, Ctrl-C is also the writer's Cancel, which acts
        # at once while polkit asks.
        check "the writer was cancelled (exit 12)" exit_is 12
        check "the message says that nothing was written" output_has "was cancelled. Nothing was written."
    fi
    check "the floppy is untouched" floppy_holds "$before"
done

if [ "$failures" -ne 0 ]; then
    say "polkitd said:"
    tail -n 40 "$services_work/polkitd.log" >&2
    say "$failures checks failed"
    exit 1
fi
say "all checks passed"
exit 0
