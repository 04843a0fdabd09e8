#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need,
# and only those that are missing. Runs as root, or through sudo.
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

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another installation may be running on the same machine: wait for its
# lock rather than failing.
lock_wait="-o DPkg::Lock::Timeout=600"
# shellcheck disable=SC2086
$sudo apt-get $lock_wait update -qq
# shellcheck disable=SC2086
$sudo apt-get $lock_wait install -y -qq --no-install-recommends $missing
