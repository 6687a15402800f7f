#!/usr/bin/env bash
# Runs the real program on desktops as users have them: once under a real window manager
# (openbox), which frames the windows and lists them in its taskbar, and once on scaled desktops
# (the scale in the X resources, as desktops set it, and Qt's own factor). Keys only, as a user
# who types at once and presses Return on buttons.
#
# Usage: run_desktops.sh PATH/TO/bmi, or run_desktops.sh COMMAND [ARGUMENTS...].
# Needs what run_e2e.sh needs, and openbox and xrdb (x11-xserver-utils).
# E2E_KEEP=1 keeps the work folder; it is also kept when a case fails.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"

XSESSION_TOOLS+=(openbox xrdb)
XSESSION_PACKAGES+=', openbox, x11-xserver-utils'
begin_x_run desktops "$@"
# openbox keeps its state under the home folder; not the user's.
export HOME="$WORK/home"
mkdir -p "$HOME"

WM_PID=

stop_case() {
    stop_app
    stop_pid "$WM_PID"
    WM_PID=
    stop_xvfb
}

cleanup() {
    stop_case
    remove_work "${E2E_KEEP:-0}"
}
on_exit cleanup

# The designed places of the windows' frames, in physical pixels.
MAIN_PLACE=(1200 150)
HELP_PLACE=(1231 367)

# ---------------------------------------------------------------------------------------------
# Helpers

wm_running() { xprops -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    poll 15 wm_running
}

