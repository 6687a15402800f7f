#!/usr/bin/env bash
# Runs the real program under KDE Plasma's compositor, KWin, as its users meet it: kwin_wayland
# on a virtual screen, natively on Wayland, as an unprivileged user. The cases every desktop
# runs (cases.sh), each dialog centred over the main window as KWin places it, and a compositor
# that dies under the program.
#
# Usage: run_kwin.sh PATH/TO/bmi, or run_kwin.sh COMMAND [ARGUMENTS...].
# Needs kwin_wayland (kwin-wayland), plasma-wayland-protocols, dbus, python3-gi, ImageMagick and
# Qt's Wayland platform (qt6-wayland). KWIN_KEEP=1 keeps the work folder; it is also kept when a
# case fails.

set -uo pipefail

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/xsession.sh
source "$HERE/../lib/xsession.sh"
# shellcheck source=../lib/mainwindow.sh
source "$HERE/../lib/mainwindow.sh"
# shellcheck source=../lib/atspi.sh
source "$HERE/../lib/atspi.sh"
# shellcheck source=../lib/kwin.sh
source "$HERE/../lib/kwin.sh"
# shellcheck source=../lib/wlclient.sh
source "$HERE/../lib/wlclient.sh"
# shellcheck source=cases.sh
source "$HERE/cases.sh"
# shellcheck source=helper_driver.sh
source "$HERE/helper_driver.sh"

begin_helper_desktop kwin "$@"

# ---------------------------------------------------------------------------------------------
# The driver

# KWin centres a dialog on its parent.
placed_over_main() { centred_over_main "$1"; }

# ---------------------------------------------------------------------------------------------

for name in "${SHARED_CASES[@]}" case_compositor_dies; do
    run_case "$name"
done

summary
