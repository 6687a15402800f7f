# Processes of a run that drives the real program: the program itself, started in a folder of its
# own and waited for, and whatever a driver starts for its desktop. Every driver uses it; it
# keeps APP_CMD, APP_PID and APP_RC. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=report.sh
source "${BASH_SOURCE[0]%/*}/report.sh"

APP_PID=
APP_RC=
APP_CMD=()

# What runs a command as the run's user, with the environment as it is: nothing, unless a script
# runs as another user than the program (tests/lib/sway.sh under root). It execs the command, so
# a process started as "${AS_USER[@]}" COMMAND & has the command's own id.
AS_USER=()
as_user() { "${AS_USER[@]}" "$@"; }

# A child that has ended stays a zombie until waited for, so kill -0 would still succeed.
alive() {
    local pid=$1 stat
    [[ -n $pid ]] || return 1
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}
ended() { ! alive "$1"; }

# Stops process PID, forcibly when it does not end within five seconds, and collects it.
stop_pid() {
    local pid=$1
    [[ -n $pid ]] || return 0
    if alive "$pid"; then
        kill "$pid" 2>/dev/null || true
        poll 5 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# Prints the processes below PID, each child before its own children. The kernel lists each
# thread's children; walking all of /proc instead forks a reader per process, which on a
# loaded machine takes minutes, so the walk is kept for kernels without those lists. Reads
# /proc, as ps may be missing on a bare machine.
descendants() {
    local list child
    local -a children
    if [[ ! -e /proc/$1/task/$1/children ]]; then
        walk_descendants "$1"
        return
    fi
    for list in /proc/"$1"/task/*/children; do
        children=()
        read -ra children <"$list" 2>/dev/null || true
        for child in "${children[@]}"; do
            echo "$child"
            descendants "$child"
        done
    done
}

walk_descendants() {
    local file stat
    local -a fields
    for file in /proc/[0-9]*/stat; do
        stat=$(cat "$file" 2>/dev/null) || continue
        read -ra fields <<<"${stat##*) }"
        if [[ ${fields[1]} == "$1" ]]; then
            file=${file#/proc/}
            echo "${file%/stat}"
            walk_descendants "${file%/stat}"
        fi
    done
}

# Stops PID and everything it started (a launcher's helpers, a bus's services). Children go
# first, so that each parent is still there to collect its own.
stop_tree() {
    local pid=$1
    [[ -n $pid ]] || return 0
    local -a all
    mapfile -t all < <(descendants "$pid")
    local i
    for ((i = ${#all[@]} - 1; i >= 0; i--)); do
        kill "${all[i]}" 2>/dev/null || continue
        poll 5 ended "${all[i]}" || kill -KILL "${all[i]}" 2>/dev/null || true
    done
    stop_pid "$pid"
}

# ---------------------------------------------------------------------------------------------
# The program

# Sets APP_CMD from the script's arguments ARG... and checks for every TOOL; ends the script with
# 2 on wrong arguments and 77 (skipped) when a tool is missing, naming PACKAGES, which bring them;
# with TOOLS_REQUIRED=1 a missing tool fails the script.
# Usage: take_app_and_tools PACKAGES TOOL... -- ARG...
take_app_and_tools() {
    local packages=$1 tool
    local -a tools=()
    shift
    while (($#)) && [[ $1 != -- ]]; do
        tools+=("$1")
        shift
    done
    shift
    if ! set_app_command "$@"; then
        echo "usage: $0 PATH/TO/bmi | COMMAND [ARGUMENTS...]" >&2
        exit 2
    fi
    if tool=$(missing_tool "${tools[@]}"); then
        # A desktop that scripts/setup installs is not skipped.
        if ((${TOOLS_REQUIRED:-0})); then
            echo "FAIL: $tool is missing (packages $packages; scripts/setup installs them)"
            exit 1
        fi
        echo "SKIP: $tool is missing (packages $packages)"
        exit 77
    fi
}

# Sets APP_CMD from a script's arguments: the program, or a command that starts it with its
# arguments. A program given by path is made absolute, as it runs in a folder of its own.
set_app_command() {
    (($#)) || return 1
    local program=$1
    shift
    if [[ $program == */* ]]; then
        program=$(realpath -- "$program") && [[ -f $program && -x $program ]] || return 1
    else
        command -v "$program" >/dev/null || return 1
    fi
    APP_CMD=("$program" "$@")
}

# Starts the program in folder DIR (it reads bmi.ini from its working folder); its output goes
# to DIR/app.log.
start_app() {
    local dir=$1
    APP_RC=
    (cd "$dir" && exec "${APP_CMD[@]}") >"$dir/app.log" 2>&1 &
    APP_PID=$!
}

app_alive() { alive "$APP_PID"; }
app_ended() { ! app_alive; }

# Polls for "$@" as poll does, giving up early when the program has ended: a window it has not
# opened by then never comes.
poll_app() {
    local timeout=$1
    shift
    poll_while "$timeout" app_alive -- "$@"
}

# Polls for "$@" as poll does, giving up early when command CHECK fails (a process that has
# ended). Usage: poll_while TIMEOUT CHECK -- COMMAND...
poll_while() {
    local timeout=$1 check=$2
    shift 3
    FOUND=0
    poll "$timeout" found_or_over "$check" "$@" && ((FOUND))
}
found_or_over() {
    local check=$1
    shift
    if "$@"; then
        FOUND=1
    else
        ! "$check"
    fi
}

# Stops the program and whatever it started.
stop_app() {
    stop_tree "$APP_PID"
    APP_PID=
}

# Waits up to TIMEOUT seconds for the program to end on its own. When it has, APP_RC is its exit
# status and the call succeeds; when it still runs, the call fails.
wait_exit() {
    poll "$1" app_ended || return 1
    APP_RC=0
    wait "$APP_PID" 2>/dev/null || APP_RC=$?
    APP_PID=
}

exited_with() { [[ $APP_RC == "$1" ]]; }
exited_non_zero() { [[ -n $APP_RC && $APP_RC != 0 ]]; }

# Checks that WHAT (e.g. "the quit button") ends the program within TIMEOUT seconds (15) with
# exit status STATUS: a number, or "non-zero".
expect_exit() {
    local what=$1 status=$2 timeout=${3:-15}
    if ! wait_exit "$timeout"; then
        fail "$what did not end the program within $timeout s"
    elif [[ $status == non-zero ]]; then
        check "$what ends the program with a non-zero exit status (was $APP_RC)" exited_non_zero
    else
        check "$what ends the program with exit status $status (was $APP_RC)" exited_with "$status"
    fi
}

# Tells whether a window is missing because the program has already ended.
why_not_there() {
    if app_alive; then
        echo " within the time allowed"
    else
        wait_exit 0
        echo ": the program ended with exit status $APP_RC"
    fi
}

