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
# pyatspi comes from Debian's packages, which only the system's interpreter sees.
PYTHON=/usr/bin/python3

if ! set_app_command "$@"; then
    echo "usage: $0 PATH/TO/bmi | COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
skip() {
    echo "SKIP: $1 (packages dbus, at-spi2-core, python3-pyatspi, python3-gi, gir1.2-atspi-2.0," \
        "$XSESSION_PACKAGES)"
    exit 77
}
if tool=$(missing_tool dbus-daemon dbus-send "${XSESSION_TOOLS[@]}"); then
    skip "$tool is missing"
fi
LAUNCHER=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [[ -x $candidate ]]; then
        LAUNCHER=$candidate
        break
    fi
done
[[ -n $LAUNCHER ]] || skip "at-spi-bus-launcher is missing"
if [[ ! -x $PYTHON ]] || ! "$PYTHON" -c 'import pyatspi' 2>/dev/null; then
    skip "$PYTHON cannot import pyatspi"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-a11y.XXXXXX")
BUS_PID=
LAUNCHER_PID=
CHECK_PID=

# Qt must take the X screen, whatever the caller's environment (scripts/test: offscreen) asks.
use_x_screen
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Qt's bridge to AT-SPI otherwise waits for a desktop setting that says a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---------------------------------------------------------------------------------------------
# Processes

# The registry is started on the accessibility bus for the first client, but not as a child of
# anything here; the bus knows its process.
stop_registry() {
    [[ -n $LAUNCHER_PID ]] || return 0
    local address pid
    address=$(timeout 10 dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null) || return 0
    pid=$(timeout 10 dbus-send --bus="${address//[[:space:]]/}" --print-reply=literal \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
        2>/dev/null) || return 0
    pid=${pid##* }
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    poll 5 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
    # Neither a failing step nor a second interrupt may keep the others from running.
    set +e
    trap '' INT TERM
    stop_tree "$CHECK_PID"
    stop_app
    stop_registry
    stop_tree "$LAUNCHER_PID"
    stop_tree "$BUS_PID"
    stop_xvfb
    remove_work "${A11Y_KEEP:-0}"
}
on_exit cleanup

bus_ready() { line_written "$1" && alive "$BUS_PID"; }

show_log() {
    if [[ -s $1 ]]; then
        sed 's/^/    /' "$1"
    fi
}

# A session bus of our own, so that nothing of the caller's desktop answers.
start_session_bus() {
    local addrfile="$WORK/bus.address"
    : >"$addrfile"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/session-bus" \
        --print-address=3 3>"$addrfile" >"$WORK/session-bus.log" 2>&1 &
    BUS_PID=$!
    if ! poll 30 bus_ready "$addrfile"; then
        echo "the session bus did not start:"
        show_log "$WORK/session-bus.log"
        return 1
    fi
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$addrfile")
    export DBUS_SESSION_BUS_ADDRESS
}

a11y_bus_owned() {
    timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus \
        2>/dev/null | grep -q 'boolean true'
}

# Started before the program, which asks the session bus where the accessibility bus is.
start_a11y_bus() {
    "$LAUNCHER" --launch-immediately >"$WORK/at-spi-bus-launcher.log" 2>&1 &
    LAUNCHER_PID=$!
    if ! poll 30 a11y_bus_owned; then
        echo "the AT-SPI bus launcher did not come up:"
        show_log "$WORK/at-spi-bus-launcher.log"
        return 1
    fi
}

# ---------------------------------------------------------------------------------------------
# Cases

# In the background, so that an interrupt is handled at once and not after the checks.
run_checks() {
    timeout 120 "$PYTHON" "$HERE/a11y_check.py" "$@" &
    CHECK_PID=$!
    local status=0
    wait "$CHECK_PID" || status=$?
    CHECK_PID=
    return "$status"
}

# Runs the program with bmi.ini choosing LANGUAGE and checks it over AT-SPI; the checks end
# with the quit button.
check_language() {
    local language=$1 dir="$WORK/$1"
    mkdir -p "$dir"
    write_plain_ini "$dir" "$language"
    open_main "$dir" || return
    if ! run_checks "$language" "$MAIN"; then
        fail "the screen reader's view of the window"
        return
    fi
    expect_exit "the quit button" 0 20
}
DEU() { check_language DEU; }
ENG() { check_language ENG; }

# The X server and the buses serve both cases.
stop_case() { stop_app; }

{ start_xvfb 1280x1024 && start_session_bus && start_a11y_bus; } ||
    abort_run "the X server or a bus did not come up"

run_case DEU
run_case ENG

summary
