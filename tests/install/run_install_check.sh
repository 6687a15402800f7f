#!/usr/bin/env bash
# Installs a finished build into a temporary prefix and checks what lands there, validates the
# desktop entry and the AppStream metadata, then builds the Debian package with CPack and checks
# its control fields and its content. Nothing is written outside a temporary folder, except the
# install_manifest.txt that cmake --install leaves in the build folder.
#
# Usage: run_install_check.sh BUILD-DIR
# Needs desktop-file-validate (desktop-file-utils), appstreamcli (appstream), dpkg-deb, and for
# the package's dependencies dpkg-shlibdeps (dpkg-dev) and file, which CPack calls; with lintian
# the package is checked as Debian checks its packages.
# INSTALL_KEEP=1 keeps the work folder; it is also kept when a check fails.

set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD-DIR" >&2
    exit 2
fi
BUILD=$(realpath -- "$1")
CACHE=$BUILD/CMakeCache.txt
if [[ ! -f $CACHE || ! -f $BUILD/CPackConfig.cmake ]]; then
    echo "not a configured build folder with packaging: $1" >&2
    exit 2
fi

HERE=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=../lib/report.sh
source "$HERE/../lib/report.sh"
if tool=$(missing_tool desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps file); then
    echo "SKIP: $tool is missing (packages desktop-file-utils, appstream, dpkg-dev, file)"
    exit 77
fi

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$CACHE" | head -n 1; }

# The same CMake that configured the build, so that install and package match it.
CMAKE=$(cache_value CMAKE_COMMAND)
CPACK=$(cache_value CMAKE_CPACK_COMMAND)
VERSION=$(cache_value CMAKE_PROJECT_VERSION)
[[ -x $CMAKE ]] || CMAKE=cmake
[[ -x $CPACK ]] || CPACK=cpack
if [[ -z $VERSION ]]; then
    echo "no CMAKE_PROJECT_VERSION in $CACHE" >&2
    exit 2
fi

APP_ID=org.example.bmi
MAINTAINER='BMI calculator authors <bmi@example.org>'
ICON_SIZES=(16 32 48 64 128 256)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bmi-install.XXXXXX")
cleanup() { remove_work "${INSTALL_KEEP:-0}"; }
on_exit cleanup

indent() { sed 's/^/    /'; }

# Runs a command with its output in a log; on failure the log is shown, indented.
logged() {
    local log=$1
    shift
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    indent <"$log"
    return 1
}

# ---------------------------------------------------------------------------------------------
# What an installed tree must hold, under ROOT (a prefix such as /usr).

