#!/usr/bin/env bash
# Runs the real program on a virtual X screen and drives it as a user would: keys, clicks,
# screenshots. No window manager runs, so a window's position is its client area's position.
# It also runs the cases every desktop runs (desktops/cases.sh), through the X11 driver on the
# bare server.
#
# Usage: run_e2e.sh PATH/TO/bmi, or run_e2e.sh COMMAND [ARGUMENTS...] that starts the program.
# Needs Xvfb, xdotool, xwininfo and xprop (x11-utils) and import/convert (ImageMagick). python3,
# when present, lets the close-box case send the close request a window manager would send.
# E2E_KEEP=1 keeps the work folder (screenshots, logs); it is also kept when a case fails.
# E2E_WINE=1 says the program is the Windows one under Wine; what cannot be checked there is
# named in the output.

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
# shellcheck disable=SC2034 # read by the driver
X11_WM=none
# shellcheck source=../desktops/x11_driver.sh
source "$HERE/../desktops/x11_driver.sh"

begin_x_run e2e "$@"

cleanup() {
    stop_app
    stop_xvfb
    remove_work "${E2E_KEEP:-0}"
}
on_exit cleanup

# The help window's client size, as its form gives it.
read_place HELP_FORM u_hilfe ''
HELP_SIZE=("${HELP_FORM[@]:2}")

# ---------------------------------------------------------------------------------------------
# Cases

case1_normal_start() {
    local dir="$WORK/case1_normal_start"
    mkdir -p "$dir"
    # Comments, keys in any case, a quoted and two hexadecimal values, no line end at the end.
    # shellcheck disable=SC2016 # the dollar is a hexadecimal prefix for the program
    printf '%s\r\n' \
        '; BMI settings' \
        '[Init]' \
        '; size and place of the window' \
        'fensterbreit="417"' \
        'FENSTERHOEHE=$154' \
        'FensterLinks=0x4B0' \
        'fensterOBEN=150' \
        'screenwidth=640' \
        '' \
        '[Language]' \
        '; DEU or ENG' >"$dir/bmi.ini"
    printf 'LANGUAGE=ENG' >>"$dir/bmi.ini"
    printf '%s\r\n' \
        '; BMI settings' \
        '[Init]' \
        '; size and place of the window' \
        'fensterbreit=417' \
        'FENSTERHOEHE=340' \
        'FensterLinks=1200' \
        'fensterOBEN=150' \
        'screenwidth=1280' \
        'ScreenHeight=1024' \
        '' \
        '[Language]' \
        '; DEU or ENG' \
        'LANGUAGE=ENG' >"$dir/expected.ini"

    start_xvfb 1280x1024 || { fail "no X server"; return; }
    open_main "$dir" || return
    check "main window title is \"$MAIN_TITLE\" (is \"$(xdo getwindowname "$MAIN")\")" \
        window_title_is "$MAIN" "$MAIN_TITLE"
    local x y w h
    read -r x y w h < <(window_geometry "$MAIN") ||
        { fail "no geometry for the main window"; return; }
    check "main window client is ${MAIN_SIZE[0]}x${MAIN_SIZE[1]} (is ${w}x$h)" \
        main_size_is_design "$w" "$h"
    if [[ -n ${E2E_WINE:-} ]]; then
        note "not checked under Wine: with no window manager the main window's frame is not drawn, yet the program places it with its frame (client at $x,$y)"
    else
        check "main window lies fully on the 1280x1024 screen (at $x,$y)" \
            on_screen "$x" "$y" "$w" "$h" 1280 1024
    fi
    check "bmi.ini was rewritten as expected" cmp "$dir/expected.ini" "$dir/bmi.ini"

    local before
    before=$(shot before)
    check "category display starts without a colour" category_not "$before" "$NORMAL_WEIGHT"

    # Typing at once is the first use of the cases every desktop runs; here the settings matter.
    focus_window "$MAIN" || fail "main window did not take the keyboard focus"
    press_tab "$TABS_TO_QUIT"
    xdo key Return
    expect_exit "Return on the quit button" 0
    check "bmi.ini is not touched at the end" cmp "$dir/expected.ini" "$dir/bmi.ini"
}

