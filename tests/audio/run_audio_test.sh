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
# shellcheck source=../lib/tones.sh
source "$HERE/../lib/tones.sh"

if ! set_app_command "$@"; then
    echo "usage: $0 PATH/TO/bmi | COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
if tool=$(missing_tool "${TONE_TOOLS[@]}" "${XSESSION_TOOLS[@]}"); then
    echo "SKIP: $tool is missing (packages $TONE_PACKAGES, $XSESSION_PACKAGES)"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-audio.XXXXXX")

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

stop_case() {
    stop_app
    stop_recorder
    stop_xvfb
    stop_pid "$REFUSING_PID"
    REFUSING_PID=
}

cleanup() {
    stop_case
    stop_sound
    remove_work "${AUDIO_KEEP:-0}"
}
on_exit cleanup

# ---------------------------------------------------------------------------------------------
# Cases

case0_recording_is_faithful() { check_recording_faithful "$WORK/case0_recording_is_faithful"; }

# Waits for the message box that refuses the height of 99 cm; BOX is it.
refused_height_box() {
    if ! BOX=$(wait_window "^$NOTICE_TITLE\$" 15); then
        fail "no message box for the height of 99 cm"
        return 1
    fi
    echo "  ok: the height of 99 cm is rejected with a message box"
}

case1_rejected_entry() {
    local dir="$WORK/case1_rejected_entry"
    open_on_screen "$dir" 1280x1024 || return
    # Only the height is wrong, so exactly one tone sounds.
    enter_values '80,0' 99 30 m
    start_recording "$dir/recording.raw" || return
    calculate
    refused_height_box || return
    # The box opens only after the tone has been stopped.
    stop_recording_after 500
    check "the message box closes on Return" confirm_notice "$BOX"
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

# A sound server that is not there, or that refuses the tone's stream, costs the refusal nothing:
# its message box comes as it would after the tone. PULSE_SERVER names the server the program
# is started with.
refusal_without_tone() {
    local dir=$1 server=$2
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb 1280x1024 || { fail "no X server"; return; }
    PULSE_SERVER=$server open_main "$dir" || return
    enter_values '80,0' 99 30 m
    calculate
    refused_height_box || return
    check "the message box closes on Return" confirm_notice "$BOX"
    check "the program goes on" app_alive
}

case3_no_sound_server() { refusal_without_tone "$WORK/case3_no_sound_server" "unix:$WORK/no-server"; }

case4_stream_refused() {
    local dir="$WORK/case4_stream_refused"
    mkdir -p "$dir"
    if ! start_refusing_pulse "$dir/refusing"; then
        fail "the refusing sound server did not start"
        return
    fi
    refusal_without_tone "$dir" "unix:$dir/refusing"
}

start_sound || abort_run "the sound server did not start"
run_case case0_recording_is_faithful
run_case case1_rejected_entry
run_case case2_small_screen_notice
run_case case3_no_sound_server
run_case case4_stream_refused

summary