# Prints WIDTHxHEIGHT from a PNG's header, or nothing when the file is not a PNG.
png_size() {
    local bytes
    read -ra bytes <<<"$(od -An -tu1 -w24 -N24 -- "$1")"
    [[ ${#bytes[@]} -eq 24 && "${bytes[*]:0:8}" == "137 80 78 71 13 10 26 10" ]] || return 0
    echo "$(((bytes[16] << 24) + (bytes[17] << 16) + (bytes[18] << 8) + bytes[19]))x$(((bytes[20] << 24) + (bytes[21] << 16) + (bytes[22] << 8) + bytes[23]))"
}

png_is() { [[ -f $1 && $(png_size "$1") == "$2" ]]; }

is_svg() { [[ -f $1 ]] && grep -q '<svg' "$1"; }

is_elf_program() { [[ -f $1 && -x $1 && $(head -c 4 -- "$1" | od -An -c | tr -d ' ') == '177ELF' ]]; }

desktop_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# desktop-file-validate passes warnings and hints (such as a missing main category, which
# leaves the entry in a catch-all menu); here any remark fails.
desktop_valid() {
    local out
    local rc=0
    out=$(desktop-file-validate "$1" 2>&1) || rc=$?
    if [[ $rc -ne 0 || -n $out ]]; then
        printf '%s\n' "$out" | indent
        return 1
    fi
}

exec_is_installed_program() {
    local exec
    exec=$(desktop_key "$1" Exec)
    [[ ${exec%% *} == bmi && -x $2/bin/bmi ]]
}

icon_is_installed() {
    local icon size
    icon=$(desktop_key "$1" Icon)
    [[ $icon == "$APP_ID" ]] || return 1
    [[ -f $2/share/icons/hicolor/scalable/apps/$icon.svg ]] || return 1
    for size in "${ICON_SIZES[@]}"; do
        [[ -f $2/share/icons/hicolor/${size}x${size}/apps/$icon.png ]] || return 1
    done
}

has_german_comment() { [[ -n $(desktop_key "$1" 'Comment\[de\]') && -n $(desktop_key "$1" Comment) ]]; }

metainfo_release_is() { grep -q "<release version=\"$2\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$1"; }

metainfo_names_desktop() {
    grep -q "<id>$APP_ID</id>" "$1" &&
        grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$1"
}

audio_library_in() {
    local relative
    relative=$(grep -m1 -aoE '/\.\./lib[[:alnum:]_./-]*/bmi' "$1/bin/bmi") &&
        [[ -f $1/bin$relative/libbmi_audio.so ]]
}

no_runpath() { ! readelf -d "$1" 2>/dev/null | grep -qE '\((RPATH|RUNPATH)\)'; }

# The checks every installed tree gets; LABEL tells which tree in the output.
check_tree() {
    local label=$1 root=$2 size
    local desktop=$root/share/applications/$APP_ID.desktop
    local metainfo=$root/share/metainfo/$APP_ID.metainfo.xml
    local icons=$root/share/icons/hicolor

    check "$label: bin/bmi is an executable program" is_elf_program "$root/bin/bmi"
    if command -v readelf >/dev/null; then
        check "$label: bin/bmi carries no library search path" no_runpath "$root/bin/bmi"
    fi
    # The tone device's library, which bin/bmi loads from the library folder's bmi/.
    check "$label: the audio library sits where the program looks for it" \
        audio_library_in "$root"
    check "$label: share/applications/$APP_ID.desktop" test -f "$desktop"
    check "$label: share/metainfo/$APP_ID.metainfo.xml" test -f "$metainfo"
    check "$label: share/doc/bmi/copyright" test -s "$root/share/doc/bmi/copyright"
    check "$label: scalable icon is an SVG" is_svg "$icons/scalable/apps/$APP_ID.svg"
    for size in "${ICON_SIZES[@]}"; do
        check "$label: ${size}x${size} icon is a ${size}x${size} PNG" \
            png_is "$icons/${size}x${size}/apps/$APP_ID.png" "${size}x${size}"
    done

    if [[ -f $desktop ]]; then
        check "$label: desktop-file-validate passes" desktop_valid "$desktop"
        check "$label: desktop entry starts the installed bmi" exec_is_installed_program "$desktop" "$root"
        check "$label: desktop entry's icon is installed in every size" icon_is_installed "$desktop" "$root"
        check "$label: desktop entry has an English and a German comment" has_german_comment "$desktop"
    fi
    if [[ -f $metainfo ]]; then
        check "$label: appstreamcli validate --no-net passes" \
            logged "$WORK/appstream.log" appstreamcli validate --no-net "$metainfo"
        check "$label: metainfo names $APP_ID and its desktop entry" metainfo_names_desktop "$metainfo"
        check "$label: metainfo release is the project version $VERSION" \
            metainfo_release_is "$metainfo" "$VERSION"
    fi
    # The whole tree: metadata, desktop entry and icons must agree.
    check "$label: appstreamcli validate-tree --no-net passes" \
        logged "$WORK/appstream-tree.log" appstreamcli validate-tree --no-net "$root"
}

# ---------------------------------------------------------------------------------------------
# cmake --install

PREFIX=$WORK/prefix
cmake_install() {
    if check "cmake --install succeeds" logged "$WORK/install.log" "$CMAKE" --install "$BUILD" --prefix "$PREFIX"; then
        check_tree install "$PREFIX"
    fi
}

# ---------------------------------------------------------------------------------------------
# cpack: the Debian package

ARCH=$(dpkg --print-architecture)
# What the package DEB says of itself and holds.
field() { dpkg-deb -f "$DEB" "$1"; }
field_is() { [[ $(field "$1") == "$2" ]]; }
field_starts() { [[ $(field "$1") == "$2"* ]]; }
field_set() { [[ -n $(field "$1") ]]; }
named_like_debian() { [[ $(basename "$DEB") == bmi_"$VERSION"-*_"$ARCH".deb ]]; }
described() { [[ $(field Description | wc -l) -ge 2 && -n $(field Description | head -n 1) ]]; }
only_usr() { ! grep -vE ' \./(usr/.*)?$' "$WORK/deb-content"; }
depends_on() { grep -qE "(^|, )$1( |,|$)" <<<"$(field Depends)"; }
recommends() { grep -qE "(^|, )$1( |,|$)" <<<"$(field Recommends)"; }
# lintian's warnings that README.md answers (under Installing), as a pattern of their tags.
ANSWERED_WARNINGS='^initial-upload-closes-no-bugs$'
# lintian reported no tag of SEVERITY (E, W) but those matching PATTERN; shows those it did.
lintian_has_no() {
    grep "^$1: " "$WORK/lintian.log" | awk '{ print $3 }' | grep -qvE "${2:-^$}" || return 0
    sed 's/^/    lintian: /' "$WORK/lintian.log"
    return 1
}
listed() { grep -qE " \./$1\$" "$WORK/deb-content"; }

debian_package() {
    DEB=
    if check "cpack builds a package" logged "$WORK/cpack.log" \
        "$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$WORK/cpack"; then
        shopt -s nullglob
        debs=("$WORK"/cpack/*.deb)
        shopt -u nullglob
        check "exactly one .deb was made (${#debs[@]})" test "${#debs[@]}" -eq 1
        if [[ ${#debs[@]} -eq 1 ]]; then DEB=${debs[0]}; fi
    fi

    if [[ -n $DEB ]]; then

        check "dpkg-deb -I reads the package" logged "$WORK/deb-info" dpkg-deb -I "$DEB"
        check "file name is bmi_${VERSION}-*_$ARCH.deb" named_like_debian
        check "Package: bmi" field_is Package bmi
        check "Version starts with $VERSION- (is $(field Version))" field_starts Version "$VERSION-"
        check "Architecture: $ARCH" field_is Architecture "$ARCH"
        check "Maintainer: $MAINTAINER" field_is Maintainer "$MAINTAINER"
        check "Section is set ($(field Section))" field_set Section
        check "Homepage: https://example.org/bmi" field_is Homepage https://example.org/bmi
        check "Description has a summary and a long text" described
        for package in libqt6widgets6 libpulse0 libqt6gui6 libqt6core6 libc6; do
            check "Depends names $package (dpkg-shlibdeps ran)" depends_on "$package"
        done
        check "Depends names qt6-translations-l10n (Qt's German texts)" depends_on qt6-translations-l10n
        check "Recommends names qt6-wayland (Qt's Wayland platform)" recommends qt6-wayland
        if command -v lintian >/dev/null; then
            lintian --no-tag-display-limit "$DEB" >"$WORK/lintian.log" 2>&1 || true
            check "lintian finds no error" lintian_has_no E
            check "lintian warns of nothing but what the README answers" lintian_has_no W \
                "$ANSWERED_WARNINGS"
        else
            note "lintian is missing: the package is not checked as Debian checks it"
        fi

        if check "dpkg-deb -c lists the content" logged "$WORK/deb-content" dpkg-deb -c "$DEB"; then
            check "content: usr/bin/bmi" listed usr/bin/bmi
            check "content: the audio library" grep -qE ' \./usr/lib/([^/]+/)?bmi/libbmi_audio\.so$' "$WORK/deb-content"
            check "content: desktop entry" listed "usr/share/applications/$APP_ID.desktop"
            check "content: metainfo" listed "usr/share/metainfo/$APP_ID.metainfo.xml"
            check "content: scalable icon" listed "usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
            for size in "${ICON_SIZES[@]}"; do
                check "content: ${size}x${size} icon" listed "usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
            done
            check "content: nothing outside /usr" only_usr
        fi

        ROOT=$WORK/root
        mkdir -p "$ROOT"
        if check "dpkg -x unpacks the package into a clean folder" logged "$WORK/unpack.log" dpkg -x "$DEB" "$ROOT"; then
            check_tree package "$ROOT/usr"
            if [[ -d $PREFIX ]]; then
                for file in "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
                    "share/icons/hicolor/256x256/apps/$APP_ID.png"; do
                    check "package and cmake --install hold the same $file" \
                        cmp -s "$ROOT/usr/$file" "$PREFIX/$file"
                done
            fi
        fi
    fi
}

run_case cmake_install
run_case debian_package

summary