# Clicks the back button of help window ID and waits until the window has gone. Wine draws a
# frame of its own around this tool window, inside the X window; the client area, of the form's
# size, sits at its bottom, as far from the left as from the right edge.
click_back() {
    local w h
    read -r _ _ w h < <(window_geometry "$1") || return 1
    local inset_x=$(((w - HELP_SIZE[0]) / 2))
    local inset_y=$((h - HELP_SIZE[1] - inset_x))
    click "$1" $((HELP_BACK_AT[0] + inset_x)) $((HELP_BACK_AT[1] + inset_y))
    poll 10 window_gone "$1"
}

# Presses Return on help window ID's back button and waits until the window has gone. Wine
# without a window manager gives the help window no keyboard, so there it is clicked; the
# desktops test presses Return on it under openbox, for the Windows program too.
close_help() {
    if [[ -n ${E2E_WINE:-} ]]; then
        click_back "$1"
    else
        confirm_notice "$1"
    fi
}

case2_invalid_entries() {
    local dir="$WORK/case2_invalid_entries"
    open_on_screen "$dir" 1280x1024 || return

    enter_values '80,0' 99 6 x
    calculate

    local seen="" box i
    for i in 1 2 3; do
        if ! box=$(wait_window "^$NOTICE_TITLE\$" 15 "$seen"); then
            fail "message box $i of 3 did not appear"
            return
        fi
        echo "  ok: message box $i of 3 appeared"
        seen+=" $box"
        check "message box $i is titled \"$NOTICE_TITLE\"" window_title_is "$box" "$NOTICE_TITLE"
        check "message box $i closes on Return" confirm_notice "$box"
    done
    # A fourth box would come before the press had ended and would keep the main window from
    # taking a click; the help window opening shows the press over without one.
    click "$MAIN" "${ABOUT_AT[@]}"
    local help
    if help=$(wait_window "^$HELP_TITLE" 15); then
        echo "  ok: no further message box; the main window takes clicks again"
        check "Return on the back button closes the help window" close_help "$help"
    elif box=$(find_window "^$NOTICE_TITLE\$" "$seen"); then
        fail "an unexpected fourth message box appeared"
        confirm_notice "$box"
    else
        fail "the about button did not open the help window after the third message box"
    fi
    # The help window lay over the displays; the main window repaints that part in its own time.
    check "no BMI value is shown" poll 10 bmi_blank_on_screen
    local after
    after=$(shot after)
    check "category display has no normal-weight colour" category_not "$after" "$NORMAL_WEIGHT"
    check "program is still running" app_alive
}

case3_error_report() {
    local dir="$WORK/case3_error_report"
    open_on_screen "$dir" 1280x1024 || return

    enter_values '80,0' '' 30 m
    calculate
    local report
    if ! report=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no error report for the empty height box"
        return
    fi
    echo "  ok: error report appeared for the empty height box"
    check "error report is titled \"$NOTICE_TITLE\"" window_title_is "$report" "$NOTICE_TITLE"
    check "Return (OK) closes the error report" confirm_notice "$report"

    # The second report shows that the program went on after OK.
    calculate
    if ! report=$(wait_window "^$NOTICE_TITLE\$" 15 "$report"); then
        fail "no error report on the second try$(why_not_there)"
        return
    fi
    echo "  ok: error report appeared again"
    check "program is still running after OK" app_alive
    check "main window is still shown" window_viewable "$MAIN"
    # OK has the focus; Tab moves it to Abort, Space presses the focused button.
    keys_to "$report" Tab space || return
    expect_exit "Abort" non-zero
}

