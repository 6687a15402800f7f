# A session bus of the script's own and the AT-SPI accessibility bus on it, as a desktop gives a
# screen reader and the programs it reads, and a11y_check.py, which meets the program over them.
# Source it after xsession.sh; it keeps BUS_PID, LAUNCHER_PID, CHECK_PID and
# DBUS_SESSION_BUS_ADDRESS. The buses and their clients run as the run's user (AS_USER): a
# session bus lets no other user in.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

BUS_PID=
LAUNCHER_PID=
CHECK_PID=
ATSPI_PACKAGES='dbus, at-spi2-core'
# pyatspi comes from Debian's packages, which only the system's interpreter sees.
A11Y_PYTHON=/usr/bin/python3
A11Y_CHECK="${BASH_SOURCE[0]%/*}/../a11y/a11y_check.py"

for LAUNCHER in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher ''; do
    [[ -x $LAUNCHER ]] && break
done

# Prints what is missing of the buses' tools; fails when all are there.
atspi_tools_missing() {
    missing_tool dbus-daemon dbus-send && return 0
    [[ -z $LAUNCHER ]] && echo at-spi-bus-launcher
}

# Prints what a11y_check.py lacks; fails when it has everything.
a11y_checker_missing() {
    [[ -x $A11Y_PYTHON ]] && "$A11Y_PYTHON" -c 'import pyatspi' 2>/dev/null && return 1
    echo "$A11Y_PYTHON with pyatspi"
}

# Runs a11y_check.py with ARGUMENTS. In the background, so that an interrupt is handled at once
# and not after the checks; on its standard input, which the run's user can read wherever the
# source tree lies.
run_a11y_checks() {
    "${AS_USER[@]}" timeout 120 "$A11Y_PYTHON" - "$@" <"$A11Y_CHECK" &
    CHECK_PID=$!
    local status=0
    wait "$CHECK_PID" || status=$?
    CHECK_PID=
    return "$status"
}

stop_a11y_checks() {
    stop_tree "$CHECK_PID"
    CHECK_PID=
}

show_log() {
    if [[ -s $1 ]]; then
        sed 's/^/    /' "$1"
    fi
}

bus_ready() { line_written "$1" && alive "$2"; }

# Starts a bus of our own with the session bus's rules, its socket and log named NAME in WORK;
# STARTED_BUS_PID and STARTED_BUS_ADDRESS are it.
start_private_bus() {
    local name=$1 addrfile="$WORK/$1.address"
    : >"$addrfile"
    "${AS_USER[@]}" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$WORK/$name" --print-address=3 3>"$addrfile" \
        >"$WORK/$name.log" 2>&1 &
    STARTED_BUS_PID=$!
    if ! poll "$START_LIMIT" bus_ready "$addrfile" "$STARTED_BUS_PID"; then
        echo "the bus $name did not start:"
        show_log "$WORK/$name.log"
        return 1
    fi
    STARTED_BUS_ADDRESS=$(head -n 1 "$addrfile")
}

# A session bus of our own, so that nothing of the caller's desktop answers.
start_session_bus() {
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    start_private_bus session-bus || return 1
    BUS_PID=$STARTED_BUS_PID
    DBUS_SESSION_BUS_ADDRESS=$STARTED_BUS_ADDRESS
    export DBUS_SESSION_BUS_ADDRESS
}

a11y_bus_owned() {
    as_user timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus \
        2>/dev/null | grep -q 'boolean true'
}

# Started before the program, which asks the session bus where the accessibility bus is.
start_a11y_bus() {
    "${AS_USER[@]}" "$LAUNCHER" --launch-immediately >"$WORK/at-spi-bus-launcher.log" 2>&1 &
    LAUNCHER_PID=$!
    if ! poll "$START_LIMIT" a11y_bus_owned; then
        echo "the AT-SPI bus launcher did not come up:"
        show_log "$WORK/at-spi-bus-launcher.log"
        return 1
    fi
}

# Both buses, for everything the script starts after.
start_buses() { start_session_bus && start_a11y_bus; }

# The registry is started on the accessibility bus for the first client, but not as a child of
# anything here; the bus knows its process.
stop_registry() {
    [[ -n $LAUNCHER_PID ]] || return 0
    local address pid
    address=$(as_user timeout 10 dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null) || return 0
    pid=$(as_user timeout 10 dbus-send --bus="${address//[[:space:]]/}" --print-reply=literal \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
        2>/dev/null) || return 0
    pid=${pid##* }
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    poll 5 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
}

# Ends the buses, the registry first while the bus can still name it; what starts after looks
# for no session bus.
stop_buses() {
    stop_registry
    stop_tree "$LAUNCHER_PID"
    stop_tree "$BUS_PID"
    LAUNCHER_PID=
    BUS_PID=
    unset DBUS_SESSION_BUS_ADDRESS
}
