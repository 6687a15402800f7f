#!/usr/bin/env bash
# What scripts/setup installs for ./scripts/run, and how it behaves: the run set, as apt would
# install it on a clean Debian machine, brings none of the tests' tools; scripts/run asks for
# the run set alone; with everything installed nothing is installed and no password asked for;
# a package that cannot be installed is named and stops the setup. apt and sudo are stood in
# for where they would change the machine; nothing is installed.
#
# Usage: run_setup_check.sh
# SETUP_KEEP=1 keeps the work folder; it is also kept when a case fails.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
ROOT=$(cd -- "$HERE/../.." && pwd)
SETUP=$ROOT/scripts/setup
# shellcheck source=../lib/report.sh
source "$HERE/../lib/report.sh"

if tool=$(missing_tool apt-get apt-cache dpkg-query); then
    echo "SKIP: $tool is missing: the setup is for Debian"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-setup.XXXXXX")
cleanup() { remove_work "${SETUP_KEEP:-0}"; }
on_exit cleanup


# Stand-ins for sudo and apt-get that write each call into $WORK/calls: apt-get updates as if
# it had, and fails to install as apt does with a package it cannot get. apt-cache and
# dpkg-query are the machine's own, which only read.
STUBS=$WORK/stubs
mkdir -p "$STUBS"
cat >"$STUBS/sudo" <<STUB
#!/bin/sh
echo "sudo \$*" >>"$WORK/calls"
exec "\$@"
STUB
cat >"$STUBS/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$WORK/calls"
case " \$* " in
*" install "*) echo "E: the stand-in installs nothing" >&2; exit 100 ;;
esac
STUB
chmod +x "$STUBS/sudo" "$STUBS/apt-get"

# Runs scripts/setup with the stand-ins, without a terminal to type a password into; its
# output in $1/out and $1/err, its status in $1/rc.
stubbed_setup() {
    local dir=$1
    shift
    mkdir -p "$dir"
    : >"$WORK/calls"
    PATH="$STUBS:$PATH" "$SETUP" "$@" </dev/null >"$dir/out" 2>"$dir/err"
    echo $? >"$dir/rc"
}

# Whether package $1 is installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Whether apt knows a version of package $1 it could install.
available() {
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [[ -n $candidate && $candidate != "(none)" ]]
}

# Python comes with Qt's development packages (GLib's build tools, which they need, are Python
# scripts); the tests name it for their own scripts.
ALSO_IN_RUN_SET=(python3)

case1_sets() {
    local list
    list=$("$SETUP" --list windows) || { fail "scripts/setup --list windows failed"; return; }
    check "no package is named twice: $(sort <<<"$list" | uniq -d | tr '\n' ' ')" \
        test -z "$(sort <<<"$list" | uniq -d)"
    "$SETUP" --list run >"$WORK/run-set" || { fail "scripts/setup --list run failed"; return; }
    "$SETUP" --list test | grep -vxF -f "$WORK/run-set" >"$WORK/test-set"
    echo "    run set: $(tr '\n' ' ' <"$WORK/run-set")"
    local needed
    for needed in cmake g++ qt6-base-dev libpulse-dev qt6-translations-l10n qt6-wayland \
        fonts-liberation; do
        check "the run set holds $needed" grep -qxF "$needed" "$WORK/run-set"
    done
    check "the test set holds the rest ($(wc -l <"$WORK/test-set") packages)" \
        test -s "$WORK/test-set"
    check "scripts/setup with extra packages adds them to the set named" \
        test "$("$SETUP" --list run valgrind | tail -n 1)" = valgrind
}

# What apt would install for the run set on a machine with no package at all: an empty
# package status stands in for the clean machine. None of the tests' packages may be among it.
case2_run_set_on_a_clean_machine() {
    if ! available cmake; then
        note "not checked: apt's package lists are missing (apt-get update)"
        return
    fi
    : >"$WORK/empty-status"
    # shellcheck disable=SC2046 # one package a word
    if ! apt-get -s -o Dir::State::status="$WORK/empty-status" install --no-install-recommends \
        $(cat "$WORK/run-set") >"$WORK/simulated" 2>&1; then
        fail "apt cannot install the run set"
        sed 's/^/    apt: /' "$WORK/simulated"
        return
    fi
    sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$WORK/simulated" | sort >"$WORK/run-closure"
    check "apt would install the run set ($(wc -l <"$WORK/run-closure") packages)" \
        test -s "$WORK/run-closure"
    local tools
    tools=$(grep -vxF -f <(printf '%s\n' "${ALSO_IN_RUN_SET[@]}") "$WORK/test-set" |
        grep -xF -f - "$WORK/run-closure" | tr '\n' ' ')
    check "none of it is a test tool${tools:+: $tools}" test -z "$tools"
    local expected
    for expected in "${ALSO_IN_RUN_SET[@]}"; do
        check "$expected comes with the run set anyway" grep -qxF "$expected" "$WORK/run-closure"
    done
}

