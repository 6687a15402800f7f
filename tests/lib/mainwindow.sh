# The program's main window as a user meets it on the screen: where its controls are, how values
# are entered, what its result display shows. Source it after xsession.sh; it keeps MAIN, the
# main window, and MAIN_X,MAIN_Y, where its client area begins on the screen, from which the
# checks of its pixels count (under sway, locate_main_in_sway measures them).
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

MAIN_TITLE='Raza ZAZ'
HELP_TITLE='BMI - HIlfe'
# Notices and error reports carry the program's name alone.
NOTICE_TITLE='BMI'

# Places as designed, in client pixels at 96 dpi: "x y width height", read from the windows'
# Qt Designer forms in resources/, so that a control that moves there is found at its new place.
LAYOUT_ROOT=$(cd -- "${BASH_SOURCE[0]%/*}/../.." && pwd)

# Prints "x y width height" of control NAME in form FILE; of the form itself when NAME is empty.
layout_place() {
    local file=$1 name=$2
    awk -v name="$name" '
        name == "" || index($0, "name=\"" name "\"") { inside = 1 }
        inside {
            line = $0
            while (match(line, /<(x|y|width|height)>-?[0-9]+</)) {
                v = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                gsub(/[^0-9-]/, "", v)
                out = out (n++ ? " " : "") v
                if (n == 4) { print out; exit }
            }
        }' "$file"
}

# Sets array VARIABLE to control NAME's place in the layout of window STEM; stops the script
# when the layout does not tell it, as every click would then miss.
read_place() {
    local variable=$1 stem=$2 name=$3 file place
    file=$LAYOUT_ROOT/resources/$stem.ui
    place=$(layout_place "$file" "$name" | head -n 1)
    if [[ ! $place =~ ^-?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]]; then
        echo "no place for ${name:-the window} in $file" >&2
        exit 2
    fi
    read -ra "${variable?}" <<<"$place"
}

read_place MAIN_FORM u_bmi ''
MAIN_SIZE=("${MAIN_FORM[@]:2}")
read_place HEIGHT_BOX u_bmi Ted_Groesse
read_place CALCULATE_BUTTON u_bmi Btn_BMIBerechnen
read_place CLEAR_BUTTON u_bmi Btn_Loeschen
read_place TITLE_PANEL u_bmi Pan_Titel
read_place REQUEST_PANEL u_bmi Pan_Anfrage
read_place QUIT_BUTTON u_bmi Btn_Ende
read_place ABOUT_BUTTON u_bmi Btn_About
read_place BMI_DISPLAY u_bmi Pan_BMI
read_place CATEGORY_DISPLAY u_bmi Lbl_Art
read_place HELP_BACK_BUTTON u_hilfe Btn_Zurueck

# The middle of a place.
middle() { echo $(($1 + $3 / 2)) $(($2 + $4 / 2)); }

# shellcheck disable=SC2207 # two numbers
HEIGHT_AT=($(middle "${HEIGHT_BOX[@]}"))
# The calculate button keeps its left edge and sizes itself to its caption, so it is clicked
# near that edge.
CALCULATE_AT=($((CALCULATE_BUTTON[0] + 20)) $((CALCULATE_BUTTON[1] + CALCULATE_BUTTON[3] / 2)))
# The clear button, too.
CLEAR_AT=($((CLEAR_BUTTON[0] + 20)) $((CLEAR_BUTTON[1] + CLEAR_BUTTON[3] / 2)))
# shellcheck disable=SC2207
QUIT_AT=($(middle "${QUIT_BUTTON[@]}"))
# shellcheck disable=SC2207
ABOUT_AT=($(middle "${ABOUT_BUTTON[@]}"))
# shellcheck disable=SC2207
HELP_BACK_AT=($(middle "${HELP_BACK_BUTTON[@]}"))
# Corners inside the category display, clear of its centred caption.
CATEGORY_POINTS=(
    $((CATEGORY_DISPLAY[0] + 4)) $((CATEGORY_DISPLAY[1] + 3))
    $((CATEGORY_DISPLAY[0] + CATEGORY_DISPLAY[2] - 4)) $((CATEGORY_DISPLAY[1] + 3))
    $((CATEGORY_DISPLAY[0] + 4)) $((CATEGORY_DISPLAY[1] + CATEGORY_DISPLAY[3] - 3))
    $((CATEGORY_DISPLAY[0] + CATEGORY_DISPLAY[2] - 4)) $((CATEGORY_DISPLAY[1] + CATEGORY_DISPLAY[3] - 3))
)
# Inside a place, clear of a panel's bevel: "x y width height".
inside() { echo $(($1 + 3)) $(($2 + 3)) $(($3 - 6)) $(($4 - 6)); }
# Inside the BMI display, clear of its bevel.
BMI_TEXT_AREA=($((BMI_DISPLAY[0] + 4)) $((BMI_DISPLAY[1] + 4)) $((BMI_DISPLAY[2] - 8)) $((BMI_DISPLAY[3] - 8)))

# The category display's colour for normal weight.
NORMAL_WEIGHT=198,224,180

# Writes a bmi.ini into folder DIR that puts the window at its usual place, with texts in
# LANGUAGE (ENG).
write_plain_ini() {
    printf '%s\r\n' '[Init]' "FensterBreit=${MAIN_SIZE[0]}" "FensterHoehe=${MAIN_SIZE[1]}" \
        'FensterLinks=1200' 'FensterOben=150' '' '[Language]' "Language=${2:-ENG}" >"$1/bmi.ini"
}

