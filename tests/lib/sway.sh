# A Wayland compositor (sway, headless) for the scripts that drive the real program or time it.
# Source it after xsession.sh and call begin_sway_run; it keeps SWAY_PID, WAYLAND_DISPLAY and
# SWAYSOCK. sway refuses to run as root: run as root, the compositor and every client run as an
# unprivileged user made for the run and removed after it. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

SWAY_TOOLS=(sway swaymsg wtype grim python3 setpriv)
SWAY_PACKAGES='sway, wtype, grim, python3, util-linux'
SWAY_PID=
KEYBOARD_PID=
SWAY_USER=
SWAY_USER_MADE=0

# The run's user: who runs the script, or under root a system user without a home, made now;
# AS_USER (tests/lib/xsession.sh) then runs commands as that user.
make_sway_user() {
    ((EUID == 0)) || return 0
    SWAY_USER=bmi-wayland-test
    if ! id -u "$SWAY_USER" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$SWAY_USER" || return 1
        SWAY_USER_MADE=1
    fi
    AS_USER=(setpriv --reuid="$SWAY_USER" --regid="$SWAY_USER" --clear-groups --)
}

# A run in another tree that found the user there is not ended by this one: the user stays while
# any process runs as it.
remove_sway_user() {
    ((SWAY_USER_MADE)) || return 0
    runs_processes "$SWAY_USER" || userdel "$SWAY_USER" 2>/dev/null || true
    SWAY_USER_MADE=0
}

# Some process runs as USER (a process's folder in /proc belongs to its user; ps may be missing).
runs_processes() {
    local uid dir
    uid=$(id -u "$1" 2>/dev/null) || return 1
    for dir in /proc/[0-9]*; do
        [[ $(stat -c %u "$dir" 2>/dev/null) != "$uid" ]] || return 0
    done
    return 1
}

# Hands folder DIR (and what is in it) to the run's user.
give_to_user() { [[ -z $SWAY_USER ]] || chown -R "$SWAY_USER:" "$1"; }

# The usual start of a script under the compositor, given NAME and the script's arguments: the
# program (or a command that starts it), sway's tools, a private WORK folder owned by the run's
# user. Ends the script with 2 on wrong arguments and 77 (skipped) when a tool is missing.
begin_sway_run() {
    local name=$1
    shift
    take_app_and_tools "$SWAY_PACKAGES" "${SWAY_TOOLS[@]}" -- "$@"
    make_sway_user || abort_run "no user to run the compositor as"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-$name.XXXXXX") || exit 2
    chmod 755 "$WORK"
    export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # A build tree in a folder the run's user may not enter (root's home): the program and the
    # libraries beside it, which it loads from there, are copied where that user may.
    if ! as_user test -x "${APP_CMD[0]}" && [[ -f ${APP_CMD[0]} ]]; then
        mkdir "$WORK/program"
        cp -- "${APP_CMD[0]}" "$WORK/program/"
        cp -- "${APP_CMD[0]%/*}"/*.so* "$WORK/program/" 2>/dev/null || true
        APP_CMD[0]=$WORK/program/${APP_CMD[0]##*/}
    fi
    give_to_user "$WORK"
    as_user test -x "${APP_CMD[0]}" || abort_run "${SWAY_USER:-this user} cannot run ${APP_CMD[0]}"
    # Qt takes the compositor's scale alone; the C locale's decimal mark is a point.
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
        QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_STYLE_OVERRIDE \
        QT_QPA_PLATFORMTHEME DISPLAY WAYLAND_DISPLAY SWAYSOCK
    export LC_ALL=C.UTF-8
    locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' || export LC_ALL=C
}

# ---------------------------------------------------------------------------------------------
# The compositor

sway_ready() { [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY && -S $SWAYSOCK ]] && alive "$SWAY_PID"; }

# Starts sway headless with one output; its X server (for XWayland) starts with the first client.
start_sway() {
    local config="$WORK/sway.config"
    printf '%s\n' 'xwayland enable' 'default_border normal' >"$config"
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
wait_focused_window() {
    local regex=$1 timeout=$2 excluded=${3:-}
    local deadline=$((SECONDS + timeout))
    while :; do
        sway_window "$regex" "$excluded" && [[ $WIN_FOCUSED == True ]] && return 0
        app_alive || return 1
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
}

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
