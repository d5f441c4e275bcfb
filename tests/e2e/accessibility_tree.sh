#!/usr/bin/env bash
# Accessibility end to end: the program under a virtual X server with Qt's accessibility bridge on a
# private session bus that carries the desktop's real accessibility stack (at-spi2-core's bus launcher
# and registry), read by pyatspi as a screen reader reads it.
#  - Every device page (keyboard, mouse, mouse pad, headset; each function tab, chosen through the
#    tabs' own actions) and every window (settings, about, colour picker, music,
#    message box) is a named window whose controls a user can act on all have a role and a name, with
#    known controls standing there under their names, in English and, after the language is switched
#    in the settings window, in Chinese.
#  - Pressing a preset colour through its AT-SPI action does what a click does: the keyboard's lighting
#    record in the simulator's memory takes the colour.
set -u
bin=${1:?usage: accessibility_tree.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/a11y_common.bash"
export ORVANT_AUTOMATION=1
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# check WINDOW LEAST [ROLE:NAME]...: the client's check of the window: at least LEAST controls, each
# named, and the controls named standing there.
check() {
    local args=("$1" --min-controls "$2") e
    for e in "${@:3}"; do args+=(--expect "$e"); done
    atspi check "${args[@]}" || fail "the accessible tree of '$1' is incomplete (see above)"
}
# page TAB: the main window's function tab TAB chosen.
page() { drive click "$1"; }

# The names to find, by language: LANG_KEY -> "English|Chinese".
declare -A names=(
    [lighting]="Lighting|灯光" [keys]="Keys|按键" [macros]="Macros|宏" [system]="System|系统"
    [save]="Save|保存" [brightness]="Brightness|亮度" [effect]="Effect|效果" [settings]="Settings|设置"
    [about]="About|关于" [colour]="Colour|颜色" [music]="Music lighting styles|音乐灯效风格"
    [dialog]="dialog|dialog" [keyboard]="Keyboard|键盘" [mouse]="Mouse|鼠标" [mousepad]="Mouse pad|鼠标垫" [headset]="Headset|耳机"
)
# name KEY: the name in the current language ($lang: 0 English, 1 Chinese).
name() { local pair=${names[$1]}; if [ "$lang" = 0 ]; then echo "${pair%%|*}"; else echo "${pair##*|}"; fi; }

start_sim keyboard mouse mousepad headset
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
for device in mouse keyboard HD MousePad; do
    wait_count "device page created: $device" 1 || fail "the page of $device was not made"
done

# every_page: each device's page, chosen by its tile, and each of its function tabs; then the keyboard's
# lighting page with the controls that must stand there.
every_page() {
    local device
    for device in mouse mousepad headset keyboard; do
        atspi choose frame "radio button:$(name "$device")" || fail "the $device's tile could not be chosen"
        atspi pages frame || fail "a page of the $device is incomplete (see above)"
    done
    atspi choose frame "page tab:$(name lighting)" || fail "the lighting tab could not be chosen"
    check frame 100 "page tab:$(name lighting)" "slider:$(name brightness)" "combo box:$(name effect)" \
        "push button:Esc" "push button:$(name settings)" "radio button:$(name keyboard)"
    atspi choose frame "page tab:$(name keys)" || fail "the keys tab could not be chosen"
    check frame 100 "push button:$(name save)"
    atspi choose frame "page tab:$(name lighting)" || fail "the lighting tab could not be chosen"
}
# every_window: the settings, about, colour picker, music and message windows (those four named by
# their headings, the message box the only dialog then), each closed by Escape.
every_window() {
    local window opened
    for window in "settings|click setbtn" "about|menu about_menu" "colour|click deng_colordp_btn" \
        "music|click music_setting_btn" "dialog|click device_sub_btn"; do
        opened=${window#*|}
        post "$opened"
        check "$(name "${window%%|*}")" 1
        xdotool key --clearmodifiers Escape
        atspi closed dialog || fail "Escape did not close the window of '$opened'"
    done
}

# colour: the red, green and blue of the keyboard's current lighting record, as hex.
colour() { sim_answer memory keyboard settings | cut -c13-18; }
is_colour() { [ "$(colour)" = "$1" ]; }

for lang in 0 1; do
    if [ "$lang" = 1 ]; then
        # The interface language: Chinese (the first of the list) in the settings window.
        post click setbtn
        check Settings 1
        drive select Language_combox_info 0
        drive click closebtn
    fi
    every_page
    if [ "$lang" = 0 ]; then
        # Without a sound server the headset's audio library says so once, in a message box.
        check dialog 1 "label:The headset's sound settings are not available: the sound server did not answer."
        xdotool key --clearmodifiers Escape
        atspi closed dialog || fail "Escape did not close the headset's message"
        # A press through the reader's action is a click: the preset colour reaches the keyboard.
        [ "$(colour)" != 0050ff ] || fail "the keyboard holds the colour before it was chosen"
        atspi action frame "push button:Preset colour #0050FF" Press || fail "the preset colour has no Press action"
        until_true is_colour 0050ff || fail "pressing the preset colour left the keyboard at $(colour)"
    fi
    every_window
done
stop_app
echo "$me: ok"
