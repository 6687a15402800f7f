# A virtual X screen and the program on it, for the scripts that drive the real program. Source
# it after setting WORK (a private folder) and APP_CMD (set_app_command); it keeps XVFB_PID,
# APP_PID, APP_RC and DISPLAY. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=report.sh
source "${BASH_SOURCE[0]%/*}/report.sh"

XVFB_PID=
APP_PID=
APP_RC=
APP_CMD=()

# What the helpers below call, and the Debian packages that bring it.
XSESSION_TOOLS=(Xvfb xdotool xwininfo xprop import convert)
XSESSION_PACKAGES='xvfb, xdotool, x11-utils, imagemagick'

# ---------------------------------------------------------------------------------------------
# Processes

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
# The X server. Every X call has a time limit: one on a window that had just closed once hung
# the server, and with it the whole run.

X_TIMEOUT=10
xdo() { timeout "$X_TIMEOUT" xdotool "$@"; }
xwin() { timeout "$X_TIMEOUT" xwininfo "$@"; }
xprops() { timeout "$X_TIMEOUT" xprop "$@"; }
ximport() { timeout "$X_TIMEOUT" import "$@"; }

# FILE holds a whole line: what a server prints once it is ready.
line_written() { [[ -s $1 ]] && [[ $(tail -c 1 "$1") == "" ]]; }
display_ready() { line_written "$1" && alive "$XVFB_PID"; }

# Starts a fresh server with a screen of SIZE (e.g. 1280x1024) and Xvfb's OPTIONS on top of the
# defaults; -displayfd picks a free display number, so parallel runs do not collide.
start_xvfb() {
    local size=$1
    shift
    local fdfile="$WORK/display.$size"
    : >"$fdfile"
    # -noreset: otherwise the server resets when the probe below disconnects, and the program
    # can hit that moment and find no display. -br: an undrawn window shows as black.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -br -noreset -nolisten tcp "$@" \
        3>"$fdfile" >"$WORK/xvfb.$size.log" 2>&1 &
    XVFB_PID=$!
    if ! poll "$START_LIMIT" display_ready "$fdfile"; then
        echo "  Xvfb ${size} did not start:"
        sed 's/^/    /' "$WORK/xvfb.$size.log"
        stop_xvfb
        return 1
    fi
    DISPLAY=":$(head -n 1 "$fdfile")"
    export DISPLAY
    if ! poll "$START_LIMIT" xdo getdisplaygeometry >/dev/null 2>&1; then
        echo "  Xvfb ${size} does not answer on $DISPLAY"
        stop_xvfb
        return 1
    fi
}

stop_xvfb() {
    stop_pid "$XVFB_PID"
    XVFB_PID=
}

# openbox on the X server, which frames and activates windows as a desktop does. It keeps its
# state under HOME, which the caller points into WORK.
WM_PID=
wm_running() { xprops -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    poll "$START_LIMIT" wm_running
}

