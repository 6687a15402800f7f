#!/usr/bin/env bash
# Runs the real program on a virtual X screen and drives it as a user would: keys, clicks,
# screenshots. No window manager runs, so a window's position is its client area's position.
#
# Usage: run_e2e.sh PATH/TO/bmi
# Needs Xvfb, xdotool, xwininfo (x11-utils) and import/convert (ImageMagick). python3, when
# present, lets the close-box case send the close request a window manager would send.
# E2E_KEEP=1 keeps the work folder (screenshots, logs); it is also kept when a case fails.

set -uo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 PATH/TO/bmi" >&2
    exit 2
fi
BMI=$(realpath -- "$1") || exit 2
if [[ ! -x $BMI ]]; then
    echo "not an executable program: $1" >&2
    exit 2
fi
HERE=$(cd -- "$(dirname -- "$0")" && pwd)

for tool in Xvfb xdotool xwininfo import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (packages xvfb, xdotool, x11-utils, imagemagick)"
        exit 77
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-e2e.XXXXXX") || exit 2
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"

use_x_screen
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---------------------------------------------------------------------------------------------
# Processes

cleanup() {
    stop_app
    stop_xvfb
    remove_work "${E2E_KEEP:-0}"
}
on_exit cleanup

# Waits up to TIMEOUT seconds for the program to end on its own; APP_RC gets its exit status.
wait_exit() {
    poll "$1" app_ended || return 1
    wait "$APP_PID" 2>/dev/null
    APP_RC=$?
    APP_PID=
}

# Tells whether a window is missing because the program has already ended.
why_not_there() {
    if app_alive; then
        echo " within the time allowed"
    else
        wait "$APP_PID" 2>/dev/null
        echo ": the program ended with exit status $?"
    fi
}

window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
window_gone() { ! window_viewable "$1"; }

# Sets WIN_X, WIN_Y, WIN_W, WIN_H.
window_geometry() {
    local geometry
    geometry=$(xdo getwindowgeometry --shell "$1") || return 1
    WIN_X=$(sed -n 's/^X=//p' <<<"$geometry")
    WIN_Y=$(sed -n 's/^Y=//p' <<<"$geometry")
    WIN_W=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    WIN_H=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    [[ -n $WIN_X && -n $WIN_Y && -n $WIN_W && -n $WIN_H ]]
}

focused_on() { [[ $(xdo getwindowfocus 2>/dev/null) == "$1" ]]; }

focus_window() {
    xdo windowfocus "$1"
    poll 10 focused_on "$1"
}

# Clicks at client position X,Y of window ID.
click() { xdo mousemove --window "$1" "$2" "$3" click 1; }

# Saves the whole screen under a new name and prints that name.
shot() {
    local file
    file=$(mktemp --suffix="-$1.png" "$WORK/shot.XXXXXX") || return 1
    import -window root "$file" 2>/dev/null || return 1
    echo "$file"
}

# Prints "r,g,b" (0..255) of the pixel at absolute X,Y in FILE.
pixel() {
    local f="p{$2,$3}"
    convert "$1" -format "%[fx:round(255*$f.r)],%[fx:round(255*$f.g)],%[fx:round(255*$f.b)]" info:
}

# Prints the darkest channel value (0..1) of the W x H area at absolute X,Y in FILE.
darkest() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:minima]' info:
}

# The window has been drawn once its background at client 2,2 is no longer the black root.
painted() {
    local file colour
    file=$(shot painted) || return 1
    colour=$(pixel "$file" $((WIN_X + 2)) $((WIN_Y + 2)))
    rm -f -- "$file"
    [[ $colour != 0,0,0 ]]
}

# ---------------------------------------------------------------------------------------------
# Reporting

note() { echo "  note: $1"; }

run_case() {
    begin_case "$1"
    "$1"
    stop_app
    stop_xvfb
    end_case "$1"
}

# ---------------------------------------------------------------------------------------------
# The main window, in client pixels as designed

