#!/usr/bin/env bash
# Starts the real program where there is no desktop, as over SSH or on a text console: no
# display named, displays named empty, and displays named where nothing answers. Each start must
# end with status 1 and one line on standard error that says the program needs a graphical
# desktop and what it looked for: no abort, no core, no advice to reinstall, no bmi.ini.
#
# Usage: run_no_desktop.sh PATH/TO/bmi
# NO_DESKTOP_KEEP=1 keeps the work folder; it is also kept when a case fails.

set -uo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 PATH/TO/bmi" >&2
    exit 2
fi
APP=$(realpath -- "$1")
HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/report.sh
source "$HERE/../lib/report.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-no-desktop.XXXXXX")
cleanup() { remove_work "${NO_DESKTOP_KEEP:-0}"; }
on_exit cleanup

# An X display number on which nothing listens, neither a socket file nor an abstract one.
dead_display() {
    local n
    for ((n = 2900; ; n++)); do
        [[ -e /tmp/.X11-unix/X$n ]] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        echo "$n"
        return
    done
}

# Starts the program in a folder of its own with the variables given as NAME=VALUE or, to
# unset one, -u NAME; what the user's session may hold otherwise is gone: no platform chosen,
# an empty runtime folder of its own, where no compositor listens.
start_without_desktop() {
    local dir=$1
    shift
    mkdir -p "$dir/runtime"
    chmod 700 "$dir/runtime"
    (cd "$dir" && env -u QT_QPA_PLATFORM -u WAYLAND_SOCKET -u DISPLAY -u WAYLAND_DISPLAY \
        XDG_RUNTIME_DIR="$dir/runtime" "$@" "$APP" >stdout 2>stderr)
    echo $? >"$dir/rc"
}

# The checks every start without a desktop meets; LOOKED_FOR is what the line must name.
expect_one_line() {
    local dir=$1
    shift
    local rc line
    rc=$(cat "$dir/rc")
    check "exit status 1 (got $rc)" test "$rc" = 1
    check "one line on standard error (got $(wc -l <"$dir/stderr"))" \
        test "$(wc -l <"$dir/stderr")" = 1
    line=$(head -n 1 "$dir/stderr")
    echo "    line: $line"
    check "it says the program needs a graphical desktop" \
        grep -q "^BMI needs a graphical desktop, and none answered: " "$dir/stderr"
    local looked_for
    for looked_for in "$@"; do
        check "it names $looked_for" grep -qF -- "$looked_for" "$dir/stderr"
    done
    check "no advice to reinstall, no plugin list" \
        not grep -qiE "reinstall|platform plugin|abort" "$dir/stderr"
    check "nothing on standard output" test ! -s "$dir/stdout"
    check "no core file" not compgen -G "$dir/core*"
    check "no bmi.ini" test ! -e "$dir/bmi.ini"
}

case1_nothing_set() {
    local dir=$WORK/case1_nothing_set
    start_without_desktop "$dir"
    expect_one_line "$dir" "no Wayland compositor at $dir/runtime/wayland-0 (WAYLAND_DISPLAY is not set)" \
        "no X server (DISPLAY is not set)"
}

case2_both_empty() {
    local dir=$WORK/case2_both_empty
    start_without_desktop "$dir" WAYLAND_DISPLAY= DISPLAY=
    expect_one_line "$dir" "(WAYLAND_DISPLAY is empty)" "no X server (DISPLAY is empty)"
}

case3_both_naming_nothing() {
    local dir=$WORK/case3_both_naming_nothing n
    n=$(dead_display)
    start_without_desktop "$dir" WAYLAND_DISPLAY=wayland-none DISPLAY=":$n"
    expect_one_line "$dir" \
        "no Wayland compositor at $dir/runtime/wayland-none (WAYLAND_DISPLAY=wayland-none)" \
        "no X server at DISPLAY=:$n"
}

# The X platform named, as QT_QPA_PLATFORM=xcb does on a Wayland desktop without its X server.
case4_x11_named_nothing_there() {
    local dir=$WORK/case4_x11_named_nothing_there n
    n=$(dead_display)
    start_without_desktop "$dir" QT_QPA_PLATFORM=xcb DISPLAY=":$n.0"
    expect_one_line "$dir" "no X server at DISPLAY=:$n.0"
    check "it looks for no compositor when X11 is named" \
        not grep -q "Wayland" "$dir/stderr"
}

run_case case1_nothing_set
run_case case2_both_empty
run_case case3_both_naming_nothing
run_case case4_x11_named_nothing_there
summary
