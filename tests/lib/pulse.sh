# A PulseAudio server of the script's own with a null sink, so that nothing is heard and no
# client waits for a sound card. Source it after xsession.sh and after setting WORK and
# XDG_RUNTIME_DIR (under sway.sh: after begin_sway_run); it keeps PULSE_PID. The server and the
# clients started here run as the run's user (AS_USER), as the program does.
# shellcheck shell=bash

PULSE_PID=

# Every client below talks to the private server only, and none may start a server of its own.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-native"
export PULSE_CLIENTCONFIG="$WORK/client.conf"
printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
# Read by the run's user's clients too; one that cannot read it would start a server itself.
chmod 644 "$PULSE_CLIENTCONFIG"
unset PULSE_SINK PULSE_SOURCE PULSE_COOKIE

pulse_answers() { alive "$PULSE_PID" && as_user timeout 5 pactl info >/dev/null 2>&1; }

# Starts the server with a null sink of module ARGUMENTS (sink_name=... and more), no start-up
# script, no session bus and no display, and its socket in the private runtime folder.
start_pulse() {
    (
        unset DISPLAY DBUS_SESSION_BUS_ADDRESS
        exec "${AS_USER[@]}" pulseaudio --system=false --daemonize=no -n --exit-idle-time=-1 \
            --disable-shm=yes --use-pid-file=no --log-target=stderr -L "module-null-sink $1" \
            -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-native auth-anonymous=1"
    ) >"$WORK/pulseaudio.log" 2>&1 &
    PULSE_PID=$!
    if ! poll "$START_LIMIT" pulse_answers; then
        echo "PulseAudio did not start:"
        sed 's/^/    /' "$WORK/pulseaudio.log"
        return 1
    fi
}

stop_pulse() {
    stop_pid "$PULSE_PID"
    PULSE_PID=
}

# A second server, at socket SOCKET, with no output at all: it takes connections and refuses
# every playback stream. It keeps REFUSING_PID; stop it with stop_pid.
REFUSING_PID=
refusing_answers() { alive "$REFUSING_PID" && PULSE_SERVER="unix:$1" as_user timeout 5 pactl info >/dev/null 2>&1; }
start_refusing_pulse() {
    local socket=$1
    (
        unset DISPLAY DBUS_SESSION_BUS_ADDRESS
        exec "${AS_USER[@]}" pulseaudio --system=false --daemonize=no -n --exit-idle-time=-1 \
            --disable-shm=yes --use-pid-file=no --log-target=stderr \
            -L "module-native-protocol-unix socket=$socket auth-anonymous=1"
    ) >"$WORK/refusing-pulseaudio.log" 2>&1 &
    REFUSING_PID=$!
    poll 20 refusing_answers "$socket"
}
