#!/usr/bin/env bash
# Runs the real program under GNOME as its users meet it: gnome-shell headless, natively on
# Wayland, as an unprivileged user. The cases every desktop runs (cases.sh), then what GNOME
# alone shows: where mutter puts a dialog over its parent, a main window that does not
# maximise, and a compositor that dies under the program.
#
# Usage: run_gnome.sh PATH/TO/bmi, or run_gnome.sh COMMAND [ARGUMENTS...].
# Needs gnome-shell, dbus, gsettings (libglib2.0-bin), python3-gi and Qt's Wayland platform
# (qt6-wayland). GNOME_KEEP=1 keeps the work folder; it is also kept when a case fails.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
# shellcheck source=../lib/atspi.sh
source "$HERE/../lib/atspi.sh"
# shellcheck source=../lib/gnome.sh
source "$HERE/../lib/gnome.sh"
# shellcheck source=../lib/wlclient.sh
source "$HERE/../lib/wlclient.sh"
# shellcheck source=cases.sh
source "$HERE/cases.sh"
# shellcheck source=helper_driver.sh
source "$HERE/helper_driver.sh"

begin_helper_desktop gnome "$@"

# ---------------------------------------------------------------------------------------------
# The driver

# Mutter puts a modal dialog centred across its parent and a third of the free height down;
# anything else given a parent opens where a new window would.
placed_over_main() {
    SEEN="GNOME shows no window \"$1\""
    desktop_window "^$1\$" || return 1
    local x=$WIN_X y=$WIN_Y w=$WIN_W h=$WIN_H
    locate_main_window || return 1
    local main_x=${MAIN_FRAME[0]} main_y=${MAIN_FRAME[1]} main_w=${MAIN_FRAME[2]} main_h=${MAIN_FRAME[3]}
    local want_x=$((main_x + main_w / 2 - w / 2)) want_y=$((main_y + (main_h - h) / 3))
    SEEN="at $x,$y ($w x $h); over the main window at $main_x,$main_y ($main_w x $main_h) it would be at $want_x,$want_y"
    local dx=$((x - want_x)) dy=$((y - want_y))
    ((dx * dx <= 4 && dy * dy <= 4))
}

# ---------------------------------------------------------------------------------------------
# What GNOME alone shows

# The fixed-size main window cannot be maximised: mutter offers no maximise for it; its
# maximise button in the title bar Qt draws leaves it where and as large as it was, and so does
# mutter maximising it all the same (as a key of the desktop would).
case_no_maximise() {
    open_case case_no_maximise || return
    local before="${MAIN_FRAME[*]}" window="global.get_window_actors().map(a => a.meta_window).find(w => w.get_id() == $MAIN_ID)"
    check "mutter offers no maximise for the main window" gnome_says "$window.can_maximize()" false
    local asked undone button_x=$((MAIN_FRAME[2] - MAXIMISE_BUTTON[0])) button_y=${MAXIMISE_BUTTON[1]}
    asked=$(requests set_maximized)
    undone=$(requests unset_maximized)
    ask_helper pointer $((MAIN_FRAME[0] + button_x)) $((MAIN_FRAME[1] + button_y))
    # Mutter gives a surface the pointer on its next frame, after the motion: a click sent at
    # once could come before it.
    check "the pointer has reached the button in the program" poll 10 pointer_at "$button_x" "$button_y"
    ask_helper click
    check "the maximise button asks mutter to maximise" poll 10 more_requests set_maximized "$asked"
    check "the program asks to be back as it was" poll 10 more_requests unset_maximized "$undone"
    check "and is, at $before" poll 10 stays_normal "$window" "$before"
    undone=$(requests unset_maximized)
    ask_helper eval "$window.maximize(Meta.MaximizeFlags.BOTH)"
    check "maximised by mutter, the program asks to be back" poll 10 more_requests unset_maximized "$undone"
    check "and is, at $before" poll 10 stays_normal "$window" "$before"
    desktop_close "$MAIN_ID"
    expect_exit "closing the main window" 0
}
# Where Qt 6.4 draws the maximise button in its own title bar: this far from the frame's right
# edge, in the middle of the 30-pixel bar.
MAXIMISE_BUTTON=(40 15)
# The program was last told of the pointer at X,Y of one of its surfaces.
pointer_at() {
    grep -E 'wl_pointer@[0-9]+\.(enter|motion)\(' "$PROTOCOL_LOG" | tail -n 1 |
        grep -qE ", $1\.0+, $2\.0+\)\$"
}
# How often the program has sent xdg_toplevel's REQUEST; it has sent it more often than COUNT.
requests() { grep -c -- "-> xdg_toplevel@[0-9]*\.$1()" "$PROTOCOL_LOG"; }
more_requests() { (($(requests "$1") > $2)); }
# Mutter's window JS is not maximised and has its frame at "X Y W H".
stays_normal() { gnome_says "$1.get_maximized()" 0 && main_frame_is "$2"; }
gnome_says() { ask_helper eval "$1" && [[ ${ANSWER[0]} == "$2" ]]; }
main_frame_is() { locate_main_window && [[ "${MAIN_FRAME[*]}" == "$1" ]]; }

# The monitor scaled, fractionally too (which mutter offers with an experimental feature, set
# before the shell starts): the program records the screen in physical pixels and opens with the
# keyboard.
case_scales() {
    stop_gnome
    SCREEN=
    start_gnome 1920x1080 "['scale-monitor-framebuffer']" ||
        abort_run "GNOME (gnome-shell) did not start with fractional scales (above)"
    local wanted scale dir
    for wanted in 1.5 1.75 2; do
        dir="$WORK/case_scales.$wanted"
        case_folder "$dir"
        if ! ask_helper scale "$wanted"; then
            fail "mutter did not take the scale $wanted: ${ANSWER[*]}"
            continue
        fi
        scale=${ANSWER[0]}
        if ! poll 15 gnome_says "global.display.get_monitor_scale(0)" "$scale"; then
            fail "the monitor did not come to the scale $scale"
            continue
        fi
        start_program "$dir"
        if open_main_window; then
            check "at $scale: bmi.ini records 1920x1080" records_screen "$dir" 1920 1080
            check "at $scale: the program printed no warning" printed_nothing "$dir"
            desktop_close "$MAIN_ID"
            expect_exit "at $scale: closing the main window" 0
        fi
        stop_app
    done
    # The cases after it start a shell of their own.
    stop_gnome
}

for name in "${SHARED_CASES[@]}" case_no_maximise case_scales case_compositor_dies; do
    run_case "$name"
done

summary
