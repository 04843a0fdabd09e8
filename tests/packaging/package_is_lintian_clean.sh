#!/bin/sh
# The package passes lintian's checks, pedantic and experimental ones
# included: no error, no warning and no note (info) that is not overridden
# with its reason in packaging/lintian-overrides. Pedantic tags are shown
# but do not fail. And the package's build gave every compile command
# Debian's hardening flags, which lintian sees only in part.
#
# Usage: package_is_lintian_clean.sh PACKAGE_BUILD_DIR
set -eu

command -v lintian >/dev/null || { echo "lintian is missing: run tools/install-deps.sh"; exit 1; }
package_dir=$1
set -- "$package_dir"/orvwin_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "not one package in $package_dir: $*"
    exit 1
fi

# lintian leaves scratch files in TMPDIR: a folder of this run's own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
TMPDIR=$scratch lintian --display-info --display-experimental --pedantic --fail-on error,warning,info "$1" || status=1

commands=$(grep -c '"command":' "$package_dir/compile_commands.json")
hardened=$(grep '"command":' "$package_dir/compile_commands.json" |
    grep -e '-D_FORTIFY_SOURCE=2' | grep -c -e '-fstack-protector-strong')
if [ "$commands" -eq 0 ] || [ "$hardened" -ne "$commands" ]; then
    echo "only $hardened of $commands compile commands have the hardening flags"
    status=1
fi
[ "$status" -eq 0 ] && echo "lintian: clean; all $commands compile commands hardened"
exit "$status"
