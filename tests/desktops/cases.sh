# The cases every desktop runs, written once. A desktop's script sources it after its driver
# and mainwindow.sh, and defines what a case asks of a desktop:
#
#   desktop_screen WxH          the desktop shows one screen of W x H pixels (restarted if need be)
#   start_program DIR           the program starts in folder DIR
#   desktop_keys ARG...         keys to the window with the keyboard, as wtype takes them
#   desktop_window REGEX [EXCLUDED]
#                               sets WIN_ID, WIN_X, WIN_Y, WIN_W, WIN_H (the window's frame),
#                               WIN_FOCUSED, WIN_URGENT (True or False) and WIN_PARENT (the window
#                               it is transient for, 0 if none) from the first window whose title
#                               matches REGEX and is not in the list EXCLUDED
#   desktop_shot NAME           prints the name of a new screenshot of the whole desktop
#   desktop_close ID            the desktop closes window ID, as its close button would
#   placed_over_main TITLE      window TITLE stands over the main window as this desktop places
#                               a dialog over its parent; leaves what it saw in SEEN
#   took_keyboard               the program has taken the keyboard the desktop gave a window
#                               (on Wayland, once it has acknowledged the activation)
#   child_of_main TITLE         window TITLE was given the main window as its parent
#   printed_nothing DIR         the program's output in DIR/app.log holds no warning
#
# A driver may also define before_refusal DIR and after_refusal, run around the refused height
# of the first use, and first_use_ends, run at its end: checks only its desktop can make; and
# client_origin, which sets MAIN_X,MAIN_Y from the main window's WIN_* where the client area
# does not lie centred at the bottom of the frame.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

before_refusal() { :; }
after_refusal() { :; }
first_use_ends() { :; }

# ---------------------------------------------------------------------------------------------
# Helpers

# A case's folder with a plain bmi.ini, the run's user's.
case_folder() {
    mkdir -p "$1"
    write_plain_ini "$1"
    give_to_user "$1"
}

# Waits up to TIMEOUT seconds for a window whose title matches REGEX, and is not in the list
# EXCLUDED, to have the keyboard; keys sent then reach it.
# Usage: wait_focused REGEX TIMEOUT [EXCLUDED]
wait_focused() { poll_app "$2" focused_window "$1" "${3:-}" && took_keyboard; }
focused_window() { desktop_window "$@" && [[ $WIN_FOCUSED == True ]]; }

dialog_gone() { ! desktop_window "^$1\$" "" 2>/dev/null || [[ $WIN_ID != "$2" ]]; }

# Waits for the main window with the keyboard; MAIN_ID is it and MAIN_X,MAIN_Y where its client
# area begins: the frame less what the desktop or Qt draws around the designed size, as wide
# below as on either side.
open_main_window() {
    if ! wait_focused "^$MAIN_TITLE" "$START_LIMIT"; then
        fail "the main window did not appear with the keyboard$(why_not_there)"
        return 1
    fi
    MAIN_ID=$WIN_ID
    locate_main_window
}
locate_main_window() {
    desktop_window "^$MAIN_TITLE" || return 1
    MAIN_FRAME=("$WIN_X" "$WIN_Y" "$WIN_W" "$WIN_H")
    client_origin
}
# A driver that knows the client area itself defines its own.
client_origin() {
    local side=$(((WIN_W - MAIN_SIZE[0]) / 2))
    MAIN_X=$((WIN_X + side))
    MAIN_Y=$((WIN_Y + WIN_H - MAIN_SIZE[1] - side))
}

# The usual start of a case: folder NAME in WORK (CASE_DIR) with a plain bmi.ini, the desktop
# with a screen of 1920x1080, the program started there and its main window with the keyboard.
open_case() {
    CASE_DIR="$WORK/$1"
    case_folder "$CASE_DIR"
    desktop_screen 1920x1080 || { fail "the desktop did not show 1920x1080"; return 1; }
    start_program "$CASE_DIR"
    open_main_window
}

# A fresh screenshot shows normal weight and a BMI in the main window.
shows_result() {
    local file shown=1
    locate_main_window || return 1
    file=$(desktop_shot result) || return 1
    category_is "$file" "$NORMAL_WEIGHT" && bmi_shown "$file" && shown=0
    rm -f -- "$file"
    return "$shown"
}

# bmi.ini in folder DIR records a screen of WIDTH x HEIGHT.
records_screen() {
    grep -q $'^ScreenWidth='"$2"$'\r$' "$1/bmi.ini" && grep -q $'^ScreenHeight='"$3"$'\r$' "$1/bmi.ini"
}

# The main window asks for no attention.
main_not_urgent() { desktop_window "^$MAIN_TITLE" && [[ $WIN_URGENT == False ]]; }