# Measures where the main window's client area begins now, into MAIN_X,MAIN_Y: a window manager
# may move the window after it opened.
locate_main() { read -r MAIN_X MAIN_Y _ _ < <(window_geometry "$MAIN"); }

# The window has been drawn once its background at client 2,2 is no longer the black root.
painted() {
    local file colour
    file=$(shot painted) || return 1
    colour=$(pixel "$file" $((MAIN_X + 2)) $((MAIN_Y + 2)))
    rm -f -- "$file"
    [[ $colour != 0,0,0 ]]
}

# Starts the program in folder DIR and waits until its main window is drawn; MAIN gets the
# window, MAIN_X,MAIN_Y its place.
open_main() {
    local dir=$1
    start_app "$dir"
    if ! MAIN=$(wait_window "^$MAIN_TITLE" "$START_LIMIT"); then
        fail "main window \"$MAIN_TITLE\" did not appear$(why_not_there)"
        return 1
    fi
    if ! locate_main; then
        fail "no geometry for the main window"
        return 1
    fi
    if ! poll "$START_LIMIT" painted; then
        fail "main window was not drawn within $START_LIMIT s"
        return 1
    fi
}

# The usual start of a case: folder DIR with a plain bmi.ini, a fresh X screen of SIZE and the
# main window drawn on it.
open_on_screen() {
    local dir=$1 size=$2
    mkdir -p "$dir"
    write_plain_ini "$dir"
    start_xvfb "$size" || { fail "no X server for $size"; return 1; }
    open_main "$dir"
}

# W x H is the main window's designed client size.
main_size_is_design() { [[ $1x$2 == "${MAIN_SIZE[0]}x${MAIN_SIZE[1]}" ]]; }

# Enters the four values; the weight box is reached by Shift+Tab from the height box, which
# selects its whole content as keyboard entry does. Leaving a box commits it; an empty value
# leaves its box as it is.
enter_values() {
    local weight=$1 height=$2 age=$3 sex=$4
    focus_window "$MAIN" || fail "main window did not take the keyboard focus"
    click "$MAIN" "${HEIGHT_AT[@]}"
    xdo key shift+Tab
    [[ -z $weight ]] || xdo type --delay 30 "$weight"
    xdo key Tab
    [[ -z $height ]] || xdo type --delay 30 "$height"
    xdo key Tab
    [[ -z $age ]] || xdo type --delay 30 "$age"
    xdo key Tab
    [[ -z $sex ]] || xdo type --delay 30 "$sex"
    xdo key Tab
}

calculate() { click "$MAIN" "${CALCULATE_AT[@]}"; }

# Types the four values as a user who starts the moment the window has the focus: the weight box
# has it and holds the preloaded weight, which typing replaces; Tab leads to each next box and
# on to the calculate button, where the focus stays.
type_values_at_once() {
    local value first=1
    for value in "$@"; do
        ((first)) || xdo key Tab
        first=0
        xdo type --delay 30 "$value"
    done
    xdo key Tab
}

# No message box is open. Called once a calculation's result is shown, which a message box of
# that calculation would have held back, so there is nothing left to wait for.
no_notice() { ! find_window "^$NOTICE_TITLE\$" >/dev/null; }

# Tab presses from the weight box to each button of the main window.
TABS_TO_CALCULATE=4
TABS_TO_QUIT=6
TABS_TO_ABOUT=7

# Presses Tab COUNT times.
press_tab() {
    local i
    for ((i = 0; i < $1; i++)); do
        xdo key Tab
    done
}

# All sample points of the category display in screenshot FILE have COLOUR.
category_is() {
    local file=$1 colour=$2 i
    for ((i = 0; i < ${#CATEGORY_POINTS[@]}; i += 2)); do
        [[ $(pixel "$file" $((MAIN_X + CATEGORY_POINTS[i])) $((MAIN_Y + CATEGORY_POINTS[i + 1]))) == "$colour" ]] ||
            return 1
    done
}

# None of the sample points has COLOUR.
category_not() {
    local file=$1 colour=$2 i
    for ((i = 0; i < ${#CATEGORY_POINTS[@]}; i += 2)); do
        [[ $(pixel "$file" $((MAIN_X + CATEGORY_POINTS[i])) $((MAIN_Y + CATEGORY_POINTS[i + 1]))) != "$colour" ]] ||
            return 1
    done
}

# A fresh screenshot, kept in LAST_SHOT, shows normal weight.
shows_normal_weight() {
    LAST_SHOT=$(shot category) && category_is "$LAST_SHOT" "$NORMAL_WEIGHT"
}

# The darkest channel inside the white BMI display of screenshot FILE.
bmi_darkest() {
    darkest "$1" $((MAIN_X + BMI_TEXT_AREA[0])) $((MAIN_Y + BMI_TEXT_AREA[1])) \
        "${BMI_TEXT_AREA[2]}" "${BMI_TEXT_AREA[3]}"
}

# Dark pixels inside the BMI display mean a value is shown there.
bmi_shown() {
    local v
    v=$(bmi_darkest "$1") || return 1
    awk -v v="$v" 'BEGIN { exit !(v < 0.5) }'
}
bmi_blank() {
    local v
    v=$(bmi_darkest "$1") || return 1
    awk -v v="$v" 'BEGIN { exit !(v > 0.9) }'
}
# The BMI display shows no value on the screen as it is now.
bmi_blank_on_screen() { bmi_blank "$(shot now)"; }
