#!/usr/bin/env bash
# Builds the Windows installer of a cross-built Windows build and checks it under Wine, in a
# private copy of the build's Wine prefix, as a user meets it: a silent per-user install puts
# exactly the staged files there and a Start-menu entry that starts in the user's folder, and
# asks for no elevation; the installed program writes bmi.ini where it works. While it runs,
# installer and uninstaller refuse with an exit code and change nothing. Installing again in
# the same folder upgrades in place; in another folder the registered installation goes first;
# an all-users installation lives beside the per-user one. Each uninstaller removes exactly the
# files of the folder it stands in, and the entry and registration only when they are its own;
# bmi.ini stays. Then the pages, driven by keys under openbox as a user clicks through them: a
# typed folder survives Back and Next, a registered installation elsewhere is announced before
# anything is installed, and its Cancel goes back to the folder; the finish page starts the
# program in the user's folder. An all-users install runs in a second instance of the setup (the
# elevated one on Windows), whose "Start BMI" has the first, the user's own, start the program.
# The pages once more in German, as a German Windows shows them.
#
# Usage: run_windows_installer_check.sh BUILD-DIR [GERMAN-LOCALES]
# GERMAN-LOCALES is a folder with the de_DE.UTF-8 locale (LOCPATH), for Wine's German display;
# without it the German pages are not checked.
# Needs wine, makensis (nsis), xvfb-run and Xvfb (xvfb), xdotool, xwininfo and xprop (x11-utils)
# and openbox. INSTALL_KEEP=1 keeps the work folder; it is also kept when a check fails.
set -uo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 BUILD-DIR [GERMAN-LOCALES]" >&2
    exit 2
fi
BUILD=$(realpath -- "$1")
GERMAN_LOCALES=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
if tool=$(missing_tool wine makensis xvfb-run Xvfb xdotool xwininfo xprop openbox); then
    echo "SKIP: $tool is missing (packages wine, nsis, xvfb, xdotool, x11-utils, openbox)"
    exit 77
fi
RUN=$HERE/../../cmake/wine-run
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")

WORK=$(mktemp -d)
PROGRAM=
cleanup() {
    stop_program
    stop_case
    remove_work "${INSTALL_KEEP:-0}"
}
on_exit cleanup

cmake --build "$BUILD" --target installer windowtexts >"$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log"; exit 1; }
SETUP=$BUILD/bmi-$VERSION-setup.exe
WINDOW_TEXTS=$BUILD/windowtexts.exe
STAGE=$BUILD/packaging/installer-stage

