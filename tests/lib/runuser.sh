# A user of its own for a desktop that refuses to run as root (sway, gnome-shell), and the usual
# start of a script that runs the program under such a desktop. Source it after xsession.sh.
# Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

RUN_USER=
RUN_USER_MADE=0

# The run's user: who runs the script, or under root system user NAME without a home, made now;
# AS_USER (process.sh) then runs commands as that user.
make_run_user() {
    ((EUID == 0)) || return 0
    RUN_USER=$1
    if ! id -u "$RUN_USER" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$RUN_USER" || return 1
        RUN_USER_MADE=1
    fi
    AS_USER=(setpriv --reuid="$RUN_USER" --regid="$RUN_USER" --clear-groups --)
}

# A run in another tree that found the user there is not ended by this one: the user stays while
# any process runs as it.
remove_run_user() {
    ((RUN_USER_MADE)) || return 0
    runs_processes "$RUN_USER" || userdel "$RUN_USER" 2>/dev/null || true
    RUN_USER_MADE=0
}

# Ends the run's user's part of a script that goes on as the user who started it: the user is
# removed as remove_run_user does, and commands run as the script's own user again.
leave_run_user() {
    remove_run_user
    RUN_USER=
    AS_USER=()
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
give_to_user() { [[ -z $RUN_USER ]] || chown -R "$RUN_USER:" "$1"; }

# The usual start of a script under a Wayland compositor, given NAME, the USER to run as under
# root, the PACKAGES that bring the TOOLs and the script's arguments: the program (or a command
# that starts it), the tools, a private WORK folder owned by the run's user, with HOME and
# XDG_RUNTIME_DIR in it. Ends the script with 2 on wrong arguments and 77 (skipped) when a tool
# is missing. Usage: begin_user_run NAME USER PACKAGES TOOL... -- ARG...
begin_user_run() {
    local name=$1 user=$2 packages=$3
    shift 3
    take_app_and_tools "$packages" "$@"
    make_run_user "$user" || abort_run "no user to run the compositor as"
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
    as_user test -x "${APP_CMD[0]}" || abort_run "${RUN_USER:-this user} cannot run ${APP_CMD[0]}"
    # Qt takes the compositor's scale alone; the C locale's decimal mark is a point.
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
        QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_STYLE_OVERRIDE \
        QT_QPA_PLATFORMTHEME DISPLAY WAYLAND_DISPLAY
    export LC_ALL=C.UTF-8
    locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' || export LC_ALL=C
}

