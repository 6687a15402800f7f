#!/usr/bin/env bash
# Listens to the real program through the screen reader Linux users run: Orca on a virtual X
# screen under openbox, with its own D-Bus session and AT-SPI bus, speaking through
# speech-dispatcher into a PulseAudio null sink. Orca's debug log, which records every phrase it
# speaks, is the transcript. The program is used by keyboard, a step at a time, and each step
# waits for the phrases it must produce for as long as Orca is still working (see hear).
#
# Usage: run_orca_test.sh PATH/TO/bmi, or with a COMMAND [ARGUMENTS...] that starts the program.
# Needs orca, speech-dispatcher with speech-dispatcher-espeak-ng, pulseaudio with
# pulseaudio-utils, openbox, the buses (see tests/lib/atspi.sh) and what the virtual X screen
# needs (see tests/lib/xsession.sh); without them it exits 77, which ctest counts as skipped.
# ORCA_KEEP=1 keeps the work folder (transcripts, logs); it is also kept when a case fails.

set -euo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
# shellcheck source=../lib/atspi.sh
source "$HERE/../lib/atspi.sh"

ORCA=/usr/bin/orca
XSESSION_TOOLS+=(openbox pulseaudio pactl speech-dispatcher "$ORCA")
XSESSION_PACKAGES+=", openbox, pulseaudio, pulseaudio-utils, speech-dispatcher,"
XSESSION_PACKAGES+=" speech-dispatcher-espeak-ng, orca, $ATSPI_PACKAGES"
if tool=$(atspi_tools_missing); then
    XSESSION_TOOLS+=("$tool")
fi
begin_x_run orca "$@"
# Qt's AT-SPI bridge keeps a copy of each key until the screen reader has seen it and loses the
# copies whose window has closed by then; a sanitizer build would report them as leaks of Qt's
# own, which a slow screen reader makes likely. Every other test checks for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Orca, speech-dispatcher and openbox keep their settings under these; not the user's.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export XDG_CACHE_HOME="$WORK/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# shellcheck source=../lib/pulse.sh
source "$HERE/../lib/pulse.sh"

ORCA_PID=
ORCA_MAIN=
SPEECH_PID=
TRANSCRIPT=

stop_orca() {
    stop_tree "$ORCA_PID"
    ORCA_PID=
    ORCA_MAIN=
}

stop_case() {
    stop_app
    stop_orca
}

cleanup() {
    set +e
    trap '' INT TERM
    stop_case
    stop_tree "$SPEECH_PID"
    stop_pulse
    stop_wm
    stop_buses
    stop_xvfb
    remove_work "${ORCA_KEEP:-0}"
}
on_exit cleanup

# ---------------------------------------------------------------------------------------------
# Orca and its speech

# Orca's start script, adapted in a copy:
# - Orca writes its debug file through a buffer; the copy opens the file line-buffered, so that
#   each phrase can be read as soon as it is spoken.
# - Orca looks for other Orcas by process name among all of the user's processes and refuses to
#   start beside one, or with --replace kills it: the user's own screen reader, or the Orca of
#   another test run at the same time, which silenced a run midway. This one lives on buses of
#   its own, so it takes a name of its own and looks for no others.
# - Orca gives up on a call into the program after 0.8 s (its AT-SPI library's default) and then
#   takes the object for dead and says nothing of it; the sanitizer build, starved by other
#   builds on a loaded machine, has answered later than that. The copy allows 10 s.
# - Orca kills itself when a step of its start-up takes more than 10 s ("TIMEOUT: something
#   has hung"), which a loaded machine has made it do; the copy allows START_LIMIT.
ORCA_CALL_TIMEOUT_MS=10000
make_orca_script() {
    sed -e 's/open(args\.debug_file, *.w.)/open(args.debug_file, "w", buffering=1)/' \
        -e "s/setProcessName('orca')/setProcessName('bmi-test-orca')/" \
        -e 's/^def otherOrcas():$/&\n    return []/' \
        -e "s/^def main():\$/&\n    __import__('pyatspi').setTimeout($ORCA_CALL_TIMEOUT_MS, 15000)\n    __import__('orca.settings').settings.timeoutTime = $START_LIMIT/" \
        "$ORCA" >"$WORK/orca"
    grep -q 'buffering=1' "$WORK/orca" && grep -q "'bmi-test-orca'" "$WORK/orca" &&
        grep -q '^    return \[\]' "$WORK/orca" && grep -q "setTimeout($ORCA_CALL_TIMEOUT_MS," "$WORK/orca" &&
        grep -q "timeoutTime = $START_LIMIT" "$WORK/orca"
}

speech_answers() { alive "$SPEECH_PID" && [[ -S $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock ]]; }

# speech-dispatcher with no idle timeout, on the private sound server; Orca finds its socket.
start_speech() {
    speech-dispatcher --run-single --timeout 0 >"$WORK/speech-dispatcher.log" 2>&1 &
    SPEECH_PID=$!
    poll "$START_LIMIT" speech_answers || {
        echo "  speech-dispatcher did not open its socket within $START_LIMIT s:"
        sed 's/^/    /' "$WORK/speech-dispatcher.log"
        return 1
    }
}

