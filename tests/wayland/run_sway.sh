#!/usr/bin/env bash
# Runs the real program under a Wayland compositor (sway, headless) as a user of such a desktop
# meets it: typing at once, Return on buttons and dialogs, a refused entry's tone, outputs at
# several scales, turned, too small and two of them; once through XWayland, once with a Wayland
# display that is not there beside an X server, and once as a screen reader meets it over AT-SPI.
#
# Usage: run_sway.sh PATH/TO/bmi, or run_sway.sh COMMAND [ARGUMENTS...].
# Needs sway, wtype, grim, python3, Qt's Wayland platform (qt6-wayland), pulseaudio with
# pulseaudio-utils; for the fallback case Xvfb and xdotool, for the screen reader's view the
# buses (see tests/lib/atspi.sh) and python3-pyatspi. WAYLAND_KEEP=1 keeps the work folder; it
# is also kept when a case fails.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
# shellcheck source=../lib/sway.sh
source "$HERE/../lib/sway.sh"
# shellcheck source=../lib/wlclient.sh
source "$HERE/../lib/wlclient.sh"
# shellcheck source=../desktops/cases.sh
source "$HERE/../desktops/cases.sh"
# shellcheck source=../lib/tones.sh
source "$HERE/../lib/tones.sh"
# shellcheck source=../lib/atspi.sh
source "$HERE/../lib/atspi.sh"

SWAY_TOOLS+=("${TONE_TOOLS[@]}")
SWAY_PACKAGES+=", $TONE_PACKAGES"
begin_sway_run wayland "$@"
APP_CMD=("${AS_USER[@]}" "${APP_CMD[@]}")
export QT_QPA_PLATFORM=wayland
# The desktop's sound server, for the tones: the run's user's own, with a sink that plays nowhere
# and is recorded.
# shellcheck source=../lib/pulse.sh
source "$HERE/../lib/pulse.sh"

stop_case() {
    stop_a11y_checks
    stop_app
    stop_recorder
    stop_buses
}

cleanup() {
    stop_case
    stop_sound
    stop_xvfb
    stop_sway
    remove_run_user
    remove_work "${WAYLAND_KEEP:-0}"
}
on_exit cleanup

start_sway || abort_run "sway did not start"
start_sound || abort_run "PulseAudio did not start"
OUTPUT=$(sway_list outputs | awk 'NR == 1 { print $1 }')

# ---------------------------------------------------------------------------------------------
# Helpers

took_keyboard() { [[ $WIN_SHELL != xdg_shell ]] || poll 10 took_activation; }

# The compositor closes the main window, as its close button or a key of the desktop would.
close_main() {
    desktop_close "$MAIN_ID"
    expect_exit "closing the main window" 0
}

# ---------------------------------------------------------------------------------------------
# The driver for the cases every desktop runs (cases.sh)

desktop_screen() { set_output "$OUTPUT" "$1" 1; }
start_program() { start_wayland_app "$1"; }
desktop_keys() { keys "$@"; }
# sway shows the client area, and draws its title bar outside it; it does not tell a window's
# parent, which the protocol log does (child_of_main).
desktop_window() { sway_window "$@"; }
desktop_shot() { wl_shot "$@"; }
desktop_close() { sway_msg "[con_id=$1]" kill >/dev/null; }
child_of_main() { transient_for_title "$PROTOCOL_LOG" "$1" "$MAIN_TITLE"; }
printed_nothing() { nothing_but_protocol "$1/app.log"; }
# The program never asked to be activated: the windows it opens get the keyboard from the
# compositor, and one asked for while a dialog is open would take it from the dialog.
first_use_ends() { check "the program never asked to activate one of its windows" never_asked_activation; }

# sway centres a dialog on its parent.
placed_over_main() { centred_over_main "$1"; }

# The refused height sounds one tone, recorded from the desktop's sound server; the message box
# opens only after the tone has been stopped.
before_refusal() { start_recording "$1/recording.raw"; }
after_refusal() {
    stop_recording_after 500
    check "the refused height sounds one tone of $REJECT_HZ Hz for $TONE_MS ms" measured \
        --frequency $REJECT_HZ --duration-ms $TONE_MS --tolerance-ms $TOLERANCE_MS
}

# ---------------------------------------------------------------------------------------------
# Cases

# The recording under the compositor's user is as faithful as elsewhere.
case0_recording_is_faithful() { check_recording_faithful "$WORK/case0_recording_is_faithful"; }

