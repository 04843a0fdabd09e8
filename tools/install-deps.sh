#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need,
# and only those that are missing. Runs as root, or through sudo; where
# neither can install them, says what root has to run.
set -eu

packages="
cmake
ninja-build
g++
clang-format
make
qt6-base-dev
qt6-base-dev-tools
libgl-dev
libxcb1-dev
libbenchmark-dev
fonts-liberation
fonts-dejavu-core
xvfb
xauth
x11-utils
x11-xserver-utils
openbox
xdotool
wmctrl
dbus
at-spi2-core
python3-pyatspi
binutils-mingw-w64-x86-64
g++-mingw-w64-x86-64
wine
wine64
cpp
desktop-file-utils
appstream
dpkg-dev
file
lintian
e2fsprogs
fuse3
libfuse3-dev
pkgconf
mount
fontconfig
dbus-daemon
dbus-system-bus-common
polkitd
udev
udisks2
util-linux
strace
passwd
python3
python3-dbus
python3-gi
weston
qt6-wayland
qt6-base-private-dev
libwayland-dev
python3-fuse
tmux
"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

# Says what is missing and what root has to run, and stops: without root
# and without a sudo that may act for this user nothing can be installed.
# $1 says why this user cannot install them.
cannot_install() {
    script="$(cd "$(dirname "$0")" && pwd -P)/$(basename "$0")"
    echo "These Debian packages are missing:$missing" >&2
    echo "Installing them takes root, and $1. As root, run" >&2
    echo "    $script" >&2
    echo "(it installs just these), then run this make command again." >&2
    exit 1
}

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif ! command -v sudo >/dev/null 2>&1; then
    cannot_install "this user is not root and sudo is not installed"
elif sudo -n true 2>/dev/null; then
    sudo="sudo"
elif [ ! -t 0 ]; then
    cannot_install "sudo would ask for a password, with no terminal to ask on"
elif sudo -v; then
    # sudo asked for the password and will not ask again for a while.
    sudo="sudo"
else
    cannot_install "sudo does not let this user run commands as root"
fi

export DEBIAN_FRONTEND=noninteractive
# Another installation may be running on the same machine: wait for its
# lock rather than failing.
lock_wait="-o DPkg::Lock::Timeout=600"
log=$(mktemp /tmp/orvwin-install-deps.XXXXXXXX.log)
status=$(mktemp /tmp/orvwin-install-deps.XXXXXXXX.status)
trap 'rm -f "$status" "$log"' EXIT

# apt's and dpkg's own lines go to the log, which is shown only when a step
# fails; here each stage is one line with its count.
say() { printf 'install-deps: %s\n' "$*"; }
# fail WHAT STATUS: shows the log and ends with apt-get's status.
fail() {
    say "$1 failed; what apt-get said:" >&2
    cat "$log" >&2
    exit "$2"
}

say "updating the package lists..."
# shellcheck disable=SC2086
$sudo apt-get $lock_wait update -q >"$log" 2>&1 || fail "updating the package lists" $?
# A simulation, which needs no root, counts them with what they need.
# shellcheck disable=SC2086
count=$(apt-get -s install --no-install-recommends $missing 2>>"$log" | grep -c '^Inst ') ||
    fail "planning the installation" 1
say "installing $count Debian packages (those named in this script and what they need; the first" \
    "time about 580, 2.7 GB, a few minutes)"

# apt-get reports how far it is on the file descriptor APT::Status-Fd names
# ("dlstatus:..." while it downloads, "pmstatus:PACKAGE:PERCENT:..." while
# dpkg unpacks and sets up): shown as one line a stage, updated in place on
# a terminal.
progress() {
    stage=""
    last=""
    while IFS=: read -r kind _ percent _; do
        case $kind in
        dlstatus) now="downloading" ;;
        pmstatus) now="unpacking and setting up" ;;
        *) continue ;;
        esac
        percent=${percent%%.*}
        if [ "$now" != "$stage" ]; then
            [ -n "$stage" ] && [ -t 1 ] && printf '\n'
            stage=$now
            [ -t 1 ] || say "$stage $count packages..."
        fi
        if [ -t 1 ] && [ "$percent" != "$last" ]; then
            printf '\rinstall-deps: %s %s packages: %s%%' "$stage" "$count" "$percent"
            last=$percent
        fi
    done
    [ -n "$stage" ] && [ -t 1 ] && printf '\n'
    return 0
}
# shellcheck disable=SC2086
{
    $sudo apt-get $lock_wait -o APT::Status-Fd=3 install -y -q --no-install-recommends $missing \
        3>&1 >>"$log" 2>&1 && echo 0 >"$status" || echo $? >"$status"
} | progress
[ "$(cat "$status")" = 0 ] || fail "installing the packages" "$(cat "$status")"
say "installed $count packages"
