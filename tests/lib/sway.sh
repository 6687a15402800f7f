# A Wayland compositor (sway, headless) for the scripts that drive the real program or time it.
# Source it after xsession.sh and call begin_sway_run; it keeps SWAY_PID, WAYLAND_DISPLAY and
# SWAYSOCK. sway refuses to run as root: run as root, the compositor and every client run as an
# unprivileged user made for the run and removed after it (runuser.sh). Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=runuser.sh
source "${BASH_SOURCE[0]%/*}/runuser.sh"

SWAY_TOOLS=(sway swaymsg wtype grim python3 setpriv)
SWAY_PACKAGES='sway, wtype, grim, python3, util-linux'
SWAY_PID=
KEYBOARD_PID=

# The usual start of a script under sway, given NAME and the script's arguments (see
# begin_user_run).
begin_sway_run() {
    local name=$1
    shift
    begin_user_run "$name" bmi-wayland-test "$SWAY_PACKAGES" "${SWAY_TOOLS[@]}" -- "$@"
    unset SWAYSOCK
}

# ---------------------------------------------------------------------------------------------
# The compositor

sway_ready() { [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY && -S $SWAYSOCK ]] && alive "$SWAY_PID"; }

# Starts sway headless with one output; its X server (for XWayland) starts with the first client.
start_sway() {
    local config="$WORK/sway.config"
    # No key repeat: a key that wtype presses and lets go is held while wtype waits for a
    # processor, and a client repeats it on its own once that passes the repeat delay. wtype's
    # keyboards take the setting only outside sway's keyboard group.
    printf '%s\n' 'xwayland enable' 'default_border normal' 'seat * keyboard_grouping none' \
        'input type:keyboard repeat_rate 0' >"$config"
    give_to_user "$config"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${AS_USER[@]}" sway --config "$config" >"$WORK/sway.log" 2>&1 &
    SWAY_PID=$!
    export WAYLAND_DISPLAY=wayland-1
    # sway names its socket after its user and its own process, which setpriv became.
    SWAYSOCK="$XDG_RUNTIME_DIR/sway-ipc.$(as_user id -u).$SWAY_PID.sock"
    export SWAYSOCK
    if ! poll "$START_LIMIT" sway_ready; then
        echo "  sway did not start:"
        sed 's/^/    /' "$WORK/sway.log"
        return 1
    fi
    # A client learns of a keyboard only when the seat has one, and keys sent before it has
    # asked for it are lost. Each wtype brings a keyboard of its own and takes it away again;
    # this one, idle, stays for the whole run, as a desktop's keyboard does.
    "${AS_USER[@]}" wtype -s 2147483647 >"$WORK/keyboard.log" 2>&1 &
    KEYBOARD_PID=$!
    poll 10 keyboard_there
}
keyboard_there() { sway_msg -t get_inputs -r | grep -q '"type": "keyboard"'; }

stop_sway() {
    stop_pid "$KEYBOARD_PID"
    KEYBOARD_PID=
    stop_tree "$SWAY_PID"
    SWAY_PID=
}

sway_msg() { as_user timeout "$X_TIMEOUT" swaymsg "$@"; }

# Prints what sway knows of the outputs or the windows, as one line each, from Python's reading of
# its JSON: QUERY is outputs or windows.
sway_list() {
    local kind=$1
    if [[ $kind == outputs ]]; then
        sway_msg -t get_outputs -r
    else
        sway_msg -t get_tree -r
    fi | python3 -c '
import json, signal, sys
# A caller that has found its window stops reading.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
kind = sys.argv[1]
data = json.load(sys.stdin)
if kind == "outputs":
    for o in data:
        if o["active"]:
            m = o["current_mode"]
            print(o["name"], m["width"], m["height"], o["scale"], o["transform"], o["focused"])
else:
    def walk(node, output):
        if node.get("type") == "output":
            output = node["name"]
        if node.get("pid") is not None:
            r, w = node["rect"], node["window_rect"]
            print(node["id"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
                  node["focused"], node.get("urgent", False), output, node.get("shell"),
                  node.get("name") or "")
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child, output)
    walk(data, None)
' "$kind"
}

# Sets output NAME as "WIDTHxHEIGHT SCALE TRANSFORM" and waits until sway shows it so.
set_output() {
    local name=$1 mode=$2 scale=$3 transform=${4:-normal}
    sway_msg output "$name" mode "$mode" scale "$scale" transform "$transform" >/dev/null || return 1
    poll 10 output_is "$name" "${mode%x*} ${mode#*x} $scale $transform"
}
output_is() {
    local line
    line=$(sway_list outputs | grep "^$1 ") || return 1
    read -r _ w h s t _ <<<"$line"
    [[ "$w $h $(awk -v s="$s" 'BEGIN { print s + 0 }') $t" == "$2" ]]
}

# Sets WIN_ID, WIN_X, WIN_Y, WIN_W, WIN_H (the client area in logical pixels), WIN_FOCUSED,
# WIN_URGENT, WIN_OUTPUT and WIN_SHELL from the first window whose title matches REGEX and is not
# in the list EXCLUDED.
sway_window() {
    local regex=$1 excluded=${2:-} id x y w h focused urgent output shell title
    while read -r id x y w h focused urgent output shell title; do
        [[ $title =~ $regex && " $excluded " != *" $id "* ]] || continue
        WIN_ID=$id WIN_X=$x WIN_Y=$y WIN_W=$w WIN_H=$h
        WIN_FOCUSED=$focused WIN_URGENT=$urgent WIN_OUTPUT=$output WIN_SHELL=$shell
        return 0
    done < <(sway_list windows)
    return 1
}

# Waits up to TIMEOUT seconds for such a window to have the keyboard focus, giving up early when
# the program has ended.
# Usage: wait_focused_window REGEX TIMEOUT [EXCLUDED]
wait_focused_window() { poll_app "$2" sway_focused "$1" "${3:-}"; }
sway_focused() { sway_window "$@" && [[ $WIN_FOCUSED == True ]]; }

sway_window_gone() { ! sway_window "^$1\$" 2>/dev/null || [[ $WIN_ID != "$2" ]]; }

# Types into the focused window: wtype's arguments (text, -k KEY). A fresh virtual keyboard can
# lose the first key of a call, so every call begins with a Shift press and release.
keys() { as_user wtype -M shift -m shift "$@"; }

# Saves the whole desktop under a new name with NAME in it and prints that name.
wl_shot() {
    local file
    file=$(mktemp --suffix="-$1.png" "$WORK/shot.XXXXXX") || return 1
    rm -f -- "$file"
    as_user grim "$WORK/grim.png" 2>/dev/null && mv -- "$WORK/grim.png" "$file" || return 1
    echo "$file"
}