# The window manager has framed window ID.
framed() { xprops -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= [0-9]'; }

# Property PROPERTY of window ID, as xprop prints it.
property() { xprops -id "$1" "$2" 2>/dev/null; }
type_is_normal() { [[ $(property "$1" _NET_WM_WINDOW_TYPE) == *'= _NET_WM_WINDOW_TYPE_NORMAL' ]]; }
not_transient() { property "$1" WM_TRANSIENT_FOR | grep -q 'not found'; }
transient_for() { [[ $(property "$1" WM_TRANSIENT_FOR) == *"# $(printf '0x%x' "$2")" ]]; }
not_skipping_taskbar() { ! property "$1" _NET_WM_STATE | grep -q 'SKIP_TASKBAR\|SKIP_PAGER'; }

# WIN_* is at X,Y.
placed_at() { ((WIN_X == $1 && WIN_Y == $2)); }

# Window ID's frame lies on a screen of WIDTH x HEIGHT; WIN_* is its frame.
frame_on_screen() { window_geometry "$1" frame && on_screen "$2" "$3"; }

# Window ID's client area is at X,Y; WIN_* is its client area.
client_at() { window_geometry "$1" && placed_at "$2" "$3"; }

# COUNT presses of Tab to the about button and Return on it; prints the help window.
open_help_by_keys() {
    press_tab "$1"
    xdo key Return
    wait_window "^$HELP_TITLE" 15
}

# ---------------------------------------------------------------------------------------------
# Cases

# Under openbox on screen SIZE: both frames inside the screen, the main window in the taskbar,
# the help window over it; typing at once and Return on every button.
under_window_manager() {
    local size=$1 dir="$WORK/case1_window_manager.$1"
    local width=${size%x*} height=${size#*x}
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb "$size" || { fail "$size: no X server"; return; }
    start_wm || { fail "$size: openbox did not come up"; return; }
    open_main "$dir" || return
    check "$size: openbox framed the main window" poll 10 framed "$MAIN"
    check "$size: the window manager gave the main window the focus" poll 10 focused_on "$MAIN"

    # The place is corrected once the window manager has framed the window.
    poll 5 frame_on_screen "$MAIN" "$width" "$height"
    check "$size: main window frame lies on the screen (at $WIN_X,$WIN_Y ${WIN_W}x${WIN_H})" \
        on_screen "$width" "$height"
    check "$size: main window is a normal window" type_is_normal "$MAIN"
    check "$size: main window is transient for no window" not_transient "$MAIN"
    check "$size: main window is not kept out of the taskbar" not_skipping_taskbar "$MAIN"

    window_geometry "$MAIN"
    type_values_at_once 80 180 30 m
    xdo key space
    check "$size: typed at once, 80 kg, 180 cm, 30, m, Space: normal weight" \
        poll 15 shows_normal_weight
    check "$size: no message box" no_notice

    # The focus stays on the calculate button.
    local help
    if ! help=$(open_help_by_keys $((TABS_TO_ABOUT - TABS_TO_CALCULATE))); then
        fail "$size: Return on the about button did not open the help window"
        return
    fi
    check "$size: openbox framed the help window" poll 10 framed "$help"
    poll 5 frame_on_screen "$help" "$width" "$height"
    check "$size: help window frame lies on the screen (at $WIN_X,$WIN_Y ${WIN_W}x${WIN_H})" \
        on_screen "$width" "$height"
    check "$size: help window is over the main window" transient_for "$help" "$MAIN"
    # The window manager hands the focus over in its own time; a key sent before would go to
    # the main window.
    check "$size: the window manager gave the help window the focus" poll 10 focused_on "$help"
    xdo key Return
    check "$size: Return on the back button closes the help window" poll 10 window_gone "$help"
    check "$size: the main window has the focus back" poll 10 focused_on "$MAIN"
    # The about button has the focus again; Shift+Tab reaches quit.
    xdo key shift+Tab Return
    expect_exit "$size: Return on the quit button" 0
}

case1_window_manager() {
    under_window_manager 900x500
    stop_case
    under_window_manager 1280x1024
}

# Sets the desktop's scale as desktops do: Xft.dpi in the X resources, read when the program
# connects (start_xvfb's -noreset keeps them until then).
set_desktop_dpi() { echo "Xft.dpi: $1" | timeout "$X_TIMEOUT" xrdb -merge; }

# On screen SIZE at DPI (and Qt's own FACTOR, 1 by default): both windows at their designed
# physical place, the main window SCALE times its designed size; bmi.ini records the pixels.
scaled() {
    local size=$1 dpi=$2 factor=${3:-1} scale=$4
    local what="$size at $dpi dpi, Qt factor $factor" dir="$WORK/case2_scaled.$1.$2.$3"
    local width=${size%x*} height=${size#*x}
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb "$size" || { fail "$what: no X server"; return; }
    set_desktop_dpi "$dpi"
    QT_SCALE_FACTOR=$factor open_main "$dir" || return
    poll 5 client_at "$MAIN" "${MAIN_PLACE[@]}"

    local want_w want_h
    want_w=$(awk -v w="${MAIN_SIZE[0]}" -v s="$scale" 'BEGIN { printf "%d", w * s + 0.5 }')
    want_h=$(awk -v h="${MAIN_SIZE[1]}" -v s="$scale" 'BEGIN { printf "%d", h * s + 0.5 }')
    check "$what: main window at ${MAIN_PLACE[0]},${MAIN_PLACE[1]} (is $WIN_X,$WIN_Y)" \
        placed_at "${MAIN_PLACE[@]}"
    check "$what: main window ${want_w}x${want_h} (is ${WIN_W}x${WIN_H})" \
        test "$WIN_W" -eq "$want_w" -a "$WIN_H" -eq "$want_h"
    check "$what: bmi.ini records ${width}x${height}" \
        grep -q $'^ScreenWidth='"$width"$'\r$' "$dir/bmi.ini"
    check "$what: bmi.ini records the height $height" \
        grep -q $'^ScreenHeight='"$height"$'\r$' "$dir/bmi.ini"

    # Without a window manager the focus is given as one would give it.
    focus_window "$MAIN" || fail "$what: main window did not take the focus"
    local help
    if ! help=$(open_help_by_keys "$TABS_TO_ABOUT"); then
        fail "$what: Return on the about button did not open the help window"
        return
    fi
    poll 5 client_at "$help" "${HELP_PLACE[@]}"
    check "$what: help window at ${HELP_PLACE[0]},${HELP_PLACE[1]} (is $WIN_X,$WIN_Y)" \
        placed_at "${HELP_PLACE[@]}"
    keys_to "$help" Return || return
    check "$what: Return on the back button closes the help window" poll 10 window_gone "$help"
    keys_to "$MAIN" shift+Tab Return || return
    expect_exit "$what: Return on the quit button" 0
}

# On screen SIZE at DPI the program counts the physical pixels: too few get the notice and
# bmi.ini stays as it was.
scaled_too_small() {
    local size=$1 dpi=$2 what="$1 at $2 dpi" dir="$WORK/case2_scaled.$1.$2"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    cp "$dir/bmi.ini" "$dir/original.ini"
    start_xvfb "$size" || { fail "$what: no X server"; return; }
    set_desktop_dpi "$dpi"
    start_app "$dir"
    local notice
    if notice=$(wait_window "^$NOTICE_TITLE\$" 30); then
        echo "  ok: $what: the notice appeared"
        confirm_notice "$notice" || fail "$what: Return did not close the notice"
        expect_exit "$what: the notice" 0
    else
        fail "$what: no notice$(why_not_there)"
    fi
    check "$what: bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
}

# A representative choice: each scale once, each way of scaling once, the screen check at the
# sizes that rounding let through.
case2_scaled() {
    local row
    for row in "1920x1080 120 1 1.25" "1920x1080 144 1 1.5" "3840x2160 168 1 1.75" \
        "3840x2160 192 1 2" "1920x1080 96 1.5 1.5"; do
        # shellcheck disable=SC2086 # four words
        scaled $row
        stop_case
    done
    for row in "1920x499 144" "1920x499 192" "899x1080 168"; do
        # shellcheck disable=SC2086 # two words
        scaled_too_small $row
        stop_case
    done
}

run_case case1_window_manager
run_case case2_scaled

summary
