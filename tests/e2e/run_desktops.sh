#!/usr/bin/env bash
# Runs the real program on desktops as users have them: under a real window manager (openbox),
# which frames the windows and lists them in its taskbar, and on scaled desktops (the scale in
# the X resources, as desktops set it, and Qt's own factor). Keys only, as a user who types at
# once and presses Return and Escape on buttons and dialogs. Under openbox it also runs the
# cases every desktop runs (desktops/cases.sh), through the X11 driver.
#
# Usage: run_desktops.sh PATH/TO/bmi, or run_desktops.sh COMMAND [ARGUMENTS...].
# Needs what run_e2e.sh needs, and openbox and xrdb (x11-xserver-utils).
# E2E_KEEP=1 keeps the work folder; it is also kept when a case fails. E2E_WINE=1 says the
# program is the Windows one under Wine, which openbox frames as it frames any other.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
# shellcheck source=../lib/runuser.sh
source "$HERE/../lib/runuser.sh"
# shellcheck source=../desktops/cases.sh
source "$HERE/../desktops/cases.sh"
# shellcheck source=../desktops/x11_driver.sh
source "$HERE/../desktops/x11_driver.sh"

XSESSION_TOOLS+=(openbox xrdb xrandr)
XSESSION_PACKAGES+=', openbox, x11-xserver-utils'
begin_x_run desktops "$@"
# openbox keeps its state under the home folder; not the user's.
export HOME="$WORK/home"
mkdir -p "$HOME"

stop_case() {
    stop_app
    stop_wm
    stop_xvfb
}

cleanup() {
    stop_case
    remove_work "${E2E_KEEP:-0}"
}
on_exit cleanup

# The designed place of the main window's frame, in physical pixels.
MAIN_PLACE=(1200 150)

# ---------------------------------------------------------------------------------------------
# Helpers

# The window manager has framed window ID.
framed() { xprops -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= [0-9]'; }

type_is_normal() { [[ $(property "$1" _NET_WM_WINDOW_TYPE) == *'= _NET_WM_WINDOW_TYPE_NORMAL' ]]; }
not_transient() { property "$1" WM_TRANSIENT_FOR | grep -q 'not found'; }
not_skipping_taskbar() { ! property "$1" _NET_WM_STATE | grep -q 'SKIP_TASKBAR\|SKIP_PAGER'; }
# Windows gives a window with an owner no taskbar button of its own; Wine tells the window
# manager so with this state. Under X a transient window is left out of the taskbar anyway.
owned_on_windows() { [[ -z ${E2E_WINE:-} ]] || property "$1" _NET_WM_STATE | grep -q 'SKIP_TASKBAR'; }

# Window ID's client area, or with PART "frame" its frame, is at X,Y.
placed_at() {
    local x y
    read -r x y _ _ < <(window_geometry "$1" "$2") && ((x == $3 && y == $4))
}

# A frame at X,Y of W x H lies on a screen of WIDTH x HEIGHT, but for the invisible border.
on_screen_but_border() {
    local x=$1 y=$2 w=$3 h=$4 width=$5 height=$6 b=$INVISIBLE_BORDER
    ((x + b >= 0 && y >= 0 && x + w - b <= width && y + h - b <= height))
}

# Window ID's frame lies on a screen of WIDTH x HEIGHT.
frame_on_screen() {
    local x y w h
    read -r x y w h < <(window_geometry "$1" frame) &&
        on_screen_but_border "$x" "$y" "$w" "$h" "$2" "$3"
}

# Checks that window ID's frame comes to lie on a screen of WIDTH x HEIGHT: the window manager
# corrects the place once it has framed the window. WHAT names the window.
check_frame_on_screen() {
    local what=$1 id=$2 width=$3 height=$4 x y w h
    poll 5 frame_on_screen "$id" "$width" "$height"
    if ! read -r x y w h < <(window_geometry "$id" frame); then
        fail "$what has no frame"
        return 1
    fi
    check "$what frame lies on the screen (at $x,$y ${w}x$h)" \
        on_screen_but_border "$x" "$y" "$w" "$h" "$width" "$height"
}

# Checks that window ID's client area is at X,Y, once it has had a while to get there; WHAT
# names the window.
check_client_at() {
    local what=$1 id=$2 want="$3,$4" x y
    poll 5 placed_at "$id" client "$3" "$4"
    if ! read -r x y _ _ < <(window_geometry "$id"); then
        fail "$what has no geometry"
        return 1
    fi
    check "$what at $want (is $x,$y)" test "$x,$y" = "$want"
}

# COUNT presses of Tab to the about button and Return on it; prints the help window. Waits
# first until the main window has the keyboard, which the window manager gives back in its
# own time when a dialog has closed.
open_help_by_keys() {
    poll 10 focused_on "$MAIN" || return 1
    press_tab "$1"
    xdo key Return
    wait_window "^$HELP_TITLE" 15
}

# ---------------------------------------------------------------------------------------------
# Cases

# Under openbox on screen SIZE: every frame inside the screen, the main window in the taskbar
# and its dialogs over it without a button there; Escape closes the dialogs, a click enters a
# box. The first use itself is one of the cases every desktop runs.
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

    check_frame_on_screen "$size: main window" "$MAIN" "$width" "$height"
    check "$size: main window is a normal window" type_is_normal "$MAIN"
    check "$size: main window is transient for no window" not_transient "$MAIN"
    check "$size: main window is not kept out of the taskbar" not_skipping_taskbar "$MAIN"

    # Values typed at once leave the focus on the calculate button; from there to about.
    poll 10 focused_on "$MAIN" && type_values_at_once 80 180 30 m
    local help
    if ! help=$(open_help_by_keys $((TABS_TO_ABOUT - TABS_TO_CALCULATE))); then
        fail "$size: Return on the about button did not open the help window"
        return
    fi
    check "$size: openbox framed the help window" poll 10 framed "$help"
    check_frame_on_screen "$size: help window" "$help" "$width" "$height"
    check "$size: help window is over the main window" transient_for "$help" "$MAIN"
    check "$size: help window has no taskbar button of its own" owned_on_windows "$help"
    check "$size: the help window has the keyboard" poll 10 focused_on "$help"
    xdo key Escape
    check "$size: Escape closes the help window" poll 10 window_gone "$help"

    # A height the check refuses, by a click into its box: the message box, answered by Escape.
    # The window manager gives the main window the keyboard back in its own time; keys typed
    # before are lost.
    check "$size: the main window has the keyboard after Escape" poll 10 focused_on "$MAIN"
    locate_main || fail "$size: no geometry for the main window"
    click "$MAIN" "${HEIGHT_AT[@]}"
    xdo key ctrl+a
    xdo type --delay 30 99
    calculate
    local box
    if ! box=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "$size: no message box for the refused height$(why_not_there)"
        return
    fi
    check "$size: openbox framed the message box" poll 10 framed "$box"
    check_frame_on_screen "$size: message box" "$box" "$width" "$height"
    check "$size: the window manager gives the message box the keyboard" poll 10 focused_on "$box"
    check "$size: the message box is over the main window" transient_for "$box" "$MAIN"
    check "$size: the message box has no taskbar button of its own" owned_on_windows "$box"
    xdo key Escape
    check "$size: Escape closes the message box" poll 10 window_gone "$box"
    # The calculate button has the focus since its click.
    check "$size: the main window has the keyboard again" poll 10 focused_on "$MAIN"
    press_tab $((TABS_TO_QUIT - TABS_TO_CALCULATE))
    xdo key Return
    expect_exit "$size: Return on the quit button" 0
}

