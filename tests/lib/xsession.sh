# Shared by the tests that run the real program on a virtual X screen. Source it after setting
# WORK (a private folder) and BMI (the program); it keeps XVFB_PID, APP_PID and DISPLAY.
# Safe under set -e.
# shellcheck shell=bash

XVFB_PID=
APP_PID=
APP_RC=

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

xdo() { timeout 10 xdotool "$@"; }

# A child that has ended stays a zombie until waited for, so kill -0 would still succeed.
alive() {
    local pid=$1 stat
    [[ -n $pid ]] || return 1
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}
ended() { ! alive "$1"; }
app_alive() { alive "$APP_PID"; }
app_ended() { ! app_alive; }

display_ready() { [[ -s $1 ]] && [[ $(tail -c 1 "$1") == "" ]] && alive "$XVFB_PID"; }

# Starts a fresh server for SIZE (e.g. 1280x1024); -displayfd picks a free display number, so
# parallel runs do not collide.
start_xvfb() {
    local size=$1
    local fdfile="$WORK/display.$size"
    : >"$fdfile"
    # -noreset: otherwise the server resets when the probe below disconnects, and the program
    # can hit that moment and find no display.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -br -noreset -nolisten tcp \
        3>"$fdfile" >"$WORK/xvfb.$size.log" 2>&1 &
    XVFB_PID=$!
    if ! poll 30 display_ready "$fdfile"; then
        echo "  Xvfb ${size} did not start:"
        sed 's/^/    /' "$WORK/xvfb.$size.log"
        stop_xvfb
        return 1
    fi
    DISPLAY=":$(head -n 1 "$fdfile")"
    export DISPLAY
    if ! poll 10 xdo getdisplaygeometry >/dev/null 2>&1; then
        echo "  Xvfb ${size} does not answer on $DISPLAY"
        stop_xvfb
        return 1
    fi
}

stop_xvfb() {
    [[ -n $XVFB_PID ]] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

# Starts the program in folder DIR (its bmi.ini is read from the working directory).
start_app() {
    local dir=$1
    APP_RC=
    (cd "$dir" && exec "$BMI") >"$dir/app.log" 2>&1 &
    APP_PID=$!
}

stop_app() {
    [[ -n $APP_PID ]] || return 0
    if app_alive; then
        kill "$APP_PID" 2>/dev/null || true
        poll 5 app_ended || kill -KILL "$APP_PID" 2>/dev/null || true
    fi
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

# Prints the first viewable window whose name matches REGEX and is not in the list EXCLUDED.
find_window() {
    local regex=$1 excluded=${2:-} id
    for id in $(xdo search --onlyvisible --name "$regex" 2>/dev/null); do
        [[ " $excluded " == *" $id "* ]] && continue
        echo "$id"
        return 0
    done
    return 1
}

# Waits for such a window, giving up early when the program has ended.
wait_window() {
    local regex=$1 timeout=$2 excluded=${3:-}
    local deadline=$((SECONDS + timeout))
    while :; do
        find_window "$regex" "$excluded" && return 0
        app_alive || return 1
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
}

# Qt must take the X screen at 96 dpi, whatever the caller's environment (scripts/test:
# offscreen) asks for. The C locale's decimal mark is a point; the weight box always takes a
# comma.
use_x_screen() {
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
        QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_STYLE_OVERRIDE \
        QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    if locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then
        export LC_ALL=C.UTF-8
    else
        export LC_ALL=C
    fi
}

# Reporting: each case counts its failed checks; the run counts passed and failed cases.
PASSED=0
FAILED=0
CASE_FAILS=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "  ok: $what"
    else
        echo "  NOT OK: $what"
        CASE_FAILS=$((CASE_FAILS + 1))
    fi
}

fail() {
    echo "  NOT OK: $1"
    CASE_FAILS=$((CASE_FAILS + 1))
}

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