case4_help_window() {
    local dir="$WORK/case4_help_window"
    open_on_screen "$dir" 1280x1024 || return

    focus_window "$MAIN" || true
    click "$MAIN" "${ABOUT_AT[@]}"
    local help
    if ! help=$(wait_window "^$HELP_TITLE" 15); then
        fail "help window \"$HELP_TITLE\" did not appear"
        return
    fi
    echo "  ok: help window appeared"
    check "help window title is \"$HELP_TITLE\" (is \"$(xdo getwindowname "$help")\")" \
        window_title_is "$help" "$HELP_TITLE"
    local x y w h
    if read -r x y w h < <(window_geometry "$help"); then
        if [[ -n ${E2E_WINE:-} ]]; then
            note "not checked under Wine: its own frame around the help window is wider than the one the program places (at $x,$y ${w}x$h)"
        else
            check "help window lies fully on the screen" on_screen "$x" "$y" "$w" "$h" 1280 1024
        fi
    else
        fail "no geometry for the help window"
    fi

    # The help window is modal: the main window's quit button must not react. The program takes
    # the clicks in order, so once the back button's click has closed the help window the quit
    # click has been dealt with too.
    click "$MAIN" "${QUIT_AT[@]}"
    check "back button closes the help window" click_back "$help"
    check "main window ignored the quit button while the help window was open" app_alive
    check "main window is still shown" window_viewable "$MAIN"

    # Without a window manager only a sent WM_DELETE_WINDOW stands for the close box.
    local how
    if command -v python3 >/dev/null; then
        how="the close box (WM_DELETE_WINDOW)"
        timeout "$X_TIMEOUT" python3 "$HERE/close_window.py" "$MAIN" || fail "could not send the close request"
    else
        how="the quit button"
        note "python3 is missing, so nothing can stand in for the close box; using the quit button"
        click "$MAIN" "${QUIT_AT[@]}"
    fi
    expect_exit "$how" 0
}

main_window_absent() { ! xdo search --name "^$MAIN_TITLE" >/dev/null 2>&1; }

# SIZE is below the minimum: only the notice may show, and bmi.ini stays as it was.
too_small() {
    local size=$1 dir="$WORK/case5_small_screen.$1"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    cp "$dir/bmi.ini" "$dir/original.ini"
    start_xvfb "$size" || { fail "no X server for $size"; return; }
    start_app "$dir"

    local notice="" deadline=$((SECONDS + 30)) main_seen=0
    while ((SECONDS < deadline)); do
        main_window_absent || main_seen=1
        notice=$(find_window "^$NOTICE_TITLE\$") && break
        app_alive || break
        sleep 0.2
    done
    if [[ -z $notice ]]; then
        fail "$size: no notice window \"$NOTICE_TITLE\"$(why_not_there)"
    else
        echo "  ok: $size: notice window appeared"
        main_window_absent || main_seen=1
        check "$size: notice is titled \"$NOTICE_TITLE\"" window_title_is "$notice" "$NOTICE_TITLE"
        keys_to "$notice" Return && expect_exit "$size: Return" 0
    fi
    if ((main_seen)); then fail "$size: a main window appeared"; else echo "  ok: $size: no main window"; fi
    check "$size: bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
    stop_app
    stop_xvfb
}

ini_has_screen() {
    grep -q $'^ScreenWidth=900\r$' "$1" && grep -q $'^ScreenHeight=500\r$' "$1"
}

# Too narrow a screen is one of the cases every desktop runs.
case5_small_screen() {
    too_small 1920x499

    local dir="$WORK/case5_small_screen.900x500"
    open_on_screen "$dir" 900x500 || return
    echo "  ok: 900x500: main window appeared"
    local x y w h
    read -r x y w h < <(window_geometry "$MAIN") ||
        { fail "900x500: no geometry for the main window"; return; }
    if [[ -n ${E2E_WINE:-} ]]; then
        note "900x500: not checked under Wine: with no window manager the main window keeps its designed top there (at $x,$y ${w}x$h)"
    else
        check "900x500: main window lies fully on the screen (at $x,$y ${w}x$h)" \
            on_screen "$x" "$y" "$w" "$h" 900 500
    fi
    check "900x500: bmi.ini records the screen size" ini_has_screen "$dir/bmi.ini"
    focus_window "$MAIN" || true
    click "$MAIN" "${QUIT_AT[@]}"
    expect_exit "900x500: quit button" 0
}