# The build's prefix is made on its first use; a copy keeps this test's installs out of it.
BMI_WINEPREFIX=$BUILD/wineprefix "$RUN" cmd /c exit >/dev/null 2>&1 || true
cp -a "$BUILD/wineprefix" "$WORK/prefix"
export BMI_WINEPREFIX=$WORK/prefix
WINE_USER_DIR=$(echo "$BMI_WINEPREFIX"/drive_c/users/*/AppData/Roaming)
PROGRAMS="Microsoft/Windows/Start Menu/Programs"
SHORTCUT="$WINE_USER_DIR/$PROGRAMS/BMI.lnk"
# The user's profile folder, where the Start-menu entry starts the program.
WINE_PROFILE=${WINE_USER_DIR%/AppData/Roaming}
ALL_USERS_SHORTCUT="$BMI_WINEPREFIX/drive_c/ProgramData/$PROGRAMS/BMI.lnk"
KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\org.example.bmi'

A=$WORK/instA
B=$WORK/instB
C=$WORK/instC
PROFILE=$WORK/profile
mkdir -p "$PROFILE"
windows_path() { echo "Z:${1//\//\\}"; }

wine_wait() { WINEPREFIX=$BMI_WINEPREFIX timeout 60 wineserver -w; }

# Runs the installer silently with ARGUMENTS; its exit code is the call's.
setup() {
    local status=0
    "$RUN" "$SETUP" /S "$@" >>"$WORK/setup.log" 2>&1 || status=$?
    return "$status"
}
install_into() { setup "/$2" "/D=$(windows_path "$1")"; }

# Runs the uninstaller of folder DIR in MODE as it runs itself, from a copy that removes DIR
# (which lets the caller see its exit code; uninstall.exe itself hands over to such a copy and
# ends at once). The copy is made anew, as a running one cannot be overwritten.
uninstall_in_place() {
    local dir=$1 mode=$2 status=0 copy
    copy=$(mktemp -d "$WORK/uninstaller.XXXXXX")
    cp "$dir/uninstall.exe" "$copy/"
    "$RUN" "$copy/uninstall.exe" /S "/$mode" "_?=$(windows_path "$dir")" \
        >>"$WORK/setup.log" 2>&1 || status=$?
    return "$status"
}
# The uninstaller as the user starts it.
uninstall() { uninstall_from "$(windows_path "$1")" "$2"; }
# The same for Windows folder PATH, the name the installation is registered under.
uninstall_from() {
    "$RUN" "$1\\uninstall.exe" /S "/$2" >>"$WORK/setup.log" 2>&1
    wine_wait
}

installed_files() { (cd "$1" 2>/dev/null && find . -type f ! -name bmi.ini | sort); }
expected_files() { { (cd "$STAGE" && find . -type f); echo ./uninstall.exe; } | sort; }
complete() { diff <(expected_files) <(installed_files "$1") >/dev/null; }
emptied() { [[ -z $(installed_files "$1") ]]; }
# Every file of folder DIR with its checksum.
contents() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k 2); }

registry() { "$RUN" reg query "$1\\$KEY" /v InstallLocation 2>/dev/null | tr -d '\r'; }
# The uninstall entry of HIVE names Windows folder PATH, or folder DIR of this machine.
registered_as() { registry "$1" | grep -qi "REG_SZ *${2//\\/\\\\}\$"; }
registered_at() { registered_as "$1" "$(windows_path "$2")"; }
# The size the uninstall entry of HIVE gives, in KiB, as a decimal number.
estimated_size() {
    local value
    value=$("$RUN" reg query "$1\\$KEY" /v EstimatedSize 2>/dev/null | tr -d '\r' |
        sed -n 's/.*REG_DWORD *0x//p')
    [[ -n $value ]] && echo $((16#$value))
}
# What the files installed in folder DIR take, in KiB rounded up, bmi.ini aside.
installed_size() {
    (cd "$1" && find . -type f ! -name bmi.ini -printf '%s\n') |
        awk '{ sum += $1 } END { print int((sum + 1023) / 1024) }'
}
unregistered() { ! registry "$1" | grep -q InstallLocation; }

start_program() {
    # Started as the Start menu starts it: from the install folder, working in the user's
    # folder. Only the Windows platform plugin is installed, whatever the caller asks for.
    rm -f "$PROFILE/bmi.ini"
    (cd "$PROFILE" && exec env BMI_WINE_XVFB=1 QT_QPA_PLATFORM=windows \
        "$RUN" "$(windows_path "$1")\\bmi.exe") >"$WORK/program.log" 2>&1 &
    PROGRAM=$!
    poll 30 test -s "$PROFILE/bmi.ini"
}
stop_program() {
    [[ -d $BMI_WINEPREFIX ]] && WINEPREFIX=$BMI_WINEPREFIX timeout 20 wineserver -k 2>/dev/null
    [[ -z $PROGRAM ]] || wait "$PROGRAM" 2>/dev/null
    PROGRAM=
}

# ---------------------------------------------------------------------------------------------
# Cases, each on what the one before left

case1_per_user_install() {
    install_into "$A" CurrentUser
    local status=$?
    check "installer ends with 0 (was $status)" test "$status" -eq 0
    # Wine's server ends once no program of it runs, so a program the setup started would
    # keep it.
    check "a silent install starts no program" wine_wait
    check "installs exactly the staged files and the uninstaller" complete "$A"
    check "Start-menu entry" test -f "$SHORTCUT"
    # A shortcut stores its strings as UTF-16.
    check "the entry starts in the user's folder" \
        bash -c "strings -e l '$SHORTCUT' | grep -qx '%USERPROFILE%'"
    check "registration names the folder" registered_at HKCU "$A"
    # What Windows reads before it starts the program: no elevation prompt for either.
    check "installer asks for no elevation" grep -aq 'level="asInvoker"' "$SETUP"
    check "uninstaller asks for no elevation" grep -aq 'level="asInvoker"' "$A/uninstall.exe"
    # Otherwise Windows stretches the pages into a blur on a scaled desktop.
    check "the setup declares itself DPI aware" \
        grep -aq '<dpiAware xmlns="[^"]*">true</dpiAware>' "$SETUP"
    local size
    size=$(estimated_size HKCU)
    check "the uninstall entry gives the installed files' size (${size:-none} KiB)" \
        test "$size" = "$(installed_size "$A")"
}

case2_program_running() {
    if ! start_program "$A"; then
        fail "the installed program did not write bmi.ini where it works"
        return
    fi
    echo "  ok: the installed program starts and writes bmi.ini where it works"
    check "nothing written into the install folder" test ! -e "$A/bmi.ini"
    local before
    before=$(contents "$A")

    install_into "$A" CurrentUser
    check "installing over it while it runs ends with 2" test $? -eq 2
    uninstall_in_place "$A" CurrentUser
    check "uninstalling while it runs ends with 2" test $? -eq 2
    install_into "$C" CurrentUser
    check "installing elsewhere while the registered one runs ends with 2" test $? -eq 2
    check "no file changed" test "$(contents "$A")" = "$before"
    check "nothing installed elsewhere" emptied "$C"
    check "the entry stays" test -f "$SHORTCUT"
    check "the registration stays" registered_at HKCU "$A"
    stop_program
}

case3_upgrade_in_place() {
    # A settings file the user keeps in the install folder is theirs, not the installer's.
    printf '[Init]\r\n' >"$A/bmi.ini"
    install_into "$A" CurrentUser
    check "installing again in the same folder ends with 0" test $? -eq 0
    check "the folder holds exactly the staged files" complete "$A"
    check "bmi.ini stays" test -f "$A/bmi.ini"
    check "registration names the folder" registered_at HKCU "$A"
    check "Start-menu entry" test -f "$SHORTCUT"
}

case4_two_installations() {
    install_into "$B" AllUsers
    check "all-users installer ends with 0" test $? -eq 0
    check "all-users folder complete" complete "$B"
    check "all-users registration names it" registered_at HKLM "$B"
    check "all-users Start-menu entry" test -f "$ALL_USERS_SHORTCUT"
    check "the per-user installation is untouched" complete "$A"
    check "the per-user registration is untouched" registered_at HKCU "$A"
}

case5_install_elsewhere() {
    install_into "$C" CurrentUser
    check "installing in another folder ends with 0" test $? -eq 0
    check "the new folder is complete" complete "$C"
    check "the registered installation was removed first" emptied "$A"
    check "its bmi.ini stays" test -f "$A/bmi.ini"
    check "registration names the new folder" registered_at HKCU "$C"
    check "Start-menu entry" test -f "$SHORTCUT"
    check "the all-users installation is untouched" complete "$B"
}

case6_uninstall_own_folder_only() {
    # An installation copied elsewhere is no registered one: its uninstaller removes its own
    # files and leaves the registered installation, its entry and registration alone.
    local copy=$WORK/instCopy
    cp -a "$C" "$copy"
    uninstall_in_place "$copy" CurrentUser
    check "its uninstaller ends with 0" test $? -eq 0
    check "it removed its own files" emptied "$copy"
    check "the registered installation is complete" complete "$C"
    check "its registration stays" registered_at HKCU "$C"
    check "its entry stays" test -f "$SHORTCUT"

    uninstall "$B" AllUsers
    check "the all-users uninstaller removed its files" emptied "$B"
    check "and its registration" unregistered HKLM
    check "and its entry" test ! -e "$ALL_USERS_SHORTCUT"
    check "the per-user installation is complete" complete "$C"
    check "its registration stays" registered_at HKCU "$C"
}

case7_uninstall() {
    printf '[Init]\r\n' >"$C/bmi.ini"
    uninstall "$C" CurrentUser
    check "uninstall removes every installed file" emptied "$C"
    check "uninstall leaves bmi.ini" test -f "$C/bmi.ini"
    check "uninstall removes the Start-menu entry" test ! -e "$SHORTCUT"
    check "uninstall removes the registration" unregistered HKCU
}

# ---------------------------------------------------------------------------------------------
# The pages, on an X screen of their own under openbox

SETUP_PID=
SETUP_WINDOW=
ENGLISH_TITLE='BMI Setup'
SETUP_TITLE=$ENGLISH_TITLE
# The display's language for the setups opened next: the variables Wine reads it from.
DISPLAY_LANGUAGE=()

# Ends the setup and what it started, and the screen.
stop_case() {
    stop_program
    [[ -z $SETUP_PID ]] || wait "$SETUP_PID" 2>/dev/null
    SETUP_PID=
    stop_wm
    stop_xvfb
    SETUP_TITLE=$ENGLISH_TITLE
    DISPLAY_LANGUAGE=()
}

# Starts the setup without /S in a Wine session of its own on a fresh screen; SETUP_WINDOW is
# its window. The program it starts at the end runs on the Windows platform plugin, the only
# one installed.
open_setup() {
    start_xvfb 1280x1024 || return 1
    HOME=$WORK/home start_wm || { fail "openbox did not come up"; return 1; }
    env "${DISPLAY_LANGUAGE[@]}" BMI_WINE_NEW_SESSION=1 QT_QPA_PLATFORM=windows \
        "$RUN" "$SETUP" >>"$WORK/setup.log" 2>&1 &
    SETUP_PID=$!
    if ! SETUP_WINDOW=$(poll 60 find_window "^$SETUP_TITLE"); then
        fail "the setup's window did not appear"
        return 1
    fi
}

# What the setup's windows show, one text a line (see tests/install/windowtexts.cpp).
setup_texts() { "$RUN" "$WINDOW_TEXTS" "$SETUP_TITLE" 2>/dev/null | tr -d '\r'; }
shows() { setup_texts | grep -Fxq -- "$1"; }

# A message box of the setup: its window other than the wizard's.
notice_window() { find_window "^$SETUP_TITLE" "$SETUP_WINDOW"; }

# Runs the page steps of table STEPS, one a row: "WINDOW|TEXT|KEYS". Waits until the setup
# (or, for WINDOW "notice", a message box of it) shows the line TEXT, then presses KEYS in that
# window: xdotool key names, one after the other, or "type:" and a text that replaces the field's
# content.
run_steps() {
    local -n table=$1
    local row window text keys id presses
    for row in "${table[@]}"; do
        IFS='|' read -r window text keys <<<"$row"
        if ! poll 60 shows "$text"; then
            fail "the setup did not show \"$text\"; it showed:"
            setup_texts | sed 's/^/    /'
            return 1
        fi
        if [[ $window == notice ]]; then
            id=$(notice_window) || { fail "no message box shows \"$text\""; return 1; }
        else
            # A second instance of the setup shows its pages once the first has hidden its own.
            if window_gone "$SETUP_WINDOW"; then
                SETUP_WINDOW=$(find_window "^$SETUP_TITLE") ||
                    { fail "no window of the setup shows \"$text\""; return 1; }
            fi
            id=$SETUP_WINDOW
        fi
        case $keys in
        type:*) keys_to "$id" Home shift+End && xdo type --delay 20 "${keys#type:}" ;;
        *)
            read -ra presses <<<"$keys"
            keys_to "$id" "${presses[@]}"
            ;;
        esac || return 1
        if [[ $window == notice ]] && ! poll 10 window_gone "$id"; then
            fail "the message box stayed after $keys"
            return 1
        fi
    done
}

# The setup ends within a minute with exit code STATUS.
expect_setup_exit() {
    local status=0
    if ! poll 60 ended "$SETUP_PID"; then
        fail "the setup did not end"
        return 1
    fi
    wait "$SETUP_PID" || status=$?
    SETUP_PID=
    check "the setup ends with $1 (was $status)" test "$status" = "$1"
}

case8_pages_keep_the_typed_folder() {
    local folder
    folder=$(windows_path "$A")
    # shellcheck disable=SC2034 # read by run_steps
    local -a steps=(
        "setup|I &Agree|Return"
        "setup|[x] Only for me|Return"
        "setup|&Install|type:$folder"
        "setup|edit: $folder|alt+b"
        "setup|[x] Only for me|Return"
        "setup|edit: $folder|Return"
        "setup|[x] &Start BMI|Return"
    )
    rm -f "$WINE_PROFILE/bmi.ini"
    open_setup || return
    check "the branding line names the program and its version" shows "BMI $VERSION"
    run_steps steps || return
    expect_setup_exit 0
    check "installs in the typed folder" complete "$A"
    check "registration names it" registered_at HKCU "$A"
    check "Start BMI started the program in the user's folder" poll 60 test -s "$WINE_PROFILE/bmi.ini"
}

case9_registered_installation_announced() {
    local old new
    old=$(windows_path "$A")
    new=$(windows_path "$B")
    # shellcheck disable=SC2034 # read by run_steps
    local -a cancelled=(
        "setup|I &Agree|Return"
        "setup|[x] Only for me|Return"
        "setup|&Install|type:$new"
        "setup|edit: $new|Return"
        "notice|BMI is already installed in $old.|Escape"
    )
    # shellcheck disable=SC2034
    local -a confirmed=(
        "setup|edit: $new|Return"
        "notice|BMI is already installed in $old.|Return"
        "setup|[x] &Start BMI|space"
        "setup|[ ] &Start BMI|Return"
    )
    open_setup || return
    run_steps cancelled || return
    check "Cancel on the notice installs nothing" emptied "$B"
    check "and leaves the registered installation" complete "$A"
    check "and goes back to the folder page" shows "edit: $new"
    run_steps confirmed || return
    replaced "$A" "$B"
}
# The setup has ended with 0, its installation in folder NEW in the place of the one registered
# in folder OLD. Usage: replaced OLD NEW
replaced() {
    expect_setup_exit 0
    check "the new folder is complete" complete "$2"
    check "the registered installation was removed" emptied "$1"
    check "registration names the new folder" registered_at HKCU "$2"
}

# The Windows processes of the setup's session: "NAME PARENT-ID ID", one a line.
processes() {
    "$RUN" wmic process get Name,ParentProcessId,ProcessId 2>/dev/null | iconv -f UTF-16 -t UTF-8 |
        tr -d '\r' | awk 'NR > 1 && NF == 3'
}
setup_processes() { processes | grep -F "$(basename "$SETUP") "; }
setup_instances() { [[ $(setup_processes | wc -l) == "$1" ]]; }
program_process() { processes | grep '^bmi\.exe '; }

# The all-users install: on Windows the second instance runs elevated, as the administrator,
# perhaps another account; Wine runs every program as one user with an administrator's rights,
# so here it shows which instance starts the program and where, not the elevation.
case10_all_users_start_as_the_user() {
    local folder="$BMI_WINEPREFIX/drive_c/Program Files/BMI" first second
    # shellcheck disable=SC2034 # read by run_steps
    local -a choose=(
        "setup|I &Agree|Return"
        "setup|[x] Only for me|Tab Tab Down"
        "setup|[x] Anyone who uses this computer (needs administrator rights)|Return"
    )
    # shellcheck disable=SC2034
    local -a install=(
        "setup|&Install|alt+b"
        "setup|&Install|Return"
        "setup|[x] &Start BMI|Return"
    )
    rm -f "$WINE_PROFILE/bmi.ini"
    open_setup || return
    if ! poll 60 setup_instances 1; then
        fail "not one setup process: $(setup_processes | tr '\n' ';')"
        return
    fi
    first=$(setup_processes | awk '{ print $3 }')
    run_steps choose || return
    if ! poll 60 setup_instances 2; then
        fail "no second setup process: $(setup_processes | tr '\n' ';')"
        return
    fi
    second=$(setup_processes | awk -v first="$first" '$3 != first { print $2 " " $3 }')
    check "the first instance started the second (parent ${second% *})" test "${second% *}" = "$first"
    run_steps install || return
    expect_setup_exit 0
    check "installed for all users, in the folder proposed for them" complete "$folder"
    check "registered for all users" registered_as HKLM 'C:\Program Files\BMI'
    check "Start BMI started the program in the user's folder" poll 60 test -s "$WINE_PROFILE/bmi.ini"
    local program
    program=$(program_process)
    check "the first instance, the user's own, started it (parent ${program:+$(awk '{ print $2 }' <<<"$program")}, first $first)" \
        test "$(awk '{ print $2 }' <<<"$program")" = "$first"
    stop_program
    uninstall_from 'C:\Program Files\BMI' AllUsers
    check "the all-users installation is removed again" unregistered HKLM
    check "with its files" emptied "$folder"
}

# The pages as a German Windows shows them: its own texts and the setup's, with the notice of
# the installation registered elsewhere (which case 9 left in B).
case11_german_pages() {
    if [[ -z $GERMAN_LOCALES ]]; then
        note "not checked: no German locale given"
        return
    fi
    local old new
    old=$(windows_path "$B")
    new=$(windows_path "$C")
    # shellcheck disable=SC2034 # read by run_steps
    local -a steps=(
        "setup|&Annehmen|Return"
        "setup|[ ] Alle Benutzer dieses Computers (erfordert Administratorrechte)|Return"
        "setup|&Installieren|type:$new"
        "setup|edit: $new|Return"
        "notice|BMI ist bereits in $old installiert.|Escape"
        "setup|edit: $new|Return"
        "notice|BMI ist bereits in $old installiert.|Return"
        "setup|[x] BMI &starten|Return"
    )
    rm -f "$WINE_PROFILE/bmi.ini"
    SETUP_TITLE='Installation von BMI'
    DISPLAY_LANGUAGE=(-u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 LOCPATH="$GERMAN_LOCALES")
    open_setup || return
    run_steps steps || return
    replaced "$B" "$C"
    check "BMI starten started the program in the user's folder" poll 60 test -s "$WINE_PROFILE/bmi.ini"
    SETUP_TITLE=$ENGLISH_TITLE
    DISPLAY_LANGUAGE=()
}

run_case case1_per_user_install
run_case case2_program_running
run_case case3_upgrade_in_place
run_case case4_two_installations
run_case case5_install_elsewhere
run_case case6_uninstall_own_folder_only
run_case case7_uninstall
run_case case8_pages_keep_the_typed_folder
run_case case9_registered_installation_announced
run_case case10_all_users_start_as_the_user
run_case case11_german_pages
summary