# The output's physical pixels are recorded at any scale and turned: a mode, a scale, a
# transform and the size that counts.
case2_scales() {
    local row mode scale transform width height dir
    for row in "1920x1080 1 normal 1920 1080" "1920x1080 1.25 normal 1920 1080" \
        "1920x1080 1.5 normal 1920 1080" "1920x1080 2 normal 1920 1080" \
        "1920x1080 1 90 1080 1920" "1600x900 2 normal 1600 900"; do
        read -r mode scale transform width height <<<"$row"
        local what="$mode at $scale, $transform"
        dir="$WORK/case2_scales.$mode.$scale.$transform"
        case_folder "$dir"
        set_output "$OUTPUT" "$mode" "$scale" "$transform" || { fail "$what: not taken"; continue; }
        start_wayland_app "$dir"
        if open_main_window; then
            check "$what: bmi.ini records ${width}x${height}" records_screen "$dir" "$width" "$height"
            check "$what: the program printed no warning" nothing_but_protocol "$dir/app.log"
            close_main
        fi
        stop_app
    done
}

# Through the compositor's X server, as Qt's X11 platform: the same window and calculation, the
# screen as X shows it.
case4_xwayland() {
    local dir="$WORK/case4_xwayland" display="$WORK/xwayland.display"
    case_folder "$dir"
    set_output "$OUTPUT" 1920x1080 1 || { fail "the output did not take 1920x1080"; return; }
    sway_msg exec "echo \$DISPLAY >$display.part && mv $display.part $display" >/dev/null
    if ! poll 15 line_written "$display"; then
        fail "sway told no X display"
        return
    fi
    DISPLAY=$(cat "$display") QT_QPA_PLATFORM=xcb start_app "$dir"
    open_main_window || return
    check "the main window is an X window (shell $WIN_SHELL)" test "$WIN_SHELL" = xwayland
    check "bmi.ini records 1920x1080" records_screen "$dir" 1920 1080
    keys 80 -k Tab 180 -k Tab 30 -k Tab m -k Tab -k space
    check "typed at once: a BMI and normal weight" poll 15 shows_result
    keys -k Tab -k Tab -k Return
    expect_exit "Return on the quit button" 0
    check "the program printed no warning" test ! -s "$dir/app.log"
}

# The focused one of two outputs counts, though the compositor names the other first.
case5_two_outputs() {
    local dir="$WORK/case5_two_outputs" second
    case_folder "$dir"
    set_output "$OUTPUT" 800x600 1 || { fail "the first output did not take 800x600"; return; }
    sway_msg create_output >/dev/null
    second=$(sway_list outputs | awk -v first="$OUTPUT" '$1 != first { print $1; exit }')
    if [[ -z $second ]] || ! set_output "$second" 1280x720 1; then
        fail "no second output of 1280x720"
        return
    fi
    sway_msg focus output "$second" >/dev/null
    start_wayland_app "$dir"
    open_main_window || return
    check "the main window opened on $second (is on $WIN_OUTPUT)" test "$WIN_OUTPUT" = "$second"
    check "bmi.ini records 1280x720" records_screen "$dir" 1280 720
    close_main
}

# A Wayland display that is not there, beside an X server: Qt falls back to X11.
case6_no_compositor() {
    local dir="$WORK/case6_no_compositor" tool
    case_folder "$dir"
    if tool=$(missing_tool Xvfb xdotool); then
        note "not checked: $tool is missing"
        return
    fi
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    local platform=$QT_QPA_PLATFORM
    unset QT_QPA_PLATFORM
    WAYLAND_DISPLAY=wayland-none start_app "$dir"
    export QT_QPA_PLATFORM=$platform
    local main
    if main=$(wait_window "^$MAIN_TITLE" "$START_LIMIT"); then
        echo "  ok: the main window appeared on the X server"
        check "bmi.ini records 1280x1024" records_screen "$dir" 1280 1024
        keys_to "$main" Tab Tab Tab Tab Tab Tab Return
        expect_exit "Return on the quit button" 0
    else
        fail "no main window on the X server$(why_not_there)"
    fi
    stop_xvfb
    # The cases after it have no X server but the compositor's.
    unset DISPLAY
}

# The screen reader's view of the program on Wayland: a11y_check.py finds the boxes and buttons
# over AT-SPI by role and name, fills them, presses calculate through its action and reads the
# result and its announcement; the keys for the weight box come through the compositor.
case7_screen_reader() {
    local dir="$WORK/case7_screen_reader" tool
    if tool=$(atspi_tools_missing) || tool=$(a11y_checker_missing); then
        note "not checked: $tool is missing"
        return
    fi
    case_folder "$dir"
    set_output "$OUTPUT" 1920x1080 1 || { fail "the output did not take 1920x1080"; return; }
    start_buses || { fail "the session bus or the accessibility bus did not come up"; return; }
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_wayland_app "$dir"
    open_main_window || return
    check "the screen reader's view of the window" run_a11y_checks ENG wayland
    expect_exit "the quit button" 0 20
    check "the program printed no warning" nothing_but_protocol "$dir/app.log"
}

run_case case0_recording_is_faithful
for name in "${SHARED_CASES[@]}"; do
    run_case "$name"
done
run_case case2_scales
run_case case4_xwayland
run_case case5_two_outputs
run_case case6_no_compositor
run_case case7_screen_reader

summary
