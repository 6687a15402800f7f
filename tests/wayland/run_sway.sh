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

# A case's folder with a plain bmi.ini, the run's user's.
case_folder() {
    mkdir -p "$1"
    write_plain_ini "$1"
    give_to_user "$1"
}

# Waits for a window whose title matches REGEX to have the keyboard, on Wayland until the
# program has taken it.
wait_active() {
    wait_focused_window "$@" || return 1
    [[ $WIN_SHELL != xdg_shell ]] || poll 10 took_activation
}

# Waits for the main window with the keyboard; MAIN_ID and WIN_* are it.
open_main_window() {
    if ! wait_active "^$MAIN_TITLE" 30; then
        fail "the main window did not appear with the keyboard$(why_not_there)"
        return 1
    fi
    MAIN_ID=$WIN_ID
}

# bmi.ini in folder DIR records a screen of WIDTH x HEIGHT.
records_screen() {
    grep -q $'^ScreenWidth='"$2"$'\r$' "$1/bmi.ini" && grep -q $'^ScreenHeight='"$3"$'\r$' "$1/bmi.ini"
}

# The compositor closes the main window, as its close button or a key of the desktop would.
close_main() {
    sway_msg "[con_id=$MAIN_ID]" kill >/dev/null
    expect_exit "closing the main window" 0
}

# Measures the main window where sway shows it now, into MAIN_X,MAIN_Y and MAIN_CENTRE: under
# load sway was seen to move it after it first had the keyboard.
locate_main_in_sway() {
    sway_window "^$MAIN_TITLE" || return 1
    MAIN_X=$WIN_X MAIN_Y=$WIN_Y MAIN_CENTRE=($((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2)))
}

# A fresh screenshot shows normal weight and a BMI in the main window (at scale 1).
shows_result() {
    local file shown=1
    locate_main_in_sway || return 1
    file=$(wl_shot result) || return 1
    category_is "$file" "$NORMAL_WEIGHT" && bmi_shown "$file" && shown=0
    rm -f -- "$file"
    return "$shown"
}

# The window titled TITLE has its centre within 20 pixels of the main window's, both measured
# where sway shows them now; SEEN says where they were.
centred_over_main() {
    SEEN="sway shows no window \"$1\""
    sway_window "^$1\$" || return 1
    local x=$((WIN_X + WIN_W / 2)) y=$((WIN_Y + WIN_H / 2))
    locate_main_in_sway || return 1
    SEEN="its centre $x,$y, the main window's ${MAIN_CENTRE[0]},${MAIN_CENTRE[1]}"
    local dx=$((x - MAIN_CENTRE[0])) dy=$((y - MAIN_CENTRE[1]))
    ((dx * dx <= 400 && dy * dy <= 400))
}

# Waits for dialog TITLE with the keyboard, opened by WHAT; waits up to 10 s for CHECK TITLE to
# pass, as sway may still be placing the windows (CHECK leaves what it saw in SEEN), closes the
# dialog by Return and waits for the main window to have the keyboard again.
answer_dialog() {
    local title=$1 what=$2 check=${3:-} id
    if ! wait_active "^$title\$" 15; then
        fail "$what did not open \"$title\" with the keyboard$(why_not_there)"
        return 1
    fi
    echo "  ok: $what opens \"$title\" with the keyboard"
    id=$WIN_ID
    if [[ -n $check ]] && ! check "\"$title\": $check" poll 10 "$check" "$title"; then
        echo "    $SEEN"
    fi
    keys -k Return
    check "Return closes \"$title\"" poll 10 sway_window_gone "$title" "$id"
    check "the main window has the keyboard again" wait_active "^$MAIN_TITLE" 10
}

# The main window is not marked urgent, as sway marks a window that asks to be activated while
# another has the keyboard.
main_not_urgent() { sway_window "^$MAIN_TITLE" && [[ $WIN_URGENT == False ]]; }

# ---------------------------------------------------------------------------------------------
# Cases