# Waits for dialog TITLE with the keyboard, opened by WHAT; checks that it stands over the main
# window, its child, closes it by Return and waits for the main window to have the keyboard
# again.
answer_dialog() {
    local title=$1 what=$2 id
    if ! wait_focused "^$title\$" 15; then
        fail "$what did not open \"$title\" with the keyboard$(why_not_there)"
        return 1
    fi
    echo "  ok: $what opens \"$title\" with the keyboard"
    id=$WIN_ID
    check "\"$title\" belongs to the main window" child_of_main "$title"
    if ! check "\"$title\" stands over the main window" poll 10 placed_over_main "$title"; then
        echo "    $SEEN"
    fi
    desktop_keys -k Return
    check "Return closes \"$title\"" poll 10 dialog_gone "$title" "$id"
    check "the main window has the keyboard again" wait_focused "^$MAIN_TITLE" 10
}

# For a desktop that centres a dialog on its parent: the window titled TITLE has its centre
# within 20 pixels of the main window's, both measured where the desktop shows them now (under
# load sway was seen to move the main window after it first had the keyboard); SEEN says where
# they were.
centred_over_main() {
    SEEN="the desktop shows no window \"$1\""
    desktop_window "^$1\$" || return 1
    local x=$((WIN_X + WIN_W / 2)) y=$((WIN_Y + WIN_H / 2))
    locate_main_window || return 1
    local main_x=$((MAIN_FRAME[0] + MAIN_FRAME[2] / 2)) main_y=$((MAIN_FRAME[1] + MAIN_FRAME[3] / 2))
    SEEN="its centre $x,$y, the main window's $main_x,$main_y"
    local dx=$((x - main_x)) dy=$((y - main_y))
    ((dx * dx <= 400 && dy * dy <= 400))
}

# ---------------------------------------------------------------------------------------------
# Cases

# The first use: typing at once, a calculation and its colour, a refused height's message over
# the window, the help window by keys, Return on every button; the error report over the window
# with the keyboard and back, and no window asking for attention.
case_first_use() {
    open_case case_first_use || return
    check "bmi.ini records the screen of 1920x1080" records_screen "$CASE_DIR" 1920 1080

    desktop_keys 80 -k Tab 180 -k Tab 30 -k Tab m -k Tab -k space
    check "typed at once, 80 kg, 180 cm, 30, m, Space: a BMI and normal weight" \
        poll 15 shows_result

    # From the calculate button back to the height box, which Shift+Tab selects whole.
    before_refusal "$CASE_DIR" || return
    desktop_keys -M shift -k Tab -k Tab -k Tab -m shift 99 -k Tab -k Tab -k Tab -k space
    answer_dialog "$NOTICE_TITLE" "the refused height" || return
    after_refusal
    # The calculate button has the focus; three Tabs reach the about button.
    desktop_keys -k Tab -k Tab -k Tab -k Return
    answer_dialog "$HELP_TITLE" "Return on the about button" || return

    # Erase, then calculate: the empty weight is refused, and the empty height then fails with
    # an error report. Neither dialog may leave the main window asking for attention.
    desktop_keys -M shift -k Tab -k Tab -m shift -k space -M shift -k Tab -m shift -k space
    if ! wait_focused "^$NOTICE_TITLE\$" 15; then
        fail "calculating with nothing entered showed no message$(why_not_there)"
        return
    fi
    local message=$WIN_ID
    desktop_keys -k Return
    check "Return closes the refused weight's message" poll 10 dialog_gone "$NOTICE_TITLE" "$message"
    if ! wait_focused "^$NOTICE_TITLE\$" 15; then
        fail "the empty height showed no error report$(why_not_there)"
        return
    fi
    check "the main window does not ask for attention under the error report" main_not_urgent
    answer_dialog "$NOTICE_TITLE" "the error report" || return
    check "the main window does not ask for attention after the report" main_not_urgent

    desktop_keys -k Tab -k Tab -k Return
    expect_exit "Return on the quit button" 0
    first_use_ends
    check "the program printed no warning" printed_nothing "$CASE_DIR"
}

# The desktop closes the main window, as its close button would: the program ends.
case_closed_by_desktop() {
    open_case case_closed_by_desktop || return
    desktop_close "$MAIN_ID" || { fail "the desktop could not close the main window"; return; }
    expect_exit "closing the main window" 0
}

# Too few pixels: the notice with the keyboard, Return ends the program, bmi.ini stays as it was.
case_too_small() {
    local dir="$WORK/case_too_small"
    case_folder "$dir"
    cp "$dir/bmi.ini" "$dir/original.ini"
    desktop_screen 899x1080 || { fail "the desktop did not show 899x1080"; return; }
    start_program "$dir"
    if wait_focused "^$NOTICE_TITLE\$" "$START_LIMIT"; then
        echo "  ok: the notice appeared with the keyboard"
        desktop_keys -k Return
        expect_exit "Return on the notice" 0
    else
        fail "no notice$(why_not_there)"
    fi
    check "bmi.ini is unchanged byte for byte" cmp "$dir/original.ini" "$dir/bmi.ini"
}

# The small screen first: a desktop that must start again for another screen size then does so
# once.
SHARED_CASES=(case_too_small case_first_use case_closed_by_desktop)
