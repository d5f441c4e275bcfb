#!/usr/bin/env bash
# One whole task by keyboard alone: the program under a virtual X server, driven only by key presses
# (xdotool key) while the focus is followed through the accessibility stack, as a screen reader user
# hears it (tests/e2e/atspi_client.py keys-to). From the device tiles to the keyboard's page; on its
# lighting page the static effect (arrows in the effect box) and a preset colour (Tab, Space); on its
# keys page the A key (arrows across the key picture, Space) made "volume up" and written. The
# simulated keyboard's memory holds the effect, the colour and the key.
set -u
bin=${1:?usage: keyboard_only.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/a11y_common.bash"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# to ROLE:NAME KEY: KEY pressed until the control has the focus.
to() { atspi keys-to frame "$1" "$2" || fail "$2 did not bring the focus to $1"; }
key() { xdotool key --clearmodifiers "$1" || fail "xdotool could not press $1"; }
# choose ROLE:NAME TEXT: Down pressed in the box until it shows the text (at most 40 times).
choose() {
    local _
    for _ in $(seq 40); do
        [ "$(atspi text frame "$1")" = "$2" ] && return 0
        key Down
    done
    fail "$1 never showed '$2' (it shows '$(atspi text frame "$1")')"
}
record() { sim_answer memory keyboard settings; }
effect_is() { [ "$(record | cut -c3-4)" = "$1" ]; }
colour_is() { [ "$(record | cut -c13-18)" = "$1" ]; }
# keys ASSIGNMENT: how many keys of the keyboard's key table hold the assignment.
keys() { sim_answer memory keyboard keyTable | fold -w6 | grep -c "^$1$"; }

start_sim keyboard mouse
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
atspi check frame --min-controls 100 >/dev/null || fail "the main window is not read"

# The device tiles are one stop: the mouse's page with Left, then the keyboard's with Right.
atspi keys-to frame "radio button:Keyboard" Tab || fail "Tab never reached the keyboard's tile"
to "radio button:Mouse" Left
atspi check frame --expect "page tab:Pointer" >/dev/null || fail "Left on the tiles did not open the mouse's page"
to "radio button:Keyboard" Right
atspi check frame --expect "push button:Esc" >/dev/null || fail "Right on the tiles did not open the keyboard's page"

# Lighting: the static effect, then the orange preset colour.
to "page tab:Lighting" Tab
to "combo box:Effect" Tab
choose "combo box:Effect" Static
until_true effect_is 06 || fail "the keyboard's lighting record holds effect $(record | cut -c3-4), not static (06)"
to "push button:Preset colour #FF7A00" Tab
key space
until_true colour_is ff7a00 || fail "the keyboard's colour is $(record | cut -c13-18), not the preset ff7a00"

# Keys: the tab after Lighting, A on the key picture, its function "volume up", written.
to "page tab:Lighting" shift+Tab
to "page tab:Keys" Down
to "push button:Esc" Tab
to "push button:Caps" Down
to "push button:A" Right
key space
atspi check frame --expect "label:Key: A" >/dev/null || fail "Space on A did not choose the key"
to "combo box:Key: A" Tab
choose "combo box:Key: A" "Media key"
to "combo box:Media key" Tab
choose "combo box:Media key" "Volume up"
applied=$(count "keyboard profile applied")
to "push button:Write" Tab
key Return
wait_count "keyboard profile applied" $((applied + 1)) 150 || fail "Write by the keyboard applied nothing"
[ "$(keys 30e900)" = 1 ] || fail "volume up is not in the key table: $(keys 30e900)"
effect_is 06 && colour_is ff7a00 || fail "the lighting did not survive the write: $(record | cut -c1-18)"
stop_app
echo "$me: ok"