# A settings file the user has made read-only is left exactly as it is; the program starts
# with what it read.
case6_read_only_settings() {
    local dir="$WORK/case6_read_only_settings"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    chmod a-w "$dir/bmi.ini"
    cp -p "$dir/bmi.ini" "$dir/original.ini"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    open_main "$dir" || return
    echo "  ok: main window appeared"
    focus_window "$MAIN" || true
    click "$MAIN" "${QUIT_AT[@]}"
    expect_exit "quit button" 0
    check "read-only bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
    check "bmi.ini is still read-only" test "$(stat -c %a "$dir/bmi.ini")" = \
        "$(stat -c %a "$dir/original.ini")"
}

no_help_window() { ! find_window "^$HELP_TITLE" >/dev/null; }
# No message box but ID is open.
only_notice() { ! find_window "^$NOTICE_TITLE\$" "$1" >/dev/null; }

# Clicks given while the tone of a refused entry sounds wait until the press that sounded it has
# been handled: About opens the help window only after its message box, Clear empties the boxes
# only after the check (no error report for an empty height), a second Return gives its message
# after the first.
case7_input_during_tone() {
    local dir="$WORK/case7_input_during_tone" notice help
    open_on_screen "$dir" 1280x1024 || return

    enter_values '80,0' 99 30 m
    # Calculate and at once About, as a quick hand does: the second click comes during the tone.
    xdo mousemove --window "$MAIN" "${CALCULATE_AT[@]}" click 1 \
        mousemove --window "$MAIN" "${ABOUT_AT[@]}" click 1
    if ! notice=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no message box for the refused height$(why_not_there)"
        return
    fi
    check "the help window waits for the message box" no_help_window
    confirm_notice "$notice" || fail "Return did not close the message box"
    if help=$(wait_window "^$HELP_TITLE" 15); then
        echo "  ok: the help window opens after the message box"
        close_help "$help" || fail "Return did not close the help window"
    else
        fail "About clicked during the tone was lost"
    fi

    enter_values '80,0' 99 30 m
    xdo mousemove --window "$MAIN" "${CALCULATE_AT[@]}" click 1 \
        mousemove --window "$MAIN" "${CLEAR_AT[@]}" click 1
    if notice=$(wait_window "^$NOTICE_TITLE\$" 15); then
        confirm_notice "$notice" || fail "Return did not close the message box"
        check "Clear during the tone: no error report follows" no_notice
    else
        fail "no message box for the refused height$(why_not_there)"
    fi

    # Return twice on the calculate button, where enter_values leaves the focus.
    enter_values '80,0' 99 30 m
    xdo key Return Return
    local first second
    if ! first=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no message box for the first Return$(why_not_there)"
        return
    fi
    check "one message box at a time" only_notice "$first"
    confirm_notice "$first" || fail "Return did not close the first message box"
    if second=$(wait_window "^$NOTICE_TITLE\$" 15 "$first"); then
        echo "  ok: the second Return gives its own message after the first"
        confirm_notice "$second" || fail "Return did not close the second message box"
    else
        fail "the second Return was lost"
    fi
    check "no third message box" no_notice
    check "program is still running" app_alive
}

# A KDE session's dark colour scheme, which Qt reads from kdeglobals, written under folder DIR.
DARK_WINDOW=49,54,59
write_dark_kdeglobals() {
    mkdir -p "$1"
    local text=239,240,241 window=$DARK_WINDOW view=35,38,41
    printf '%s\n' '[Colors:Button]' "BackgroundNormal=$window" "ForegroundNormal=$text" '' \
        '[Colors:Selection]' 'BackgroundNormal=61,174,233' 'ForegroundNormal=252,252,252' '' \
        '[Colors:Tooltip]' "BackgroundNormal=$window" "ForegroundNormal=$text" '' \
        '[Colors:View]' "BackgroundNormal=$view" "ForegroundNormal=$text" \
        'ForegroundInactive=161,169,177' '' \
        '[Colors:Window]' "BackgroundNormal=$window" "ForegroundNormal=$text" \
        'ForegroundInactive=161,169,177' >"$1/kdeglobals"
}

