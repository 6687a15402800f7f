# A desktop's helper (gnome_session.py, kwin_session.py, sway_pointer.py): a Python process that
# speaks to the desktop for the whole run, asked one request at a time (see desktop_session.py). Source it
# after runuser.sh. Safe under set -e.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

HELPER_PID=
# What the last request answered, a line an element.
ANSWER=()

# Copies helper SCRIPT (in lib/) and what it imports into the work folder, where the run's user,
# who may not enter the source tree, reads them.
copy_helper() {
    local lib=${BASH_SOURCE[0]%/*} file
    for file in "$1" desktop_session.py wayland_wire.py; do
        cp -- "$lib/$file" "$WORK/$file"
        give_to_user "$WORK/$file"
    done
}

# Starts helper SCRIPT (copied by copy_helper) as the run's user with ARGs; its errors go to
# WORK/SCRIPT.log.
start_helper() {
    local script=$1
    shift
    # A coprocess would be ended with the subshell of a command substitution; a pair of named
    # pipes keeps the helper for the whole run.
    rm -f -- "$WORK/helper.requests" "$WORK/helper.answers"
    mkfifo -m 600 "$WORK/helper.requests" "$WORK/helper.answers"
    give_to_user "$WORK/helper.requests"
    give_to_user "$WORK/helper.answers"
    "${AS_USER[@]}" /usr/bin/python3 "$WORK/$script" "$@" <"$WORK/helper.requests" \
        >"$WORK/helper.answers" 2>"$WORK/$script.log" &
    HELPER_PID=$!
    exec {HELPER_REQUESTS}>"$WORK/helper.requests" {HELPER_ANSWERS}<"$WORK/helper.answers"
}

stop_helper() {
    [[ -n $HELPER_PID ]] || return 0
    exec {HELPER_REQUESTS}>&- {HELPER_ANSWERS}<&-
    stop_pid "$HELPER_PID"
    HELPER_PID=
}

# Sends REQUEST and reads its answer into ANSWER; fails, with the reason in ANSWER, when the
# helper refused or did not answer within 20 seconds.
ask_helper() {
    [[ -n $HELPER_PID ]] || return 1
    local line
    ANSWER=()
    printf '%s\n' "$*" >&"$HELPER_REQUESTS" || return 1
    while IFS= read -r -t 20 line <&"$HELPER_ANSWERS"; do
        [[ $line == . ]] && break
        ANSWER+=("$line")
    done
    [[ $line == . && ${ANSWER[0]:-} == ok ]] || return 1
    ANSWER=("${ANSWER[@]:1}")
}

# Sets WIN_ID, WIN_X, WIN_Y, WIN_W, WIN_H, WIN_FOCUSED, WIN_URGENT (True or False) and WIN_PARENT
# (the window it is transient for, or 0) from the first window the helper lists whose title
# matches REGEX and is not in the list EXCLUDED.
helper_window() {
    local regex=$1 excluded=${2:-} line id x y w h focused urgent parent title
    ask_helper windows || return 1
    for line in "${ANSWER[@]}"; do
        read -r id x y w h focused urgent parent title <<<"$line"
        [[ $title =~ $regex && " $excluded " != *" $id "* ]] || continue
        WIN_ID=$id WIN_X=$x WIN_Y=$y WIN_W=$w WIN_H=$h
        WIN_FOCUSED=${focused^} WIN_URGENT=${urgent^} WIN_PARENT=$parent
        return 0
    done
    return 1
}

# Saves the whole desktop under a new name with NAME in it and prints that name.
helper_shot() {
    local file
    file=$(mktemp --suffix="-$1.png" "$WORK/shot.XXXXXX") || return 1
    rm -f -- "$file"
    # The helper writes it as the run's user, into a folder of that user's.
    ask_helper shot "$file" && [[ -s $file ]] || return 1
    echo "$file"
}
