# A PulseAudio server of the script's own with a null sink, so that nothing is heard and no
# client waits for a sound card. Source it after xsession.sh and after setting XDG_RUNTIME_DIR;
# it keeps PULSE_PID.
# shellcheck shell=bash

PULSE_PID=

# Every client below talks to the private server only, and none may start a server of its own.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-native"
export PULSE_CLIENTCONFIG="$WORK/client.conf"
printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
unset PULSE_SINK PULSE_SOURCE PULSE_COOKIE

pulse_answers() { alive "$PULSE_PID" && timeout 5 pactl info >/dev/null 2>&1; }

# Starts the server with a null sink of module ARGUMENTS (sink_name=... and more), no start-up
# script, no session bus and no display, and its socket in the private runtime folder.
start_pulse() {
    (
        unset DISPLAY DBUS_SESSION_BUS_ADDRESS
        exec pulseaudio --system=false --daemonize=no -n --exit-idle-time=-1 --disable-shm=yes \
            --use-pid-file=no --log-target=stderr -L "module-null-sink $1" \
            -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-native auth-anonymous=1"
    ) >"$WORK/pulseaudio.log" 2>&1 &
    PULSE_PID=$!
    if ! poll 20 pulse_answers; then
        echo "PulseAudio did not start:"
        sed 's/^/    /' "$WORK/pulseaudio.log"
        return 1
    fi
}

stop_pulse() {
    stop_pid "$PULSE_PID"
    PULSE_PID=
}