# The text inside the place X Y W H of the main window in FILE reads on its background; WHAT
# names it.
check_readable() {
    local what=$1 file=$2 ok=0
    local -a area
    read -ra area <<<"$(inside "${@:3}")"
    readable "$file" $((MAIN_X + area[0])) $((MAIN_Y + area[1])) "${area[2]}" "${area[3]}" || ok=1
    check "$what reads on its background (contrast $CONTRAST:1)" test "$ok" -eq 0
}

# In a dark KDE colour scheme every text reads on its background: the BMI display, the category,
# the title and request panels, a message box and the help window.
case8_dark_scheme() {
    local dir="$WORK/case8_dark_scheme"
    if [[ -n ${E2E_WINE:-} ]]; then
        note "not checked under Wine: Qt for Windows takes its colours from Windows, not kdeglobals"
        return
    fi
    mkdir -p "$dir"
    write_plain_ini "$dir"
    write_dark_kdeglobals "$dir/config"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$dir/config" \
        open_main "$dir" || return

    local file
    file=$(shot dark-window) || { fail "no screenshot"; return; }
    # The scheme was taken: the window is dark.
    check "the window takes the dark scheme" \
        test "$(pixel "$file" $((MAIN_X + 2)) $((MAIN_Y + 2)))" == "$DARK_WINDOW"

    enter_values '80,0' 180 30 m
    calculate
    poll 15 shows_normal_weight || fail "no normal weight shown"
    check_readable "the BMI display" "$LAST_SHOT" "${BMI_DISPLAY[@]}"
    check_readable "the category" "$LAST_SHOT" "${CATEGORY_DISPLAY[@]}"
    check_readable "the title panel" "$LAST_SHOT" "${TITLE_PANEL[@]}"
    check_readable "the request panel" "$LAST_SHOT" "${REQUEST_PANEL[@]}"

    local box x y w h
    click "$MAIN" "${HEIGHT_AT[@]}"
    xdo key ctrl+a BackSpace
    calculate
    if box=$(wait_window "^$NOTICE_TITLE\$" 15) && read -r x y w h < <(window_geometry "$box"); then
        file=$(shot dark-notice)
        local ok=0
        readable "$file" "$x" "$y" "$w" "$h" || ok=1
        check "the error report reads (contrast $CONTRAST:1)" test "$ok" -eq 0
        confirm_notice "$box" || fail "Return did not close the error report"
    else
        fail "no error report for the empty height$(why_not_there)"
    fi
    click "$MAIN" "${ABOUT_AT[@]}"
    if box=$(wait_window "^$HELP_TITLE" 15) && read -r x y w h < <(window_geometry "$box"); then
        file=$(shot dark-help)
        local ok=0
        readable "$file" "$x" "$y" "$w" "$h" || ok=1
        check "the help window reads (contrast $CONTRAST:1)" test "$ok" -eq 0
        focus_window "$box" || true
        xdo key Return
        poll 10 window_gone "$box" || fail "Return did not close the help window"
    else
        fail "the help window did not open$(why_not_there)"
    fi
}

run_case case1_normal_start
run_case case2_invalid_entries
run_case case3_error_report
run_case case4_help_window
run_case case5_small_screen
run_case case6_read_only_settings
run_case case7_input_during_tone
run_case case8_dark_scheme
if [[ -n ${E2E_WINE:-} ]]; then
    # The desktops test runs them for the Windows program under openbox.
    note "the cases every desktop runs are not run under Wine here: with no window manager Wine gives no dialog the keyboard"
else
    for name in "${SHARED_CASES[@]}"; do
        run_case "$name"
    done
fi

summary