case1_window_manager() {
    local sizes=(900x500 1280x1024) i
    [[ -z ${E2E_WINE:-} ]] || sizes=(900x500 1920x1080)
    for i in "${!sizes[@]}"; do
        ((i == 0)) || stop_case
        under_window_manager "${sizes[i]}"
    done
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
    check_client_at "$what: main window" "$MAIN" "${MAIN_PLACE[@]}"

    local want_w want_h w h
    want_w=$(awk -v w="${MAIN_SIZE[0]}" -v s="$scale" 'BEGIN { printf "%d", w * s + 0.5 }')
    want_h=$(awk -v h="${MAIN_SIZE[1]}" -v s="$scale" 'BEGIN { printf "%d", h * s + 0.5 }')
    read -r _ _ w h < <(window_geometry "$MAIN") ||
        { fail "$what: no geometry for the main window"; return; }
    check "$what: main window ${want_w}x${want_h} (is ${w}x$h)" test "${w}x$h" = "${want_w}x$want_h"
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
    check_client_at "$what: help window" "$help" "${HELP_PLACE[@]}"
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

# Window ID's frame has left X,Y.
moved_from() {
    local x y
    read -r x y _ _ < <(window_geometry "$1" frame) && ((x != $2 || y != $3))
}

# Opens the help window by keys from the calculate button and closes it again: once it has come
# and gone, the program has handled everything before.
help_round_trip() {
    local help
    help=$(open_help_by_keys $((TABS_TO_ABOUT - TABS_TO_CALCULATE))) || return 1
    poll 10 focused_on "$help" || return 1
    xdo key Return
    poll 10 window_gone "$help" || return 1
    # The about button has the focus again; Shift+Tab thrice back to calculate.
    poll 10 focused_on "$MAIN" || return 1
    xdo key shift+Tab shift+Tab shift+Tab
}

# Under openbox: a window the user moved stays there when minimised and restored; a refused
# entry's message box opens over the main window, transient for it and centred on it.
case3_user_place_and_notices() {
    local size=1280x1024 dir="$WORK/case3_user_place"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb "$size" || { fail "$size: no X server"; return; }
    start_wm || { fail "$size: openbox did not come up"; return; }
    open_main "$dir" || return
    poll 10 framed "$MAIN"
    poll 10 focused_on "$MAIN"
    poll 5 frame_on_screen "$MAIN" 1280 1024
    local x y
    read -r x y _ _ < <(window_geometry "$MAIN" frame) ||
        { fail "the main window has no frame"; return; }

    # The user puts the window elsewhere, minimises it and brings it back.
    xdo windowmove "$MAIN" 100 300
    check "the user moved the main window" poll 10 moved_from "$MAIN" "$x" "$y"
    read -r x y _ _ < <(window_geometry "$MAIN" frame) ||
        { fail "the main window has no frame"; return; }
    xdo windowminimize "$MAIN"
    check "the main window is minimised" poll 10 window_gone "$MAIN"
    xdo windowactivate "$MAIN"
    check "the main window is back" poll 10 window_viewable "$MAIN"
    poll 10 focused_on "$MAIN"
    type_values_at_once 80 99 30 m
    help_round_trip || fail "the help window did not come and go"
    check "the main window stayed where the user put it ($x,$y)" placed_at "$MAIN" frame "$x" "$y"

    # Return on the calculate button: the height is refused.
    xdo key Return
    local notice
    if ! notice=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no message box for the refused height$(why_not_there)"
        return
    fi
    check "the message box is transient for the main window" transient_for "$notice" "$MAIN"
    poll 5 framed "$notice"
    check "the message box is centred on the main window" centred_on "$notice" "$MAIN"
    check "Return closes the message box" confirm_notice "$notice"
    # The window manager gives the main window the keyboard back, with the focus on the
    # calculate button; two Tabs reach quit.
    check "the main window has the keyboard again" poll 10 focused_on "$MAIN"
    xdo key Tab Tab Return
    expect_exit "Return on the quit button" 0
}

# Two monitors on one X screen, as RandR describes them: the primary of PRIMARY (WIDTHxHEIGHT)
# right of a 1920x1080 one.
two_monitors() {
    local primary=$1
    timeout "$X_TIMEOUT" xrandr --setmonitor '*right' \
        "${primary%x*}/300x${primary#*x}/200+1920+0" none >/dev/null &&
        timeout "$X_TIMEOUT" xrandr --setmonitor left 1920/500x1080/300+0+0 screen >/dev/null
}

# The main window opens at its designed place counted from the primary monitor's corner, moved
# onto that monitor; message boxes open over it there. A primary too small for the program gets
# the start-up notice centred on it.
case4_two_monitors() {
    local dir="$WORK/case4_two_monitors"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 3200x1080 || { fail "no X server"; return; }
    two_monitors 1280x1024 || { fail "RandR did not take the monitors"; return; }
    open_main "$dir" || return
    # 1920 + 1200 would leave the window beyond the primary's right edge.
    local want_x=$((1920 + 1280 - MAIN_SIZE[0]))
    check_client_at "main window on the primary monitor" "$MAIN" "$want_x" "${MAIN_PLACE[1]}"
    check "bmi.ini records the primary monitor's width" \
        grep -q $'^ScreenWidth=1280\r$' "$dir/bmi.ini"

    focus_window "$MAIN" || fail "main window did not take the focus"
    press_tab "$TABS_TO_CALCULATE"
    xdo key Return
    local notice
    if notice=$(wait_window "^$NOTICE_TITLE\$" 15); then
        check "the message box (centre $(frame_centre "$notice")) is centred on the main window" \
            centred_on "$notice" "$MAIN"
        confirm_notice "$notice" || fail "Return did not close the message box"
    else
        fail "no message box for the weight of 0$(why_not_there)"
    fi
    stop_case

    dir="$WORK/case4_two_monitors.small"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 2800x1080 || { fail "no X server"; return; }
    two_monitors 880x480 || { fail "RandR did not take the monitors"; return; }
    start_app "$dir"
    if notice=$(wait_window "^$NOTICE_TITLE\$" 30); then
        local -a centre
        read -ra centre <<<"$(frame_centre "$notice")"
        check "the start-up notice is centred on the primary monitor (at ${centre[*]})" \
            test $((centre[0] - (1920 + 440))) -le 30 -a $(((1920 + 440) - centre[0])) -le 30
        confirm_notice "$notice" || fail "Return did not close the start-up notice"
        expect_exit "the start-up notice" 0
    else
        fail "no start-up notice on the small primary monitor$(why_not_there)"
    fi
}

run_case case1_window_manager
if [[ -n ${E2E_WINE:-} ]]; then
    # Wine takes its scale from its own registry, not from the X resources, and its monitors
    # from the X screens rather than from RandR's monitor list.
    note "scaled desktops and two monitors are not checked under Wine"
else
    run_case case2_scaled
fi
run_case case3_user_place_and_notices
[[ -n ${E2E_WINE:-} ]] || run_case case4_two_monitors
for name in "${SHARED_CASES[@]}"; do
    run_case "$name"
done

summary
