#!/usr/bin/env bash
# Meets the real program as a screen reader does: on a virtual X screen, with its own D-Bus
# session and AT-SPI accessibility bus. a11y_check.py finds the boxes and buttons by role and
# name, fills them, presses calculate and checks the names and events that carry the result.
#
# Usage: run_a11y_test.sh PATH/TO/bmi, or with a COMMAND [ARGUMENTS...] that starts the program.
# Needs dbus-daemon and dbus-send (dbus), at-spi-bus-launcher (at-spi2-core), Debian's
# /usr/bin/python3 with pyatspi (python3-pyatspi, python3-gi, gir1.2-atspi-2.0) and what the
# virtual X screen needs (see tests/lib/xsession.sh); without them it exits 77, which ctest
# counts as skipped.
# A11Y_KEEP=1 keeps the work folder (logs); it is also kept when a case fails.

set -euo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"

if ! set_app_command "$@"; then
    echo "usage: $0 PATH/TO/bmi | COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
# shellcheck source=../lib/atspi.sh
source "$HERE/../lib/atspi.sh"
skip() {
    echo "SKIP: $1 (packages $ATSPI_PACKAGES, python3-pyatspi, python3-gi, gir1.2-atspi-2.0," \
        "$XSESSION_PACKAGES)"
    exit 77
}
if tool=$(atspi_tools_missing) || tool=$(a11y_checker_missing) ||
    tool=$(missing_tool "${XSESSION_TOOLS[@]}"); then
    skip "$tool is missing"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-a11y.XXXXXX")

# Qt must take the X screen, whatever the caller's environment (scripts/test: offscreen) asks.
use_x_screen
# Qt's bridge to AT-SPI otherwise waits for a desktop setting that says a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

cleanup() {
    # Neither a failing step nor a second interrupt may keep the others from running.
    set +e
    trap '' INT TERM
    stop_a11y_checks
    stop_app
    stop_buses
    stop_xvfb
    remove_work "${A11Y_KEEP:-0}"
}
on_exit cleanup

# ---------------------------------------------------------------------------------------------
# Cases

# Runs the program with bmi.ini choosing LANGUAGE and checks it over AT-SPI; the checks end
# with the quit button.
check_language() {
    local language=$1 dir="$WORK/$1"
    mkdir -p "$dir"
    write_plain_ini "$dir" "$language"
    open_main "$dir" || return
    if ! run_a11y_checks "$language" "$MAIN"; then
        fail "the screen reader's view of the window"
        return
    fi
    expect_exit "the quit button" 0 20
}
DEU() { check_language DEU; }
ENG() { check_language ENG; }

# The X server and the buses serve both cases.
stop_case() { stop_app; }

{ start_xvfb 1280x1024 && start_buses; } ||
    abort_run "the X server or a bus did not come up"

run_case DEU
run_case ENG

summary
