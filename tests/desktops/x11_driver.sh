# The driver of the cases every desktop runs (cases.sh) on an X server: Xvfb with openbox, or with
# X11_WM=none a bare server. A script sources it after xsession.sh, mainwindow.sh and cases.sh.
# Keys go through xdotool in wtype's syntax, the windows are read through xdotool and xprop.
#
# On a bare server nothing gives the main window the keyboard: not at the start, and not when a
# dialog has closed, as X then hands it to the root window. There the driver gives it, as a
# window manager would, but only while no window has it; a dialog must take it itself, which
# Qt does for a modal window on X.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

X11_WM=${X11_WM:-openbox}
X11_DRIVER_DIR=${BASH_SOURCE[0]%/*}

# The designed place of the help window's frame, in physical pixels.
HELP_PLACE=(1231 367)

# On Windows 10 a window's frame has an invisible resize border left, right and below, which
# the program lets run off the screen's edge; Wine does not draw it, openbox draws its own
# frame in the place of the whole, so the frame seen here may pass those edges by that much.
if [[ -n ${E2E_WINE:-} ]]; then
    INVISIBLE_BORDER=7
else
    INVISIBLE_BORDER=0
fi

# Property PROPERTY of window ID, as xprop prints it.
property() { xprops -id "$1" "$2" 2>/dev/null; }
transient_for() { [[ $(property "$1" WM_TRANSIENT_FOR) == *"# $(printf '0x%x' "$2")" ]]; }

# Window ID asks for no attention: neither the window manager's state nor the window's own
# urgency hint (bit 8 of WM_HINTS' flags) says so.
not_urgent() {
    local flags
    # shellcheck disable=SC2016 # xprop's own format
    flags=$(xprops -id "$1" -f WM_HINTS 32i '$0\n' WM_HINTS 2>/dev/null) || flags=0
    flags=${flags##*)}
    [[ $flags =~ ^[0-9]+$ ]] || flags=0
    ! property "$1" _NET_WM_STATE | grep -q DEMANDS_ATTENTION && ((!(flags & 256)))
}

# The centre of window ID's frame, as "x y".
frame_centre() {
    local x y w h
    read -r x y w h < <(window_geometry "$1" frame) && echo $((x + w / 2)) $((y + h / 2))
}

# Window ID's frame is centred on window OVER's. Qt allows for a frame it has not seen yet, up to
# a 40-pixel title bar and 10-pixel sides; that much off centre still counts.
centred_on() {
    local -a box over
    read -ra box <<<"$(frame_centre "$1")" && read -ra over <<<"$(frame_centre "$2")" || return 1
    local dx=$((box[0] - over[0])) dy=$((box[1] - over[1]))
    ((dx * dx <= 20 * 20 && dy * dy <= 45 * 45))
}

# No window has the keyboard: it follows the pointer (a fresh server's PointerRoot, which
# xdotool cannot name), or it is with the root window or with none.
keyboard_nowhere() {
    local id root
    id=$(xdo getwindowfocus 2>/dev/null) || return 0
    root=$(xwin -root -int | sed -n 's/^xwininfo: Window id: \([0-9]*\).*/\1/p')
    [[ -z $id || $id == 0 || $id == "$root" ]]
}

desktop_screen() {
    stop_wm
    stop_xvfb
    start_xvfb "$1" || return 1
    [[ $X11_WM == none ]] || start_wm
}
start_program() { start_app "$1"; }
# wtype's arguments through xdotool: text typed, -k KEY pressed, -M KEY held, -m KEY let go.
desktop_keys() {
    while (($#)); do
        case $1 in
        -k) xdo key "$2" ;;
        -M) xdo keydown "$2" ;;
        -m) xdo keyup "$2" ;;
        *)
            xdo type --delay 30 "$1"
            shift
            continue
            ;;
        esac
        shift 2
    done
}
desktop_window() {
    local id x y w h
    id=$(find_window "$1" "${2:-}") || return 1
    if [[ $X11_WM == none && $1 == "^$MAIN_TITLE" ]] && keyboard_nowhere; then
        focus_window "$id" || true
    fi
    read -r x y w h < <(window_geometry "$id" frame) || return 1
    WIN_ID=$id WIN_X=$x WIN_Y=$y WIN_W=$w WIN_H=$h WIN_FOCUSED=False WIN_URGENT=True
    ! focused_on "$id" || WIN_FOCUSED=True
    ! not_urgent "$id" || WIN_URGENT=False
}
client_origin() { read -r MAIN_X MAIN_Y _ _ < <(window_geometry "$WIN_ID"); }
desktop_shot() { shot "$1"; }
desktop_close() { timeout "$X_TIMEOUT" python3 "$X11_DRIVER_DIR/../e2e/close_window.py" "$1"; }
took_keyboard() { :; }
child_of_main() { desktop_window "^$1\$" && transient_for "$WIN_ID" "$MAIN_ID"; }
printed_nothing() { test ! -s "$1/app.log"; }
# A message box is centred on its parent: by openbox, or on a bare server by Qt. The program
# puts the help window at its designed place, which lies over the main window's: there openbox
# draws its frame, or under Wine the frame Windows would have, less the invisible border.
placed_over_main() {
    SEEN="no window \"$1\""
    desktop_window "^$1\$" || return 1
    local id=$WIN_ID x y
    if [[ $1 == "$HELP_TITLE" ]]; then
        read -r x y _ _ < <(window_geometry "$id" frame) || return 1
        SEEN="its frame at $x,$y, designed for ${HELP_PLACE[0]},${HELP_PLACE[1]}"
        local dx=$((x - HELP_PLACE[0])) dy=$((y - HELP_PLACE[1]))
        ((dx * dx <= INVISIBLE_BORDER * INVISIBLE_BORDER && dy == 0))
        return
    fi
    SEEN="its frame's centre $(frame_centre "$id"), the main window's $(frame_centre "$MAIN_ID")"
    centred_on "$id" "$MAIN_ID"
}
