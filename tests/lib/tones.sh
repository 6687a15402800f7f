# The program's tones as they are heard: the private sound server (pulse.sh) plays them into a
# null sink, parec records that sink's monitor, and tests/audio/tone_analysis.py measures pitch
# and length from the recording. Source it after xsession.sh; start_sound needs pulse.sh. It
# keeps RECORDING, FEEDER_PID and RECORDER_PID. The players and the recorder run as the run's
# user (AS_USER), on the program's server.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

TONE_TOOLS=(pulseaudio pacat parec pactl python3)
TONE_PACKAGES='pulseaudio, pulseaudio-utils, python3'
ANALYSE=("${BASH_SOURCE[0]%/*}/../audio/tone_analysis.py")

# The tones as the program sounds them, and how far the heard length may stray.
REJECT_HZ=1000
NOTICE_HZ=880
TONE_MS=250
TOLERANCE_MS=30
# A tone pacat plays in full must come back this exactly, or the recording itself is faulty.
REFERENCE_TOLERANCE_MS=3

# One rate and layout throughout, so that no stage resamples the recording.
RATE=48000
PCM_FORMAT=(--format=s16le "--rate=$RATE" --channels=1)
BYTES_PER_SECOND=$((2 * RATE))
SINK=bmi_probe

FEEDER_PID=
RECORDER_PID=
RECORDING=

# The server with a null sink whose monitor is recorded. Without norewinds the sink rewinds to
# mix a new stream in early, and its monitor loses that stream's first milliseconds (a 250 ms
# reference came back as 246 ms).
start_sound() {
    start_pulse "sink_name=$SINK rate=$RATE channels=1 format=s16le norewinds=1" || return 1
    # The monitor delivers only while the sink plays something; a silent stream keeps it
    # running, so the recording has no holes and its time is real time.
    "${AS_USER[@]}" pacat --playback --raw "${PCM_FORMAT[@]}" --latency-msec=20 --device="$SINK" \
        --stream-name=silence </dev/zero >"$WORK/feeder.log" 2>&1 &
    FEEDER_PID=$!
}

stop_recorder() {
    stop_pid "$RECORDER_PID"
    RECORDER_PID=
}

stop_sound() {
    stop_recorder
    stop_pid "$FEEDER_PID"
    FEEDER_PID=
    stop_pulse
}

# Records the sink's monitor into FILE until stop_recording_after, and returns once sound
# arrives: a fresh null sink delivers nothing for its first two seconds or so.
start_recording() {
    RECORDING=$1
    : >"$RECORDING"
    "${AS_USER[@]}" parec --raw "${PCM_FORMAT[@]}" --latency-msec=20 --device="$SINK.monitor" \
        --stream-name=recorder >"$RECORDING" 2>"$RECORDING.log" &
    RECORDER_PID=$!
    if ! poll 20 recorded_at_least $((BYTES_PER_SECOND / 4)); then
        fail "the recording did not start within 20 s"
        sed 's/^/    parec: /' "$RECORDING.log"
        return 1
    fi
}

recorded_at_least() { (($(stat -c %s "$RECORDING") >= $1)); }

# Goes on recording until MS more milliseconds of sound have come in, so that everything handed
# to the server by now has been played, then stops.
stop_recording_after() {
    local more=$1
    local until=$(($(stat -c %s "$RECORDING") + more * BYTES_PER_SECOND / 1000))
    poll 10 recorded_at_least "$until" || fail "the recording stalled"
    stop_recorder
}

# Reports what the analysis finds in the recording; OPTIONS are tone_analysis.py's.
measured() {
    local output rc=0
    output=$(python3 "${ANALYSE[@]}" --rate $RATE "$@" "$RECORDING") || rc=$?
    echo "    ${output//$'\n'/$'\n'    }"
    return "$rc"
}

# Checks in folder DIR that a reference tone pacat plays in full comes back at its own pitch and
# length; unless it does, a hole or a stretch in the recording would falsify every measurement.
check_recording_faithful() {
    local dir=$1
    mkdir -p "$dir"
    python3 "${ANALYSE[@]}" --rate $RATE --write-sine $REJECT_HZ --duration-ms $TONE_MS \
        "$dir/reference.raw"
    start_recording "$dir/recording.raw" || return
    as_user timeout 10 pacat --playback --raw "${PCM_FORMAT[@]}" --device="$SINK" \
        --stream-name=reference <"$dir/reference.raw" ||
        fail "pacat could not play the reference tone"
    stop_recording_after 500
    check "the reference tone is recorded at its own pitch and length" measured \
        --frequency $REJECT_HZ --duration-ms $TONE_MS --tolerance-ms $REFERENCE_TOLERANCE_MS
}