# The recording under the compositor's user is as faithful as elsewhere.
case0_recording_is_faithful() { check_recording_faithful "$WORK/case0_recording_is_faithful"; }

# The first use: typing at once, a calculation, a refused height's tone and message over the
# window, the help window by keys, Return on every button; the dialogs transient for the main
# window and nothing on the program's output but the protocol log asked for.
case1_first_use() {
    local dir="$WORK/case1_first_use"
    case_folder "$dir"
    set_output "$OUTPUT" 1920x1080 1 || { fail "the output did not take 1920x1080"; return; }
    start_wayland_app "$dir"
    open_main_window || return

    keys 80 -k Tab 180 -k Tab 30 -k Tab m -k Tab -k space
    check "typed at once, 80 kg, 180 cm, 30, m, Space: a BMI and normal weight" \
        poll 15 shows_result

    # From the calculate button back to the height box, which Shift+Tab selects whole.
    start_recording "$dir/recording.raw" || return
    keys -M shift -k Tab -k Tab -k Tab -m shift 99 -k Tab -k Tab -k Tab -k space
    answer_dialog "$NOTICE_TITLE" "the refused height" centred_over_main || return
    # The box opens only after the tone has been stopped.
    stop_recording_after 500
    check "the refused height sounds one tone of $REJECT_HZ Hz for $TONE_MS ms" measured \
        --frequency $REJECT_HZ --duration-ms $TONE_MS --tolerance-ms $TOLERANCE_MS
    # The calculate button has the focus; three Tabs reach the about button.
    keys -k Tab -k Tab -k Tab -k Return
    answer_dialog "$HELP_TITLE" "Return on the about button" || return

    # Erase, then calculate: the empty weight is refused, and the empty height then fails with
    # an error report. Neither dialog may leave the main window asking for attention.
    keys -M shift -k Tab -k Tab -m shift -k space -M shift -k Tab -m shift -k space
    if ! wait_active "^$NOTICE_TITLE\$" 15; then
        fail "calculating with nothing entered showed no message$(why_not_there)"
        return
    fi
    local message=$WIN_ID
    keys -k Return
    if ! wait_active "^$NOTICE_TITLE\$" 15 "$message"; then
        fail "the empty height showed no error report$(why_not_there)"
        return
    fi
    echo "  ok: the refused weight's message, then the error report"
    check "the main window does not ask for attention under the error report" main_not_urgent
    keys -k Return
    check "the main window has the keyboard again" wait_active "^$MAIN_TITLE" 10
    check "the main window does not ask for attention after the report" main_not_urgent
    check "the program never asked to activate one of its windows" never_asked_activation

    keys -k Tab -k Tab -k Return
    expect_exit "Return on the quit button" 0

    check "the message box was given the main window as its parent" \
        transient_for_title "$dir/app.log" "$NOTICE_TITLE" "$MAIN_TITLE"
    check "the help window was given the main window as its parent" \
        transient_for_title "$dir/app.log" "$HELP_TITLE" "$MAIN_TITLE"
    check "the program printed no warning" nothing_but_protocol "$dir/app.log"
}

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

# Too few physical pixels: the notice, Return ends the program, bmi.ini stays as it was.
case3_too_small() {
    local dir="$WORK/case3_too_small"
    case_folder "$dir"
    cp "$dir/bmi.ini" "$dir/original.ini"
    set_output "$OUTPUT" 899x1080 1 || { fail "the output did not take 899x1080"; return; }
    start_wayland_app "$dir"
    if wait_active "^$NOTICE_TITLE\$" 30; then
        echo "  ok: the notice appeared with the keyboard"
        keys -k Return
        expect_exit "Return on the notice" 0
    else
        fail "no notice$(why_not_there)"
    fi
    check "bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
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
    if main=$(wait_window "^$MAIN_TITLE" 30); then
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
run_case case1_first_use
run_case case2_scales
run_case case3_too_small
run_case case4_xwayland
run_case case5_two_outputs
run_case case6_no_compositor
run_case case7_screen_reader

summary