MAIN_TITLE='Raza ZAZ'
MAIN_W=417
MAIN_H=340
HEIGHT_AT=(189 137)
CALCULATE_AT=(60 308) # the button keeps its left edge and sizes itself to its caption
QUIT_AT=(325 308)
ABOUT_AT=(325 99)
HELP_TITLE='BMI - HIlfe'
HELP_BACK_AT=(357 156)
NORMAL_WEIGHT=198,224,180
# Corners inside the category display (224,256 186x22), clear of its centred caption.
CATEGORY_POINTS=(228 259 406 259 228 275 406 275)
# Inside the BMI display (165,256 48x24), clear of its bevel.
BMI_TEXT_AREA=(169 260 40 16)

write_plain_ini() {
    printf '[Init]\r\nFensterBreit=417\r\nFensterHoehe=340\r\nFensterLinks=1200\r\nFensterOben=150\r\n\r\n[Language]\r\nLanguage=ENG\r\n' >"$1/bmi.ini"
}

# Starts the program in folder DIR and waits until its main window is drawn; MAIN gets the
# window, WIN_* its geometry.
open_main() {
    local dir=$1
    start_app "$dir"
    if ! MAIN=$(wait_window "^$MAIN_TITLE" 30); then
        fail "main window \"$MAIN_TITLE\" did not appear$(why_not_there)"
        return 1
    fi
    if ! window_geometry "$MAIN"; then
        fail "no geometry for the main window"
        return 1
    fi
    if ! poll 15 painted; then
        fail "main window was not drawn within 15 s"
        return 1
    fi
}