# What Orca said after line FROM of the transcript, on one line. Each phrase is logged as
# SPEECH OUTPUT: 'phrase' with the voice's settings behind it, and may run over lines.
spoken() {
    tail -n "+$(($1 + 1))" "$TRANSCRIPT" | perl -0777 -ne '
        while (/SPEECH OUTPUT: \x27(.*?)\x27(?:\s*\{[^}\n]*\})?[^\S\n]*$/msg) {
            ($phrase = $1) =~ s/\s+/ /g;
            print "$phrase ";
        }'
}

# The transcript holds PHRASE among what Orca said after line FROM.
said_since() {
    local from=$1 phrase=$2
    spoken "$from" | grep -qF -- "$phrase"
}

# Lines in the transcript so far.
mark() { wc -l <"$TRANSCRIPT"; }

# How long Orca may go without any sign of work, neither a line in its transcript nor processor
# time, before it counts as stopped. It works through the program's events one at a time, each
# with dozens of calls into the program, and on a loaded machine each call waits for its turn at
# a processor: a backlog of a few focus changes then takes minutes, during which it keeps
# writing. It falls silent only while it waits for the program: on a loaded machine the
# program's first event has reached it close to a minute after the program's start.
ORCA_STALL=120

# Orca's own process, the child of the subshell that starts it; read from the subshell's own
# list, as a walk through all processes takes long on a loaded machine.
orca_found() {
    local children
    children=$(cat "/proc/$ORCA_PID/task/$ORCA_PID/children" 2>/dev/null) || return 1
    ORCA_MAIN=${children%% *}
    [[ -n $ORCA_MAIN ]]
}

# Prints the processor time Orca has used, in clock ticks.
orca_ticks() {
    local stat
    local -a fields
    read -r stat <"/proc/$ORCA_MAIN/stat" || return 1
    read -ra fields <<<"${stat##*) }"
    echo $((fields[11] + fields[12]))
}

# Prints how many events Orca has queued and not yet handled (or dropped in a flood).
backlog() {
    awk '/EVENT MANAGER: Queueing / { n++ } /EVENT MANAGER: (Dequeued|Pruning) / { n-- }
        END { print n + 0 }' "$TRANSCRIPT"
}

# Waits until PHRASE has been said after line FROM of the transcript, for as long as Orca
# works: it fails when Orca has ended, or has shown no sign of work for ORCA_STALL seconds,
# and then says which, with what Orca still had queued.
hear() {
    local from=$1 phrase=$2 size ticks last_size=-1 last_ticks=-1 start=$SECONDS
    local quiet_since=$SECONDS
    until said_since "$from" "$phrase"; do
        if ! alive "$ORCA_MAIN"; then
            echo "    Orca has ended; see $WORK/*.orca.out"
            return 1
        fi
        size=$(stat -c %s "$TRANSCRIPT")
        ticks=$(orca_ticks) || ticks=$last_ticks
        if [[ $size != "$last_size" || $ticks != "$last_ticks" ]]; then
            last_size=$size last_ticks=$ticks quiet_since=$SECONDS
        elif ((SECONDS - quiet_since >= ORCA_STALL)); then
            local queued
            queued=$(backlog)
            if ((queued > 0)); then
                queued="$queued events of the program still queued: Orca hangs"
            else
                queued="nothing queued: the program sent it nothing more to say"
            fi
            echo "    Orca has stopped: for $ORCA_STALL s it wrote nothing and used no processor" \
                "time, with $queued; what it said meanwhile: $(spoken "$from")"
            return 1
        fi
        sleep 0.2
    done
    # Where a loaded machine slowed the run, for its log.
    if ((SECONDS - start >= 30)); then
        note "\"$phrase\" came after $((SECONDS - start)) s"
    fi
}

# Starts Orca with a fresh transcript named after CASE and waits until it speaks.
start_orca() {
    TRANSCRIPT="$WORK/$1.orca.log"
    : >"$TRANSCRIPT"
    # In a subshell of its own: Orca hangs in its shutdown and is killed, which the shell would
    # report for a job of its own.
    (/usr/bin/python3 "$WORK/orca" --debug-file="$TRANSCRIPT" \
        --user-prefs="$WORK/orca-prefs-$1" || exit) >"$WORK/$1.orca.out" 2>&1 &
    ORCA_PID=$!
    poll "$START_LIMIT" orca_found && hear 0 'Screen reader on'
}

# ---------------------------------------------------------------------------------------------
# Steps

