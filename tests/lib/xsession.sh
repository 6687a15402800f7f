# A virtual X screen and the program on it, for the scripts that drive the real program. Source
# it after setting WORK (a private folder) and APP_CMD (set_app_command); it keeps XVFB_PID and
# DISPLAY, and the program's processes through process.sh. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=process.sh
source "${BASH_SOURCE[0]%/*}/process.sh"

XVFB_PID=

# What the helpers below call, and the Debian packages that bring it.
XSESSION_TOOLS=(Xvfb xdotool xwininfo xprop import convert)
XSESSION_PACKAGES='xvfb, xdotool, x11-utils, imagemagick'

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
    # can hit that moment and find no display. -br: an undrawn window shows as black. -r: no
    # auto-repeat; a key pressed and let go by xdotool is held as long as xdotool waits for a
    # processor in between, on a loaded machine past the repeat delay, and then the server
    # typed it again and again (seen: one Shift+Tab followed by five Tabs).
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -br -noreset -nolisten tcp -r "$@" \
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

# Waits up to TIMEOUT seconds for such a window, giving up early when the program has ended.
# Usage: wait_window REGEX TIMEOUT [EXCLUDED]
wait_window() { poll_app "$2" find_window "$1" "${3:-}"; }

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
