# GNOME's desktop as its users meet it: gnome-shell, headless and natively on Wayland, for the
# scripts that drive the real program. Source it after xsession.sh and atspi.sh, call
# begin_gnome_run and then start_gnome; it keeps GNOME_PID and WAYLAND_DISPLAY. gnome-shell runs
# as the run's user (runuser.sh) with a session bus of its own, and a second one in the place of
# the system bus, where it looks for the login manager. Input goes through mutter's remote
# desktop interface, what the shell knows of the windows through its Eval call, both spoken by
# gnome_session.py for the whole run. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=runuser.sh
source "${BASH_SOURCE[0]%/*}/runuser.sh"

GNOME_TOOLS=(gnome-shell dbus-daemon gsettings python3 setpriv)
GNOME_PACKAGES='gnome-shell, dbus, libglib2.0-bin, python3-gi, util-linux'
GNOME_HELPER_SOURCE="${BASH_SOURCE[0]%/*}/gnome_session.py"
GNOME_PID=
GNOME_BUS_PID=
GNOME_SYSTEM_BUS_PID=
GNOME_HELPER_PID=
# What a request to gnome_session.py answered, a line an element.
ANSWER=()

# The usual start of a script under GNOME, given NAME and the script's arguments (see
# begin_user_run).
begin_gnome_run() {
    local name=$1
    shift
    begin_user_run "$name" bmi-gnome-test "$GNOME_PACKAGES" "${GNOME_TOOLS[@]}" -- "$@"
    # The helper is read by the run's user, who may not enter the source tree.
    cp -- "$GNOME_HELPER_SOURCE" "$WORK/gnome_session.py"
    give_to_user "$WORK/gnome_session.py"
}

# ---------------------------------------------------------------------------------------------
# The desktop

gnome_settings() { as_user timeout 10 gsettings set "$@"; }

# The shell has started up and answers: its startup animation is over.
gnome_up() { alive "$GNOME_PID" && gnome_ask eval 'Main.layoutManager._startingUp' && [[ ${ANSWER[0]} == false ]]; }
# The overview, where the shell starts, has gone.
overview_hidden() { gnome_ask eval 'Main.overview.visible || Main.overview.animationInProgress' && [[ ${ANSWER[0]} == false ]]; }

# Starts gnome-shell with one virtual monitor of SIZE (e.g. 1920x1080) and mutter's
# experimental FEATURES (a gsettings list, e.g. "['scale-monitor-framebuffer']"), and waits until
# it shows an empty desktop; says why when it does not.
start_gnome() {
    local size=$1 features=${2:-[]}
    start_private_bus gnome-system-bus || return 1
    GNOME_SYSTEM_BUS_PID=$STARTED_BUS_PID
    export DBUS_SYSTEM_BUS_ADDRESS=$STARTED_BUS_ADDRESS
    start_private_bus gnome-session-bus || return 1
    GNOME_BUS_PID=$STARTED_BUS_PID
    export DBUS_SESSION_BUS_ADDRESS=$STARTED_BUS_ADDRESS
    # The pointer goes to the top left corner before each click, which must not open the
    # overview; no screen lock or blanking in the middle of a run; no key repeat, which turns a
    # key held while the sender waits for a processor into several. No picture on the desktop:
    # gnome-shell 43 forks to start ibus-daemon while a thread of its loads the picture, and
    # when that thread holds a lock of GLib's type system at the fork, the child, which runs
    # JavaScript before exec, waits for the lock for ever, and the shell for the child.
    if ! gnome_settings org.gnome.desktop.interface enable-hot-corners false ||
        ! gnome_settings org.gnome.desktop.session idle-delay 0 ||
        ! gnome_settings org.gnome.desktop.background picture-options none ||
        ! gnome_settings org.gnome.desktop.peripherals.keyboard repeat false ||
        ! gnome_settings org.gnome.mutter experimental-features "$features"; then
        echo "  GNOME's settings could not be written"
        return 1
    fi
    XDG_SESSION_TYPE=wayland "${AS_USER[@]}" gnome-shell --headless --wayland --no-x11 \
        --unsafe-mode --virtual-monitor "$size" >"$WORK/gnome-shell.log" 2>&1 &
    GNOME_PID=$!
    # The display is the first in our own runtime folder.
    export WAYLAND_DISPLAY=wayland-0
    # A coprocess would be ended with the subshell of a command substitution; a pair of named
    # pipes keeps the helper for the whole run.
    rm -f -- "$WORK/gnome.requests" "$WORK/gnome.answers"
    mkfifo -m 600 "$WORK/gnome.requests" "$WORK/gnome.answers"
    give_to_user "$WORK/gnome.requests"
    give_to_user "$WORK/gnome.answers"
    "${AS_USER[@]}" /usr/bin/python3 "$WORK/gnome_session.py" <"$WORK/gnome.requests" \
        >"$WORK/gnome.answers" 2>"$WORK/gnome_session.log" &
    GNOME_HELPER_PID=$!
    exec {GNOME_REQUESTS}>"$WORK/gnome.requests" {GNOME_ANSWERS}<"$WORK/gnome.answers"
    # Under load it took more than two minutes.
    if ! poll 300 gnome_up; then
        echo "  gnome-shell did not start:"
        sed 's/^/    /' "$WORK/gnome-shell.log" "$WORK/gnome_session.log"
        return 1
    fi
    if ! gnome_ask eval 'Main.overview.hide()' || ! poll 15 overview_hidden; then
        echo "  gnome-shell kept its overview open"
        return 1
    fi
    # The seat has a keyboard only while an input session runs, and a program learns of it only
    # then: one for the whole run, as a desktop's keyboard is there before any program.
    gnome_ask begin && return 0
    echo "  mutter gave no input session: ${ANSWER[*]}"
    return 1
}

