# Waiting, reporting and clean-up shared by the scripts that check the program from outside.
# The caller sets WORK, its private folder. Safe under set -e.
# shellcheck shell=bash

# Polls until "$@" succeeds, giving up after TIMEOUT seconds instead of trusting fixed sleeps.
poll() {
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
}

# How long what a script starts (X server, buses, window manager, sound, speech, compositor, the
# program's main window) may take to come up. On two cores shared with builds and other tests,
# Xvfb, speech-dispatcher and the sanitizer build's main window have taken more than 30 s.
# shellcheck disable=SC2034 # read by the scripts that source this
START_LIMIT=120

# Prints the first of the commands TOOL... that is not installed; fails when all are there.
missing_tool() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool"
            return 0
        fi
    done
    return 1
}

# Succeeds when "$@" fails: a check that something is not so.
not() { ! "$@"; }

# Each case counts its failed checks; the run counts passed and failed cases.
PASSED=0
FAILED=0
CASE_FAILS=0

# Reports WHAT as met when "$@" succeeds; fails as the command does.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "  ok: $what"
    else
        echo "  NOT OK: $what"
        CASE_FAILS=$((CASE_FAILS + 1))
        return 1
    fi
}

fail() {
    echo "  NOT OK: $1"
    CASE_FAILS=$((CASE_FAILS + 1))
}

note() { echo "  note: $1"; }

begin_case() {
    echo "--- $1"
    CASE_FAILS=0
}

# Counts case NAME and, when it failed, shows what the program printed in its folders.
end_case() {
    local name=$1 dir
    if [[ $CASE_FAILS -eq 0 ]]; then
        echo "PASS: $name"
        PASSED=$((PASSED + 1))
    else
        echo "FAIL: $name"
        FAILED=$((FAILED + 1))
        for dir in "$WORK"/"$name"*/; do
            if [[ -s $dir/app.log ]]; then
                sed 's/^/    app: /' "$dir/app.log"
            fi
        done
    fi
}

# Ends what a case started; a script whose cases start processes defines its own.
stop_case() { :; }

# Runs case NAME (a function) with its report.
run_case() {
    begin_case "$1"
    "$1" || true
    stop_case
    end_case "$1"
}

# The last line of a run, and its exit status.
summary() {
    echo "$PASSED passed, $FAILED failed"
    [[ $FAILED -eq 0 ]]
}

# Ends the run before its cases when what they all need did not come up; the exit handler then
# keeps the work folder with its logs.
abort_run() {
    FAILED=1
    echo "$PASSED passed, $FAILED failed: $1"
    exit 1
}

# Removes the work folder after a clean run; keeps it, and says where, after a failure or when
# KEEP (the caller's *_KEEP setting) is 1.
remove_work() {
    if [[ $FAILED -eq 0 && ${1:-0} != 1 ]]; then
        rm -rf -- "$WORK"
    else
        echo "work folder kept: $WORK"
    fi
}

# Runs CLEANUP however the script ends, also on Ctrl-C and kill.
on_exit() {
    # shellcheck disable=SC2064 # the handler's name is meant to be fixed now
    trap "$1" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
