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

echo "Installing missing packages:$missing"
export DEBIAN_FRONTEND=noninteractive
# Another installation may be running on the same machine: wait for its
# lock rather than failing.
lock_wait="-o DPkg::Lock::Timeout=600"
# shellcheck disable=SC2086
$sudo apt-get $lock_wait update -qq
# shellcheck disable=SC2086
$sudo apt-get $lock_wait install -y -qq --no-install-recommends $missing