stop_wm() {
    stop_pid "$WM_PID"
    WM_PID=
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

# The usual start of a script that drives the program, given its arguments: the program (or a
# command that starts it) from them, every tool of XSESSION_TOOLS (a script adds its own, and
# their packages to XSESSION_PACKAGES), a private WORK folder named after NAME, Qt on the X
# screen. Ends the script with 2 on wrong arguments and 77 (skipped) when a tool is missing.
begin_x_run() {
    local name=$1
    shift
    take_app_and_tools "$XSESSION_PACKAGES" "${XSESSION_TOOLS[@]}" -- "$@"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-$name.XXXXXX") || exit 2
    use_x_screen
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# ---------------------------------------------------------------------------------------------
# The program

# Sets APP_CMD from the script's arguments ARG... and checks for every TOOL; ends the script with
# 2 on wrong arguments and 77 (skipped) when a tool is missing, naming PACKAGES, which bring them.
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

# What a case started: the program on its own X server. A script that starts more per case
# defines its own.
stop_case() {
    stop_app
    stop_xvfb
}

# ---------------------------------------------------------------------------------------------
# Windows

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

window_viewable() { xwin -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
window_gone() { ! window_viewable "$1"; }

window_title_is() { [[ $(xdo getwindowname "$1") == "$2" ]]; }

# Prints "X Y W H", window ID's client area on the screen, or with "frame" the frame a window
# manager drew around it (without one the two are the same). Prints nothing when it fails, so
# that "read -r x y w h < <(window_geometry ID)" fails too.
window_geometry() {
    local id=$1 part=${2:-client} info x y w h extents
    local -a edge=(0 0 0 0) # left, right, top, bottom
    info=$(xwin -id "$id") || return 1
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    [[ -n $x && -n $y && -n $w && -n $h ]] || return 1
    if [[ $part == frame ]]; then
        extents=$(xprops -id "$id" _NET_FRAME_EXTENTS 2>/dev/null) || true
        if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
            edge=("${BASH_REMATCH[@]:1}")
        fi
    fi
    echo $((x - edge[0])) $((y - edge[2])) $((w + edge[0] + edge[1])) $((h + edge[2] + edge[3]))
}

# A window at X,Y of W x H lies fully on a screen of SCREEN_W x SCREEN_H.
on_screen() {
    local x=$1 y=$2 w=$3 h=$4 screen_w=$5 screen_h=$6
    ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h))
}

focused_on() { [[ $(xdo getwindowfocus 2>/dev/null) == "$1" ]]; }

focus_window() {
    xdo windowfocus "$1"
    poll 10 focused_on "$1"
}

# Presses KEYS in window ID once it has the keyboard focus: a key sent before would land in
# whichever window had it. Fails, and says so, when the focus does not arrive.
keys_to() {
    local id=$1
    shift
    if ! focus_window "$id"; then
        fail "window $id did not take the keyboard focus for: $*"
        return 1
    fi
    xdo key "$@"
}

# Clicks at client position X,Y of window ID.
click() { xdo mousemove --window "$1" "$2" "$3" click 1; }

# Presses Return on the message window ID and waits until it has gone.
confirm_notice() {
    keys_to "$1" Return || return 1
    poll 10 window_gone "$1"
}

# ---------------------------------------------------------------------------------------------
# Pictures

# Saves the whole screen, or window ID alone, under a new name with NAME in it and prints that
# name.
shot() {
    local file
    file=$(mktemp --suffix="-$1.png" "$WORK/shot.XXXXXX") || return 1
    ximport -window "${2:-root}" "$file" 2>/dev/null || return 1
    echo "$file"
}

# Prints "r,g,b" (0..255) of the pixel at X,Y in FILE.
pixel() {
    local f="p{$2,$3}"
    convert "$1" -format "%[fx:round(255*$f.r)],%[fx:round(255*$f.g)],%[fx:round(255*$f.b)]" info:
}

# Prints the contrast ratio, by the web's accessibility guidelines (text needs 4.5), of the
# W x H area at X,Y in FILE: between the colour that fills most of it, the background, and the
# one that stands out most from that, the text.
shown_contrast() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- | awk '
        function linear(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
        function luminance(k,   c) {
            split(k, c, ",")
            return 0.2126 * linear(c[1]) + 0.7152 * linear(c[2]) + 0.0722 * linear(c[3])
        }
        NR > 1 { k = $2; gsub(/[()]/, "", k); count[k]++ }
        END {
            for (k in count) if (count[k] > most) { most = count[k]; background = k }
            lb = luminance(background); ratio = 1
            for (k in count) {
                l = luminance(k)
                r = l > lb ? (l + 0.05) / (lb + 0.05) : (lb + 0.05) / (l + 0.05)
                if (r > ratio) ratio = r
            }
            printf "%.2f\n", ratio
        }'
}

# The contrast of the area X Y W H in FILE is at least 4.5; CONTRAST is what it is.
readable() {
    CONTRAST=$(shown_contrast "$@") || return 1
    awk -v c="$CONTRAST" 'BEGIN { exit !(c >= 4.5) }'
}

# Prints the darkest channel value (0..1) of the W x H area at X,Y in FILE.
darkest() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:minima]' info:
}