category_is() {
    local file=$1 colour=$2 i
    for ((i = 0; i < ${#CATEGORY_POINTS[@]}; i += 2)); do
        [[ $(pixel "$file" $((WIN_X + CATEGORY_POINTS[i])) $((WIN_Y + CATEGORY_POINTS[i + 1]))) == "$colour" ]] ||
            return 1
    done
}

# None of the sample points has COLOUR.
category_not() {
    local file=$1 colour=$2 i
    for ((i = 0; i < ${#CATEGORY_POINTS[@]}; i += 2)); do
        [[ $(pixel "$file" $((WIN_X + CATEGORY_POINTS[i])) $((WIN_Y + CATEGORY_POINTS[i + 1]))) != "$colour" ]] ||
            return 1
    done
}

# Dark pixels inside the white BMI display mean a value is shown there.
bmi_shown() {
    local v
    v=$(darkest "$1" $((WIN_X + BMI_TEXT_AREA[0])) $((WIN_Y + BMI_TEXT_AREA[1])) \
        "${BMI_TEXT_AREA[2]}" "${BMI_TEXT_AREA[3]}") || return 1
    awk -v v="$v" 'BEGIN { exit !(v < 0.5) }'
}
bmi_blank() {
    local v
    v=$(darkest "$1" $((WIN_X + BMI_TEXT_AREA[0])) $((WIN_Y + BMI_TEXT_AREA[1])) \
        "${BMI_TEXT_AREA[2]}" "${BMI_TEXT_AREA[3]}") || return 1
    awk -v v="$v" 'BEGIN { exit !(v > 0.9) }'
}

shows_normal_weight() {
    LAST_SHOT=$(shot category) && category_is "$LAST_SHOT" "$NORMAL_WEIGHT"
}

# Enters the four values; the weight box is reached by Shift+Tab from the height box, which
# selects its whole content as keyboard entry does. Leaving a box commits it.
enter_values() {
    local weight=$1 height=$2 age=$3 sex=$4
    focus_window "$MAIN" || fail "main window did not take the keyboard focus"
    click "$MAIN" "${HEIGHT_AT[@]}"
    xdo key shift+Tab
    [[ -n $weight ]] && xdo type --delay 30 "$weight"
    xdo key Tab
    [[ -n $height ]] && xdo type --delay 30 "$height"
    xdo key Tab
    [[ -n $age ]] && xdo type --delay 30 "$age"
    xdo key Tab
    [[ -n $sex ]] && xdo type --delay 30 "$sex"
    xdo key Tab
}

window_title_is() { [[ $(xdo getwindowname "$1") == "$2" ]]; }

on_screen() {
    local screen_w=$1 screen_h=$2
    ((WIN_X >= 0 && WIN_Y >= 0 && WIN_X + WIN_W <= screen_w && WIN_Y + WIN_H <= screen_h))
}

main_size_is_design() { ((WIN_W == MAIN_W && WIN_H == MAIN_H)); }

exited_with() { [[ $APP_RC == "$1" ]]; }
exited_non_zero() { [[ -n $APP_RC && $APP_RC != 0 ]]; }

# Presses Return on the notice window ID and waits until it has gone.
confirm_notice() {
    focus_window "$1" || true
    xdo key Return
    poll 10 window_gone "$1"
}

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
    check "main window client is ${MAIN_W}x${MAIN_H} (is ${WIN_W}x${WIN_H})" main_size_is_design
    check "main window lies fully on the 1280x1024 screen (at $WIN_X,$WIN_Y)" on_screen 1280 1024
    check "bmi.ini was rewritten as expected" cmp "$dir/expected.ini" "$dir/bmi.ini"

    local before
    before=$(shot before)
    check "category display starts without a colour" category_not "$before" "$NORMAL_WEIGHT"

    enter_values '80,0' 180 30 m
    click "$MAIN" "${CALCULATE_AT[@]}"
    check "80 kg, 180 cm, 30 years, m: category shows normal weight RGB($NORMAL_WEIGHT)" \
        poll 15 shows_normal_weight
    check "a BMI value is shown" bmi_shown "$LAST_SHOT"
    note "the BMI digits are not compared: text cannot be read from pixels"

    click "$MAIN" "${QUIT_AT[@]}"
    if wait_exit 15; then
        check "quit button ends the program with exit status 0 (was $APP_RC)" exited_with 0
    else
        fail "quit button did not end the program within 15 s"
    fi
    check "bmi.ini is not touched at the end" cmp "$dir/expected.ini" "$dir/bmi.ini"
}

case2_invalid_entries() {
    local dir="$WORK/case2_invalid_entries"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    open_main "$dir" || return

    enter_values '80,0' 99 6 x
    click "$MAIN" "${CALCULATE_AT[@]}"

    local seen="" box i
    for i in 1 2 3; do
        if ! box=$(wait_window '^BMI$' 15 "$seen"); then
            fail "message box $i of 3 did not appear"
            return
        fi
        echo "  ok: message box $i of 3 appeared"
        seen+=" $box"
        check "message box $i is titled \"BMI\"" window_title_is "$box" BMI
        check "message box $i closes on Return" confirm_notice "$box"
    done
    sleep 1 # nothing to wait for: a fourth box must not come
    if box=$(find_window '^BMI$' "$seen"); then
        fail "an unexpected fourth message box appeared"
        confirm_notice "$box"
    else
        echo "  ok: no further message box"
    fi
    local after
    after=$(shot after)
    check "category display has no normal-weight colour" category_not "$after" "$NORMAL_WEIGHT"
    check "no BMI value is shown" bmi_blank "$after"
    check "program is still running" app_alive
}

case3_error_report() {
    local dir="$WORK/case3_error_report"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    open_main "$dir" || return

    enter_values '80,0' '' 30 m
    click "$MAIN" "${CALCULATE_AT[@]}"
    local report
    if ! report=$(wait_window '^BMI$' 15); then
        fail "no error report for the empty height box"
        return
    fi
    echo "  ok: error report appeared for the empty height box"
    check "error report is titled \"BMI\"" window_title_is "$report" BMI
    check "Return (OK) closes the error report" confirm_notice "$report"
    sleep 0.5
    check "program is still running after OK" app_alive
    check "main window is still shown" window_viewable "$MAIN"

    click "$MAIN" "${CALCULATE_AT[@]}"
    if ! report=$(wait_window '^BMI$' 15 "$report"); then
        fail "no error report on the second try"
        return
    fi
    echo "  ok: error report appeared again"
    focus_window "$report" || true
    # OK has the focus; Tab moves it to Abort, Space presses the focused button.
    xdo key Tab space
    if wait_exit 15; then
        check "Abort ends the program with a non-zero exit status (was $APP_RC)" exited_non_zero
    else
        fail "Abort did not end the program within 15 s"
    fi
}

case4_help_window() {
    local dir="$WORK/case4_help_window"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    open_main "$dir" || return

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
    local main_x=$WIN_X main_y=$WIN_Y
    window_geometry "$help" && check "help window lies fully on the screen" on_screen 1280 1024
    WIN_X=$main_x WIN_Y=$main_y

    # The help window is modal: the main window's quit button must not react.
    click "$MAIN" "${QUIT_AT[@]}"
    sleep 1
    check "main window ignores clicks while the help window is open" app_alive
    check "help window stays open meanwhile" window_viewable "$help"

    click "$help" "${HELP_BACK_AT[@]}"
    check "back button closes the help window" poll 10 window_gone "$help"
    check "program is still running" app_alive

    # Without a window manager only a sent WM_DELETE_WINDOW stands for the close box.
    local how
    if command -v python3 >/dev/null; then
        how="the close box (WM_DELETE_WINDOW)"
        python3 "$HERE/close_window.py" "$MAIN" || fail "could not send the close request"
    else
        how="the quit button"
        note "python3 is missing, so nothing can stand in for the close box; using the quit button"
        click "$MAIN" "${QUIT_AT[@]}"
    fi
    if wait_exit 15; then
        check "$how ends the program with exit status 0 (was $APP_RC)" exited_with 0
    else
        fail "$how did not end the program within 15 s"
    fi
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
        notice=$(find_window '^BMI$') && break
        app_alive || break
        sleep 0.2
    done
    if [[ -z $notice ]]; then
        fail "$size: no notice window \"BMI\"$(why_not_there)"
    else
        echo "  ok: $size: notice window appeared"
        main_window_absent || main_seen=1
        check "$size: notice is titled \"BMI\"" window_title_is "$notice" BMI
        focus_window "$notice" || true
        xdo key Return
        if wait_exit 15; then
            check "$size: Return ends the program with exit status 0 (was $APP_RC)" exited_with 0
        else
            fail "$size: the program did not end within 15 s after Return"
        fi
    fi
    if ((main_seen)); then fail "$size: a main window appeared"; else echo "  ok: $size: no main window"; fi
    check "$size: bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
    stop_app
    stop_xvfb
}

ini_has_screen() {
    grep -q $'^ScreenWidth=900\r$' "$1" && grep -q $'^ScreenHeight=500\r$' "$1"
}

case5_small_screen() {
    too_small 899x1080
    too_small 1920x499

    local dir="$WORK/case5_small_screen.900x500"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 900x500 || { fail "no X server for 900x500"; return; }
    open_main "$dir" || return
    echo "  ok: 900x500: main window appeared"
    check "900x500: main window lies fully on the screen (at $WIN_X,$WIN_Y ${WIN_W}x${WIN_H})" \
        on_screen 900 500
    check "900x500: bmi.ini records the screen size" ini_has_screen "$dir/bmi.ini"
    focus_window "$MAIN" || true
    click "$MAIN" "${QUIT_AT[@]}"
    if wait_exit 15; then
        check "900x500: quit button ends the program with exit status 0 (was $APP_RC)" exited_with 0
    else
        fail "900x500: quit button did not end the program within 15 s"
    fi
}

run_case case1_normal_start
run_case case2_invalid_entries
run_case case3_error_report
run_case case4_help_window
run_case case5_small_screen

echo "$PASSED passed, $FAILED failed"
[[ $FAILED -eq 0 ]]