# Runs STEP, a row "what | keys | phrase; phrase...": presses the keys (xdotool key names;
# "=TEXT" types TEXT, "@FUNCTION" clicks with a function of tests/lib/mainwindow.sh) and waits
# for each phrase to be said after them, or after line FROM of the transcript when given.
run_step() {
    local what keys phrases phrase from=${2:-$(mark)} key
    IFS='|' read -r what keys phrases <<<"$1"
    what=$(xargs <<<"$what")
    for key in $keys; do
        case $key in
        =*) xdo type --delay 30 "${key#=}" ;;
        @*) "${key#@}" ;;
        *) xdo key "$key" ;;
        esac
    done
    local -a list
    IFS=';' read -ra list <<<"$phrases"
    for phrase in "${list[@]}"; do
        phrase=$(sed 's/^ *//; s/ *$//' <<<"$phrase")
        [[ -n $phrase ]] || continue
        check "$what: \"$phrase\" is said" hear "$from" "$phrase" || return 1
    done
}

# Starts Orca and then the program in LANGUAGE, and runs the rows of array STEPS.
listen() {
    local language=$1 dir="$WORK/$1"
    local -n steps=$2
    mkdir -p "$dir"
    write_plain_ini "$dir" "$language"
    start_orca "$language" || { fail "Orca did not start speaking"; return; }
    local from step
    from=$(mark)
    open_main "$dir" || return
    # The first row tells what is said as the window opens.
    run_step "${steps[0]}" "$from" || return
    for step in "${steps[@]:1}"; do
        run_step "$step" || return
    done
    expect_exit "the quit button" 0 20
}

# ---------------------------------------------------------------------------------------------
# Cases

# What | keys | what must be said after them. The focus starts in the weight box; every box and
# button is spoken with its label and role whichever way the focus comes.
# shellcheck disable=SC2034 # read by listen
GERMAN=(
    'start                    |                 | Raza ZAZ frame. Dein Gewicht (kg) text.'
    'Tab to the height box    | Tab             | Deine Größe (cm) text.'
    'Tab to the age box       | Tab             | Dein Alter (Jahre) text.'
    'Tab to the sex box       | Tab             | Dein Geschlecht (m/w) text.'
    'Tab to calculate         | Tab             | BMI berechnen push button.'
    'Tab to erase             | Tab             | Löschen push button.'
    'Tab to quit              | Tab             | Ende push button.'
    'Tab to about             | Tab             | Über push button.'
    'Tab to the weight box    | Tab             | Dein Gewicht (kg) text.'
    'Shift+Tab to about       | shift+Tab       | Über push button.'
    'Shift+Tab to quit        | shift+Tab       | Ende push button.'
    'Shift+Tab to erase       | shift+Tab       | Löschen push button.'
    'Shift+Tab to calculate   | shift+Tab       | BMI berechnen push button.'
    'Shift+Tab to the sex box | shift+Tab       | Dein Geschlecht (m/w) text.'
    'Shift+Tab to the age box | shift+Tab       | Dein Alter (Jahre) text.'
    'Shift+Tab to the height  | shift+Tab       | Deine Größe (cm) text.'
    'Shift+Tab to the weight  | shift+Tab       | Dein Gewicht (kg) text.'
    'the entries              | =80 Tab =180 Tab =30 Tab =m Tab | BMI berechnen push button.'
    'a calculation            | space           | Raza ZAZ beträgt 24.7, Normalgewicht.'
    'Tab to erase and press   | Tab space       | Löschen push button.'
    'calculate without weight | shift+Tab space | alert BMI. Das Gewicht muß größer als 0 sein! OK push button.'
    'the error report         | Return          | alert BMI.; Drücke OK, um weiterzumachen; Drücke Abbrechen, um das Programm sofort zu beenden. OK push button.'
    'back in the window       | Return          | Raza ZAZ frame. BMI berechnen push button.'
    'to about and press       | Tab Tab Tab space | BMI - HIlfe dialog Informationen über den BMI können gefuden werden bei: https://en.wikipedia.org/wiki/Body_mass_index © 2026 The BMI calculator authors https://example.org/bmi bmi@example.org Freie Software - MIT-Lizenz Ver: 1.0.0.0. Zurück push button.'
    'back from about          | Return          | Raza ZAZ frame. Über push button.'
    'Shift+Tab to quit        | shift+Tab       | Ende push button.'
    'quit                     | space           |'
)
DEU() { listen DEU GERMAN; }

# The same in English, calculated by a click and again by Return on the clicked button.
# shellcheck disable=SC2034 # read by listen
ENGLISH=(
    'start                    |                 | Raza ZAZ frame. Your weight (kg) text.'
    'the entries              | =45 Tab =150 Tab =8 Tab =f | Your sex (m/f) text.'
    'a click on calculate     | @calculate      | Your BMI is 20.0, overweight.'
    'Return on calculate      | Return          | Your BMI is 20.0, overweight.'
    'Tab to quit              | Tab Tab         | Quit push button.'
    'quit                     | space           |'
)
ENG() { listen ENG ENGLISH; }

{ start_xvfb 1280x1024 && start_buses && start_wm && start_pulse "sink_name=speech" &&
    make_orca_script && start_speech; } ||
    abort_run "the X server, a bus, the window manager or the speech services did not come up"

run_case DEU
run_case ENG

summary
