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
# shellcheck source=desktop_helper.sh
source "${BASH_SOURCE[0]%/*}/desktop_helper.sh"

GNOME_TOOLS=(gnome-shell dbus-daemon gsettings python3 setpriv)
GNOME_PACKAGES='gnome-shell, dbus, libglib2.0-bin, python3-gi, util-linux'
GNOME_PID=
GNOME_BUS_PID=
GNOME_SYSTEM_BUS_PID=

# The usual start of a script under GNOME, given NAME and the script's arguments (see
# begin_user_run).
begin_gnome_run() {
    local name=$1
    shift
    begin_user_run "$name" bmi-gnome-test "$GNOME_PACKAGES" "${GNOME_TOOLS[@]}" -- "$@"
    copy_helper gnome_session.py
}

# ---------------------------------------------------------------------------------------------
# The desktop

gnome_settings() { as_user timeout 10 gsettings set "$@"; }

# The shell has started up and answers: its startup animation is over.
gnome_alive() { alive "$GNOME_PID"; }
gnome_up() { gnome_alive && ask_helper eval 'Main.layoutManager._startingUp' && [[ ${ANSWER[0]} == false ]]; }
# The overview, where the shell starts, has gone.
overview_hidden() { ask_helper eval 'Main.overview.visible || Main.overview.animationInProgress' && [[ ${ANSWER[0]} == false ]]; }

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
    start_helper gnome_session.py
    # Under load it took more than two minutes.
    if ! poll_while 300 gnome_alive -- gnome_up; then
        echo "  gnome-shell did not start:"
        sed 's/^/    /' "$WORK/gnome-shell.log" "$WORK/gnome_session.py.log"
        return 1
    fi
    if ! ask_helper eval 'Main.overview.hide()' || ! poll 15 overview_hidden; then
        echo "  gnome-shell kept its overview open"
        return 1
    fi
    # The seat has a keyboard only while an input session runs, and a program learns of it only
    # then: one for the whole run, as a desktop's keyboard is there before any program.
    ask_helper begin && return 0
    echo "  mutter gave no input session: ${ANSWER[*]}"
    return 1
}

stop_gnome() {
    stop_helper
    stop_tree "$GNOME_PID"
    GNOME_PID=
    stop_tree "$GNOME_BUS_PID"
    stop_tree "$GNOME_SYSTEM_BUS_PID"
    GNOME_BUS_PID=
    GNOME_SYSTEM_BUS_PID=
    unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
}

# What helper_driver.sh asks of a desktop.
DESKTOP_NAME="GNOME (gnome-shell)"
start_desktop() { start_gnome "$1"; }
stop_desktop() { stop_gnome; }
DESKTOP_PID_VAR=GNOME_PID
