# The driver of the cases every desktop runs (cases.sh) for a Wayland desktop whose helper
# speaks for it (desktop_helper.sh): GNOME and KWin. A desktop's script sources it with cases.sh
# after the desktop's library, which defines DESKTOP_NAME (which desktop, for messages),
# start_desktop SIZE, stop_desktop and DESKTOP_PID_VAR (the variable that keeps the compositor's
# process), and calls begin_helper_desktop.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

SCREEN=
desktop_alive() { alive "${!DESKTOP_PID_VAR}"; }
desktop_screen() {
    [[ $SCREEN == "$1" ]] && desktop_alive && return 0
    stop_desktop
    SCREEN=
    start_desktop "$1" || abort_run "$DESKTOP_NAME did not start with a screen of $1 (above)"
    SCREEN=$1
}
start_program() { start_wayland_app "$1"; }
took_keyboard() { poll 10 took_activation; }
printed_nothing() { nothing_but_protocol "$1/app.log"; }
child_of_main() { desktop_window "^$1\$" && [[ $WIN_PARENT == "$MAIN_ID" ]]; }
first_use_ends() { check "the program never asked to activate one of its windows" never_asked_activation; }
desktop_keys() { ask_helper keys "$@"; }
desktop_window() { helper_window "$@"; }
desktop_shot() { helper_shot "$@"; }
desktop_close() { ask_helper close "$@"; }

# The usual start of such a script, given NAME (its library's begin_NAME_run) and the script's
# arguments: a desktop that scripts/setup installs, the program run as the run's user, natively
# on Wayland, and the desktop's sound server, a sink that plays nowhere, for the tones. NAME_KEEP=1
# keeps the work folder; it is also kept when a case fails.
begin_helper_desktop() {
    local name=$1
    shift
    # shellcheck disable=SC2034 # read by take_app_and_tools
    TOOLS_REQUIRED=1
    "begin_${name}_run" "$name" "$@"
    APP_CMD=("${AS_USER[@]}" "${APP_CMD[@]}")
    export QT_QPA_PLATFORM=wayland
    KEEP_WORK=${name^^}_KEEP
    # shellcheck source=../lib/pulse.sh
    source "${BASH_SOURCE[0]%/*}/../lib/pulse.sh"
    on_exit end_helper_desktop
    start_pulse "sink_name=$name" || abort_run "PulseAudio did not start"
}

stop_case() { stop_app; }

end_helper_desktop() {
    stop_case
    stop_desktop
    stop_pulse
    remove_run_user
    remove_work "${!KEEP_WORK:-0}"
}

# The compositor dies while the program runs: the program ends, and does not hang.
case_compositor_dies() {
    open_case case_compositor_dies || return
    local pid=${!DESKTOP_PID_VAR}
    { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null
    SCREEN=
    if wait_exit 15; then
        echo "  ok: the program ended when $DESKTOP_NAME died (exit status $APP_RC)"
    else
        fail "the program still runs 15 s after $DESKTOP_NAME died"
    fi
    stop_desktop
}
