#!/bin/sh
# tools/install-deps.sh decides how missing packages get installed: as
# root directly, otherwise through sudo where sudo may act for this user,
# and otherwise not at all, saying which packages are missing and what
# root has to run. Each row runs the script with a PATH of stand-ins only
# (id, dpkg-query, apt-get, sudo), so nothing is ever installed, whoever
# runs the test.
#
# Usage: install_deps_test.sh SOURCE_DIR
set -eu

script=$1/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins. dpkg-query reports installed every package but those in
# MISSING; apt-get records its command line (after "sudo " when sudo ran
# it), counts the MISSING packages in a simulation (-s), reports its
# progress on APT::Status-Fd, and fails, saying so, where its command line
# holds the word APT_FAIL; sudo behaves as SUDO_MODE says: nopasswd
# (runs anything, asks nothing), password (runs what follows -v, which
# asked for the password on the terminal) or refused (a user sudo does not
# let run anything).
mkdir "$work/bin"
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$UID_SEEN"
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done
case " $MISSING " in
*" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
echo "install ok installed"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "${SUDO_RAN:+sudo }apt-get $*" >>"$APT_LOG"
case " $* " in
*" ${APT_FAIL:-no failure} "*) echo "E: the stand-in fails here" >&2; exit 100 ;;
*" -s "*) for p in $MISSING; do echo "Inst $p (1.0 Debian:12/stable [amd64])"; done ;;
*" APT::Status-Fd=3 "*) for p in $MISSING; do echo "pmstatus:$p:50.0000:Installing $p"; done >&3 ;;
esac
echo "dpkg's own line that only a failure shows"
STUB
cat >"$work/sudo" <<'STUB'
#!/bin/sh
case "$1" in
-n) [ "$SUDO_MODE" = nopasswd ] && exit 0
    echo "sudo: a password is required" >&2; exit 1 ;;
-v) [ "$SUDO_MODE" = password ] && exit 0
    echo "Sorry, user may not run sudo." >&2; exit 1 ;;
esac
[ "$SUDO_MODE" = refused ] && { echo "Sorry, user may not run sudo." >&2; exit 1; }
SUDO_RAN=1 exec "$@"
STUB
chmod 755 "$work/bin/id" "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/sudo"
# The few real tools the script uses besides them.
for tool in grep dirname basename mktemp cat rm; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# One run of the script, in the environment of its row (ROW_...) and nothing else.
cat >"$work/run.sh" <<RUN
exec env -i PATH="\$ROW_DIR/path" UID_SEEN="\$ROW_UID" SUDO_MODE="\$ROW_SUDO" MISSING="\$ROW_MISSING" \\
    APT_LOG="\$ROW_DIR/apt.log" APT_FAIL="\$ROW_APT_FAIL" /bin/sh "$script"
RUN

# row NAME UID SUDO TERMINAL MISSING STATUS APT_FAIL EXPECTED_APT EXPECTED_MESSAGE
# SUDO is none, or a mode of the sudo stand-in; TERMINAL is yes or no;
# EXPECTED_APT is the apt-get command lines expected, joined by "|" ("" for
# none); EXPECTED_MESSAGE is a text the output must hold ("" for an empty
# output, "-" for no check).
row() {
    name=$1 uid=$2 sudo=$3 terminal=$4 missing=$5 status=$6 apt_fail=$7 apt=$8 message=$9
    dir="$work/$name"
    mkdir -p "$dir/path"
    for tool in "$work"/bin/*; do ln -s "$tool" "$dir/path/"; done
    [ "$sudo" = none ] || ln -s "$work/sudo" "$dir/path/sudo"
    : >"$dir/apt.log"
    got=0
    if [ "$terminal" = yes ]; then
        # script(1) gives the run a terminal; its status is the run's.
        ROW_DIR=$dir ROW_UID=$uid ROW_SUDO=$sudo ROW_MISSING=$missing ROW_APT_FAIL=$apt_fail \
            script -qec "/bin/sh '$work/run.sh'" /dev/null </dev/null >"$dir/output" 2>&1 || got=$?
    else
        ROW_DIR=$dir ROW_UID=$uid ROW_SUDO=$sudo ROW_MISSING=$missing ROW_APT_FAIL=$apt_fail \
            /bin/sh "$work/run.sh" </dev/null >"$dir/output" 2>&1 || got=$?
    fi
    problem=
    [ "$got" -eq "$status" ] || problem="ended with $got, not $status"
    got_apt=$(tr '\n' '|' <"$dir/apt.log" | sed 's/|$//')
    [ "$got_apt" = "$apt" ] || problem="${problem:+$problem; }apt-get ran as '$got_apt', not '$apt'"
    if [ -z "$message" ]; then
        [ ! -s "$dir/output" ] || problem="${problem:+$problem; }it printed something"
    elif [ "$message" != - ]; then
        tr -d '\r' <"$dir/output" | tr '\n' ' ' | grep -qF -- "$message" ||
            problem="${problem:+$problem; }its output lacks '$message'"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $name: $problem; it printed:"
        sed 's/^/    /' "$dir/output"
        failures=$((failures + 1))
    else
        echo "PASS: $name"
    fi
}

update="apt-get -o DPkg::Lock::Timeout=600 update -q"
plan="apt-get -s install --no-install-recommends xvfb tmux"
install="apt-get -o DPkg::Lock::Timeout=600 -o APT::Status-Fd=3 install -y -q --no-install-recommends xvfb tmux"
as_root="As root, run     $(cd "$1/tools" && pwd -P)/install-deps.sh (it installs just these)"
installed="install-deps: installing 2 Debian packages"
done_line="install-deps: installed 2 packages"

row nothing-missing 1000 none no "" 0 "" "" ""
row root-installs 0 none no "xvfb tmux" 0 "" "$update|$plan|$install" "$installed"
row root-says-how-far 0 none no "xvfb tmux" 0 "" "$update|$plan|$install" \
    "install-deps: unpacking and setting up 2 packages... $done_line"
row root-update-fails 0 none no "xvfb tmux" 100 update "$update" \
    "updating the package lists failed; what apt-get said: E: the stand-in fails here"
row root-install-fails 0 none no "xvfb tmux" 100 "APT::Status-Fd=3" "$update|$plan|$install" \
    "installing the packages failed; what apt-get said: dpkg's own line that only a failure shows"
row user-without-sudo 1000 none no "xvfb tmux" 1 "" "" \
    "These Debian packages are missing: xvfb tmux Installing them takes root, and this user is not root and sudo is not installed. $as_root"
row user-sudo-nopasswd 1000 nopasswd no "xvfb tmux" 0 "" "sudo $update|$plan|sudo $install" "$installed"
row user-sudo-password-no-terminal 1000 password no "xvfb tmux" 1 "" "" \
    "sudo would ask for a password, with no terminal to ask on. $as_root"
row user-sudo-password-terminal 1000 password yes "xvfb tmux" 0 "" "sudo $update|$plan|sudo $install" \
    "install-deps: unpacking and setting up 2 packages: 50%"
row user-sudo-refused-terminal 1000 refused yes "xvfb tmux" 1 "" "" \
    "sudo does not let this user run commands as root. $as_root"

# dpkg's own lines are for failures only.
grep -l "dpkg's own line" "$work/root-installs/output" "$work/user-sudo-nopasswd/output" 2>/dev/null &&
    { echo "FAIL: a run that succeeded showed apt-get's own output"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
