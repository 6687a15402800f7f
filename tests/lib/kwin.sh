# KDE Plasma's compositor, KWin (kwin_wayland), on a virtual screen, for the scripts that drive
# the real program. Source it after xsession.sh and atspi.sh, call begin_kwin_run and then
# start_kwin; it keeps KWIN_PID and WAYLAND_DISPLAY. KWin runs as the run's user (runuser.sh)
# with a session bus of its own. Input goes through KWin's fake input protocol, what KWin knows
# of the windows through a KWin script, both spoken by kwin_session.py for the whole run. Safe
# under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# shellcheck source=runuser.sh
source "${BASH_SOURCE[0]%/*}/runuser.sh"
# shellcheck source=desktop_helper.sh
source "${BASH_SOURCE[0]%/*}/desktop_helper.sh"

KWIN_TOOLS=(kwin_wayland dbus-daemon python3 convert setpriv)
KWIN_PACKAGES='kwin-wayland, plasma-wayland-protocols, dbus, python3-gi, imagemagick, util-linux'
KWIN_PID=
KWIN_BUS_PID=

# The usual start of a script under KWin, given NAME and the script's arguments (see
# begin_user_run).
begin_kwin_run() {
    local name=$1
    shift
    begin_user_run "$name" bmi-kwin-test "$KWIN_PACKAGES" "${KWIN_TOOLS[@]}" -- "$@"
    [[ -r /usr/share/plasma-wayland-protocols/fake-input.xml ]] ||
        abort_run "KWin's fake input protocol is missing (package plasma-wayland-protocols)"
    copy_helper kwin_session.py
    # kwin_wayland carries a file capability (to raise its limits), which a container may not
    # grant: there it does not start at all. A copy has none and runs anywhere.
    cp -- "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
    # No key repeat: a key pressed and let go is held while the helper waits for a processor,
    # and a client repeats it on its own once that passes the repeat delay.
    mkdir -p "$HOME/.config"
    printf '%s\n' '[Keyboard]' 'KeyRepeat=nothing' >"$HOME/.config/kcminputrc"
    give_to_user "$WORK"
}

# ---------------------------------------------------------------------------------------------
# The desktop

kwin_alive() { alive "$KWIN_PID"; }
kwin_up() { [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] && kwin_alive && kwin_on_bus; }
kwin_on_bus() {
    as_user timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null |
        grep -q 'boolean true'
}

# Starts KWin with one virtual screen of SIZE (e.g. 1920x1080) and waits until it takes input
# through the helper; says why when it does not.
start_kwin() {
    local size=$1
    start_private_bus kwin-session-bus || return 1
    KWIN_BUS_PID=$STARTED_BUS_PID
    export DBUS_SESSION_BUS_ADDRESS=$STARTED_BUS_ADDRESS
    export WAYLAND_DISPLAY=wayland-bmi
    rm -f -- "$WORK/kwin.log"
    # The checks that keep screenshots and fake input from other programs ask for a desktop
    # file that authorises the caller; the helper has none.
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        XDG_SESSION_TYPE=wayland "${AS_USER[@]}" "$WORK/kwin_wayland" --virtual \
        --width "${size%x*}" --height "${size#*x}" --socket "$WAYLAND_DISPLAY" \
        --no-lockscreen --no-global-shortcuts --no-kactivities >"$WORK/kwin.log" 2>&1 &
    KWIN_PID=$!
    if ! poll_while "$START_LIMIT" kwin_alive -- kwin_up; then
        echo "  KWin did not start:"
        show_log "$WORK/kwin.log"
        return 1
    fi
    # The helper's fake input device gives the seat its keyboard, which a program learns of
    # only if it is there when the program starts, as a desktop's keyboard is.
    start_helper kwin_session.py "$WORK/kwin.log"
    ask_helper windows && return 0
    echo "  KWin's helper did not start: ${ANSWER[*]}"
    show_log "$WORK/kwin_session.py.log"
    return 1
}

stop_kwin() {
    stop_helper
    stop_tree "$KWIN_PID"
    KWIN_PID=
    stop_tree "$KWIN_BUS_PID"
    KWIN_BUS_PID=
    unset DBUS_SESSION_BUS_ADDRESS
}

# What helper_driver.sh asks of a desktop.
DESKTOP_NAME="KDE Plasma's KWin"
start_desktop() { start_kwin "$1"; }
stop_desktop() { stop_kwin; }
DESKTOP_PID_VAR=KWIN_PID
