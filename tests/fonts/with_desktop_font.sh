#!/usr/bin/env bash
# Runs COMMAND [ARGUMENTS...] on a virtual X screen at 96 dpi with a desktop font of SIZE
# points, chosen as users choose it: KIND gtk sets Cantarell in GTK's settings.ini, which Qt's
# GTK platform theme follows (as under GNOME); KIND kde sets DejaVu Sans in KDE's kdeglobals,
# which Qt reads itself on a KDE desktop. The settings live in a temporary XDG_CONFIG_HOME.
# Exits 77 when xvfb-run, the GTK platform theme or the font is missing.
#
# Usage: with_desktop_font.sh gtk|kde SIZE COMMAND [ARGUMENTS...]
set -euo pipefail

if (($# < 3)) || [[ ! $1 =~ ^(gtk|kde)$ || ! $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 gtk|kde SIZE COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
kind=$1 size=$2
shift 2
case $kind in
gtk) family=Cantarell package=fonts-cantarell ;;
kde) family='DejaVu Sans' package=fonts-dejavu-core ;;
esac

skip() {
    echo "SKIP: $1"
    exit 77
}
command -v xvfb-run >/dev/null || skip "xvfb-run is missing (package xvfb)"
[[ $(fc-match -f '%{family}' "$family" 2>/dev/null) == "$family"* ]] ||
    skip "the font $family is missing (package $package)"
if [[ $kind == gtk ]] && ! compgen -G '/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so' >/dev/null; then
    skip "Qt's GTK platform theme is missing (package qt6-gtk-platformtheme)"
fi

config=$(mktemp -d "${TMPDIR:-/tmp}/bmi-font.XXXXXX")
trap 'rm -rf -- "$config"' EXIT
export XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_STYLE_OVERRIDE
if [[ $kind == gtk ]]; then
    mkdir -p "$config/gtk-3.0"
    printf '[Settings]\ngtk-font-name=%s %s\n' "$family" "$size" >"$config/gtk-3.0/settings.ini"
    export QT_QPA_PLATFORMTHEME=gtk3
else
    printf '[General]\nfont=%s,%s,-1,5,50,0,0,0,0,0\n' "$family" "$size" >"$config/kdeglobals"
    export QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true
fi
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" "$@"