stop_gnome() {
    if [[ -n $GNOME_HELPER_PID ]]; then
        exec {GNOME_REQUESTS}>&- {GNOME_ANSWERS}<&-
        stop_pid "$GNOME_HELPER_PID"
        GNOME_HELPER_PID=
    fi
    stop_tree "$GNOME_PID"
    GNOME_PID=
    stop_tree "$GNOME_BUS_PID"
    stop_tree "$GNOME_SYSTEM_BUS_PID"
    GNOME_BUS_PID=
    GNOME_SYSTEM_BUS_PID=
    unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
}

# Sends REQUEST (see gnome_session.py) and reads its answer into ANSWER; fails, with the reason
# in ANSWER, when the helper refused or did not answer within 20 seconds.
gnome_ask() {
    [[ -n $GNOME_HELPER_PID ]] || return 1
    local line
    ANSWER=()
    printf '%s\n' "$*" >&"$GNOME_REQUESTS" || return 1
    while IFS= read -r -t 20 line <&"$GNOME_ANSWERS"; do
        [[ $line == . ]] && break
        ANSWER+=("$line")
    done
    [[ $line == . && ${ANSWER[0]:-} == ok ]] || return 1
    ANSWER=("${ANSWER[@]:1}")
}

# ---------------------------------------------------------------------------------------------
# What a case asks of the desktop

# Sets WIN_ID, WIN_X, WIN_Y, WIN_W, WIN_H (the frame in the stage's pixels, the title bar Qt
# draws included), WIN_FOCUSED, WIN_URGENT (True or False) and WIN_PARENT (the window it is
# transient for, or 0) from the first window whose title matches REGEX and is not in the list
# EXCLUDED.
gnome_window() {
    local regex=$1 excluded=${2:-} line id x y w h focused urgent parent title
    gnome_ask windows || return 1
    for line in "${ANSWER[@]}"; do
        read -r id x y w h focused urgent parent title <<<"$line"
        [[ $title =~ $regex && " $excluded " != *" $id "* ]] || continue
        WIN_ID=$id WIN_X=$x WIN_Y=$y WIN_W=$w WIN_H=$h
        WIN_FOCUSED=${focused^} WIN_URGENT=${urgent^} WIN_PARENT=$parent
        return 0
    done
    return 1
}

# Types into the focused window: wtype's arguments (text, -k KEY, -M KEY, -m KEY).
gnome_keys() { gnome_ask keys "$@"; }

# Clicks at X,Y of the stage.
gnome_click() { gnome_ask pointer "$1" "$2" && gnome_ask click; }

# The shell closes window ID, as its close button would.
gnome_close() { gnome_ask close "$1"; }

# Saves the whole stage under a new name with NAME in it and prints that name.
gnome_shot() {
    local file
    file=$(mktemp --suffix="-$1.png" "$WORK/shot.XXXXXX") || return 1
    rm -f -- "$file"
    # The shell writes it as the run's user, into a folder of that user's.
    gnome_ask shot "$file" && [[ -s $file ]] || return 1
    echo "$file"
}