# ./scripts/run asks scripts/setup for the run set, then builds and starts the program, whose
# exit status it passes on: a copy of it beside stand-ins for the setup, the build and the
# program, which ends as it does without a desktop.
case3_run_asks_for_the_run_set() {
    local dir=$WORK/case3_run_asks_for_the_run_set copy
    copy=$dir/root
    mkdir -p "$copy/scripts"
    cp "$ROOT/scripts/run" "$copy/scripts/run"
    cat >"$copy/scripts/setup" <<STUB
#!/bin/sh
echo "setup \$*" >>"$dir/calls"
STUB
    cat >"$copy/scripts/build" <<STUB
#!/bin/sh
echo "build \$*" >>"$dir/calls"
mkdir -p "$copy/build"
printf '#!/bin/sh\necho "bmi \$*" >>"$dir/calls"\nexit 1\n' >"$copy/build/bmi"
chmod +x "$copy/build/bmi"
STUB
    chmod +x "$copy/scripts/setup" "$copy/scripts/build"
    "$copy/scripts/run" </dev/null >"$dir/out" 2>&1
    local rc=$?
    check "scripts/run called the setup for the run set, built and started: $(tr '\n' ',' <"$dir/calls")" \
        test "$(cat "$dir/calls")" = "$(printf 'setup run\nbuild build\nbmi ')"
    check "scripts/run ends with the program's status (got $rc)" test "$rc" = 1
}

case4_everything_installed() {
    local dir=$WORK/case4_everything_installed p missing=()
    while read -r p; do
        installed "$p" || missing+=("$p")
    done <"$WORK/run-set"
    if ((${#missing[@]})); then
        fail "the run set is not installed here (${missing[*]}): scripts/setup run installs it"
        return
    fi
    stubbed_setup "$dir" run
    check "scripts/setup run ends with status 0 (got $(cat "$dir/rc"))" test "$(cat "$dir/rc")" = 0
    check "it called neither sudo nor apt-get: $(tr '\n' ';' <"$WORK/calls")" test ! -s "$WORK/calls"
    check "it printed nothing" test ! -s "$dir/out" -a ! -s "$dir/err"
}

case5_package_unknown() {
    local dir=$WORK/case5_package_unknown
    stubbed_setup "$dir" run bmi-no-such-package
    check "scripts/setup ends with status 1 (got $(cat "$dir/rc"))" test "$(cat "$dir/rc")" = 1
    check "it names the package: $(cat "$dir/err")" \
        grep -qx "scripts/setup: cannot install bmi-no-such-package: no such package in the machine's apt sources" \
        "$dir/err"
    check "it installed nothing" not grep -q "apt-get.* install" "$WORK/calls"
}

# A package apt knows but fails to install (a broken dependency, a full disk) stops the setup
# with its name after apt's own message.
case6_install_fails() {
    local dir=$WORK/case6_install_fails package=hello
    if installed "$package" || ! available "$package"; then
        note "not checked: $package is installed here, or apt does not know it"
        return
    fi
    stubbed_setup "$dir" run "$package"
    check "scripts/setup ends with status 1 (got $(cat "$dir/rc"))" test "$(cat "$dir/rc")" = 1
    check "it tried to install the package alone: $(grep install "$WORK/calls")" \
        grep -q "apt-get install -y -qq --no-install-recommends $package\$" "$WORK/calls"
    check "it names the package: $(tail -n 1 "$dir/err")" \
        grep -qx "scripts/setup: cannot install $package: apt-get install failed (above)" "$dir/err"
}

run_case case1_sets
run_case case2_run_set_on_a_clean_machine
run_case case3_run_asks_for_the_run_set
run_case case4_everything_installed
run_case case5_package_unknown
run_case case6_install_fails
summary
