#!/usr/bin/env bash
# Listens to the real program's tones: a private PulseAudio server plays them into a null sink,
# parec records that sink's monitor, and tone_analysis.py measures pitch and length from the
# recording. The program runs on its own virtual X screen and is driven as a user would.
#
# Usage: run_audio_test.sh PATH/TO/bmi, or with a COMMAND [ARGUMENTS...] that starts the program.
# Needs pulseaudio, pacat/parec/pactl (pulseaudio-utils), python3 and what the virtual X screen
# needs (see tests/lib/xsession.sh); exits with 77 (skipped) when one is missing.
# AUDIO_KEEP=1 keeps the work folder (recordings, logs); it is also kept when a case fails.

set -euo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
ANALYSE=("$HERE/tone_analysis.py")

if ! set_app_command "$@"; then
    echo "usage: $0 PATH/TO/bmi | COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
if tool=$(missing_tool pulseaudio pacat parec pactl python3 "${XSESSION_TOOLS[@]}"); then
    echo "SKIP: $tool is missing (packages pulseaudio, pulseaudio-utils, python3, $XSESSION_PACKAGES)"
    exit 77
fi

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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-audio.XXXXXX")
FEEDER_PID=
RECORDER_PID=

# Everything below talks to the private server only, and no client may start a server of its own.
export HOME="$WORK/home"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
# shellcheck source=../lib/pulse.sh
source "$HERE/../lib/pulse.sh"
# A desktop's X server may name its own sound server; ours are started without one.
unset DISPLAY
use_x_screen
# A sanitizer build must not fail for the leaks in system libraries the other tests suppress too.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$HERE/../lsan.supp:print_suppressions=0}"

# ---------------------------------------------------------------------------------------------
# Processes

stop_recorder() {
    stop_pid "$RECORDER_PID"
    RECORDER_PID=
}

stop_case() {
    stop_app
    stop_recorder
    stop_xvfb
}

cleanup() {
    stop_case
    stop_pid "$FEEDER_PID"
    FEEDER_PID=
    stop_pulse
    remove_work "${AUDIO_KEEP:-0}"
}
on_exit cleanup

# A null sink whose monitor is recorded. Without norewinds the sink rewinds to mix a new stream
# in early, and its monitor loses that stream's first milliseconds (a 250 ms reference came back
# as 246 ms).
start_sound() {
    start_pulse "sink_name=$SINK rate=$RATE channels=1 format=s16le norewinds=1" || return 1
    # The monitor delivers only while the sink plays something; a silent stream keeps it
    # running, so the recording has no holes and its time is real time.
    pacat --playback --raw "${PCM_FORMAT[@]}" --latency-msec=20 --device="$SINK" --stream-name=silence \
        </dev/zero >"$WORK/feeder.log" 2>&1 &
    FEEDER_PID=$!
}

# Records the sink's monitor into FILE until stop_recording, and returns once sound arrives: a
# fresh null sink delivers nothing for its first two seconds or so.
start_recording() {
    RECORDING=$1
    : >"$RECORDING"
    parec --raw "${PCM_FORMAT[@]}" --latency-msec=20 --device="$SINK.monitor" --stream-name=recorder \
        >"$RECORDING" 2>"$RECORDING.log" &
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

# ---------------------------------------------------------------------------------------------
# Cases

# pacat plays a reference tone in full; unless it comes back at its own length, a hole or a
# stretch in the recording would falsify every later measurement.
case0_recording_is_faithful() {
    local dir="$WORK/case0_recording_is_faithful"
    mkdir -p "$dir"
    python3 "${ANALYSE[@]}" --rate $RATE --write-sine $REJECT_HZ --duration-ms $TONE_MS \
        "$dir/reference.raw"
    start_recording "$dir/recording.raw" || return
    timeout 10 pacat --playback --raw "${PCM_FORMAT[@]}" --device="$SINK" --stream-name=reference \
        "$dir/reference.raw" || fail "pacat could not play the reference tone"
    stop_recording_after 500
    check "the reference tone is recorded at its own pitch and length" measured \
        --frequency $REJECT_HZ --duration-ms $TONE_MS --tolerance-ms $REFERENCE_TOLERANCE_MS
}

case1_rejected_entry() {
    local dir="$WORK/case1_rejected_entry"
    open_on_screen "$dir" 1280x1024 || return
    # Only the height is wrong, so exactly one tone sounds.
    enter_values '80,0' 99 30 m
    start_recording "$dir/recording.raw" || return
    calculate
    local box
    if ! box=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no message box for the height of 99 cm"
        return
    fi
    echo "  ok: the height of 99 cm is rejected with a message box"
    # The box opens only after the tone has been stopped.
    stop_recording_after 500
    check "the message box closes on Return" confirm_notice "$box"
    check "the rejection sounds one tone of $REJECT_HZ Hz for $TONE_MS ms" measured \
        --frequency $REJECT_HZ --duration-ms $TONE_MS --tolerance-ms $TOLERANCE_MS
}

case2_small_screen_notice() {
    local dir="$WORK/case2_small_screen_notice"
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 899x1080 || { fail "no X server"; return; }
    start_recording "$dir/recording.raw" || return
    start_app "$dir"
    local notice
    if ! notice=$(wait_window "^$NOTICE_TITLE\$" 30); then
        fail "no notice on the 899x1080 screen"
        return
    fi
    echo "  ok: the notice for the small screen appeared"
    stop_recording_after 500
    keys_to "$notice" Return && expect_exit "Return on the notice" 0
    check "the notice sounds one tone of $NOTICE_HZ Hz for $TONE_MS ms" measured \
        --frequency $NOTICE_HZ --duration-ms $TONE_MS --tolerance-ms $TOLERANCE_MS
}

start_sound || abort_run "the sound server did not start"
run_case case0_recording_is_faithful
run_case case1_rejected_entry
run_case case2_small_screen_notice

summary
