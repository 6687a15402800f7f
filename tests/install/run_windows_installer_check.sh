#!/usr/bin/env bash
# Builds the Windows installer of a cross-built Windows build and checks it under Wine, in a
# private copy of the build's Wine prefix: a silent per-user install into a temporary folder
# puts exactly the staged files there and a Start-menu entry that starts in the user's folder;
# the installed program starts from there and writes bmi.ini into its working folder, not the
# install folder; a silent uninstall removes every installed file, the entry and its registry
# key, and leaves bmi.ini where the user keeps it.
#
# Usage: run_windows_installer_check.sh BUILD-DIR
# Needs wine, makensis (nsis) and xvfb-run (xvfb). INSTALL_KEEP=1 keeps the work folder; it is
# also kept when a check fails.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD-DIR" >&2
    exit 2
fi
BUILD=$(realpath -- "$1")
for tool in wine makensis xvfb-run; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (packages wine, nsis, xvfb)"
        exit 77
    fi
done
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUN=$ROOT/cmake/wine-run
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")

WORK=$(mktemp -d)
failed=0
finish() {
    [[ ! -d $WORK/prefix ]] || WINEPREFIX=$WORK/prefix timeout 20 wineserver -k 2>/dev/null || true
    if ((failed)) || [[ -n ${INSTALL_KEEP:-} ]]; then
        echo "work folder kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap finish EXIT
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failed=1
    fi
}

cmake --build "$BUILD" --target installer >"$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log"; exit 1; }
SETUP=$BUILD/bmi-$VERSION-setup.exe
STAGE=$BUILD/packaging/installer-stage

# The build's prefix is made on its first use; a copy keeps this test's installs out of it.
BMI_WINEPREFIX=$BUILD/wineprefix "$RUN" cmd /c exit >/dev/null 2>&1 || true
cp -a "$BUILD/wineprefix" "$WORK/prefix"
export BMI_WINEPREFIX=$WORK/prefix
WINE_USER_DIR=$(echo "$BMI_WINEPREFIX"/drive_c/users/*/AppData/Roaming)
SHORTCUT="$WINE_USER_DIR/Microsoft/Windows/Start Menu/Programs/BMI.lnk"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.example.bmi'

INSTALL=$WORK/installed
PROFILE=$WORK/profile
mkdir -p "$PROFILE"
windows_path() { echo "Z:${1//\//\\}"; }

"$RUN" "$SETUP" /S /CurrentUser "/D=$(windows_path "$INSTALL")"
WINEPREFIX=$BMI_WINEPREFIX wineserver -w

installed_files() { (cd "$1" && find . -type f | sort); }
expected_files() { { installed_files "$STAGE"; echo ./uninstall.exe; } | sort; }
check "installs exactly the staged files and the uninstaller" \
    diff <(expected_files) <(installed_files "$INSTALL")
check "Start-menu entry" test -f "$SHORTCUT"
# A shortcut stores its strings as UTF-16.
starts_in_profile() { strings -e l "$SHORTCUT" | grep -qx '%USERPROFILE%'; }
check "the entry starts in the user's folder" starts_in_profile
check "uninstall entry in the registry" "$RUN" reg query "$KEY" /v DisplayVersion

# Started as the Start menu starts it: from the install folder, working in the user's folder.
# Only the Windows platform plugin is installed, whatever the caller's environment asks for.
(cd "$PROFILE" && exec env BMI_WINE_XVFB=1 QT_QPA_PLATFORM=windows \
    "$RUN" "$(windows_path "$INSTALL")\\bmi.exe") \
    >"$WORK/program.log" 2>&1 &
program=$!
for _ in $(seq 300); do
    [[ -s $PROFILE/bmi.ini ]] && break
    sleep 0.1
done
check "the installed program starts and writes bmi.ini where it works" test -s "$PROFILE/bmi.ini"
check "nothing written into the install folder" test ! -e "$INSTALL/bmi.ini"
WINEPREFIX=$BMI_WINEPREFIX timeout 20 wineserver -k || true
wait "$program" 2>/dev/null || true

# A settings file the user keeps in the install folder is theirs, not the installer's.
printf '[Init]\r\n' >"$INSTALL/bmi.ini"
"$RUN" "$(windows_path "$INSTALL")\\uninstall.exe" /S /CurrentUser
WINEPREFIX=$BMI_WINEPREFIX wineserver -w
check "uninstall removes every installed file" \
    test -z "$(cd "$INSTALL" 2>/dev/null && find . -type f ! -name bmi.ini)"
check "uninstall leaves bmi.ini" test -f "$INSTALL/bmi.ini"
check "uninstall removes the Start-menu entry" test ! -e "$SHORTCUT"
check "uninstall removes the registry entry" bash -c "! '$RUN' reg query '$KEY' >/dev/null 2>&1"

exit "$failed"
