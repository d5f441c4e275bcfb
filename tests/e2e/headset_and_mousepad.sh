#!/usr/bin/env bash
# The headset and the mouse pad end to end: the program offscreen against orvant-devsim serving both,
# with a sound server of the script's own whose headset output and microphone carry the headset's
# vendor id, and the audio library beside the program.
#  - Both devices get their pages; the program draws their lighting: the headset receives its 17-byte
#    lighting reports, the pad its 0x12 frames; the battery shows.
#  - Lighting chosen on each device's lighting panel reaches its settings block and its frames.
#  - On the headset's audio page: the microphone slider and switch change that input's volume and mute
#    as the server reports them, the monitor switch makes and removes the loopback, an equaliser preset
#    gives the filter its band gains.
#  - On its sound effects page: the noise cancellation, reverb and surround switches load their filters
#    on the server, the room size reaches the reverb; after a restart each filter is there once and the
#    switches show it; switched off, they are gone. Without the head model the surround switch is
#    disabled and its tool tip says why.
set -u
bin=${1:?usage: headset_and_mousepad.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/sound_common.bash"
sound_config="$(cd "$(dirname "$0")" && pwd)/headset-sound-server.pa"
export ORVANT_AUTOMATION=1
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
[ -f "$bin/SDK/x64/vista/osConfLib.so" ] || fail "the audio library is not built in $bin/SDK"
trap 'stop_sim; stop_sound_server; cleanup' EXIT

# try COMMAND: one automation command; true when the program reports it done.
try() {
    local before
    before=$(count "automation: ok $*")
    printf '%s' "$*" >"$work/command"
    "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1 || return 1
    wait_count "automation: ok $*" $((before + 1)) 20
}
# shows NAME TEXT: the control shows the text (asked through the automation hook).
shows() {
    printf 'get %s' "$1" >"$work/command"
    "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
    sleep 0.1
    grep -qxF "automation: $1=$2" "$work/app.err"
}
sim_dump_number() { sim_number "$1" "$2"; }
more_than() { [ "$(sim_dump_number "$1" "$2")" -gt "$3" ]; }
frame_lit() { sim_answer memory mousepad frame | grep -q '[1-9a-f]'; }
mic_volume() { pactl get-source-volume headset_mic | grep -q " $1% "; }
mic_mute() { pactl get-source-mute headset_mic | grep -qx "Mute: $1"; }
loopback() { pactl list short modules | grep -q "module-loopback.*source=headset_mic.*sink=headset_out"; }
no_loopback() { ! loopback; }
# block_mode DEVICE MODE: byte 1 of the device's lighting block (profile 0) holds the mode's code.
block_mode() { [ "$(sim_answer memory "$1" settings | cut -c3-4)" = "$2" ]; }
headset_dark() { sim_answer dump headset | grep -q '"bank22":"0*"'; }
pad_static() { [ "$(sim_answer memory mousepad frame | grep -o '009ffe' | wc -l)" -eq 15 ]; }
# show_page TITLE: the tiles one by one (forward, then back) until the page whose title control that is
# shows.
show_page() {
    local step
    for step in next next next next prev prev prev prev prev; do
        try click "$1" && return 0
        drive click device_select_$step
    done
    try click "$1"
}
filter_gains() { pactl list short modules | grep "module-ladspa-sink" | grep -q "control=$1"; }

start_sound_server || fail "the sound server did not start"
# The mouse pad's interface also fits the receivers' rows before its own: they are plugged in first.
start_sim headset keyboard-receiver mouse-receiver mousepad
for device in keyboard-receiver mouse-receiver mousepad; do sim unplug $device; done
start_app
wait_count "device page created: HD" 1 || fail "the headset was not found"
wait_count "headset audio state shown" 1 || fail "the headset's audio state was not read on its attach"
plug_receivers
sim plug mousepad
wait_count "device page created: MousePad" 1 || fail "the mouse pad was not found"

# The lighting the program draws reaches both devices.
until_true more_than headset lightReports 24 || fail "the headset received no lighting reports"
until_true frame_lit || fail "the mouse pad received no lighting frames"

show_page hs_device_title || fail "the headset's page could not be shown"
# Lighting: off on the headset, static (its colour 0, 160, 255 at full brightness) on the pad.
drive select light_combo_modeSelect 8
until_true block_mode headset 08 || fail "the headset's lighting block does not hold mode 8"
until_true headset_dark || fail "the headset's LEDs were not switched off"
show_page mp_device_title || fail "the mouse pad's page could not be shown"
drive select light_combo_modeSelect 3
until_true block_mode mousepad 03 || fail "the mouse pad's lighting block does not hold mode 3"
until_true pad_static || fail "the mouse pad's frames do not show the static colour"
show_page hs_device_title || fail "the headset's page could not be shown again"
drive click 6533_voice_Op_tab
until_true shows device_power_value "100%" || fail "the headset's battery does not show"

drive value 6533_MicIn_slider 35
until_true mic_volume 35 || fail "the microphone slider did not set the input's volume: $(pactl get-source-volume headset_mic)"
mic_mute no || fail "the microphone was muted before its switch was touched"
drive click 6533_MicIn_option
until_true mic_mute yes || fail "the microphone switch did not mute the input"
drive click 6533_MicIn_option
until_true mic_mute no || fail "the microphone switch did not unmute the input"

drive click 6533_MicMoniter_option
until_true loopback || fail "the monitor switch made no loopback: $(pactl list short modules)"
drive click 6533_MicMoniter_option
until_true no_loopback || fail "the monitor switch did not remove the loopback"

drive click 6533_eq_option_1
until_true filter_gains "7,11,2,-3,-1,4,9,12,9,5" ||
    fail "preset 1 did not reach the filter: $(pactl list short modules | grep ladspa)"
drive click 6533_eq_option_5
until_true filter_gains "0,0,0,0,0,0,0,0,0,0" || fail "preset 5 did not flatten the filter"

# The settings are kept in the headset's profile.
profile=$(ls "$XDG_DATA_HOME/ORVANT X80 PRO/HD/"*.Json | head -1)
python3 - "$profile" <<'PY' || fail "the headset's profile does not hold the settings"
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))["Device"][0]["SystemSetStages"]
assert (s["MicInValue"], s["MicInSelect"], s["MicMoniterSelect"], s["EqType"]) == (35, 1, 0, 5), s
PY

# Sound effects: each switch loads its filter on the server; the room size reaches the reverb.
modules_with() { pactl list short modules | grep -c -- "$1"; }
module_with() { [ "$(modules_with "$1")" -ge 1 ]; }
no_module_with() { [ "$(modules_with "$1")" -eq 0 ]; }
effects=("hs_noise_option module-echo-cancel" "hs_reverb_option label=tap_reverb"
    "hs_surround_option module-virtual-surround-sink")
drive click Virtual7.1_Op_tab
for effect in "${effects[@]}"; do
    read -r switch module <<<"$effect"
    drive click "$switch"
    until_true module_with "$module" || fail "$switch loaded no $module: $(pactl list short modules)"
done
drive value hs_reverb_room_slider 80
until_true module_with "control=4860," || fail "the room size did not reach the reverb: $(pactl list short modules)"
stored_effects() {
    python3 - "$profile" "$1" <<'PY'
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))["Device"][0]["SystemSetStages"]
got = [s.get(k) for k in ("NoiseEnable", "ReverbEnable", "ReverbRoomSize", "SurroundEnable")]
sys.exit(0 if ",".join(map(str, got)) == sys.argv[2] else 1)
PY
}
until_true stored_effects "1,1,80,1" || fail "the headset's profile does not hold the sound effects"

# A restart finds each filter once and shows the switches on; switched off, the filters go.
stop_app
start_app
wait_count "headset audio state shown" 1 || fail "the headset's audio state was not read after the restart"
show_page hs_device_title || fail "the headset's page could not be shown after the restart"
drive click Virtual7.1_Op_tab
for effect in "${effects[@]}"; do
    read -r switch module <<<"$effect"
    [ "$(modules_with "$module")" -eq 1 ] || fail "$module is not there once after the restart: $(pactl list short modules)"
    drive click "$switch"
    until_true no_module_with "$module" || fail "$switch did not remove $module: $(pactl list short modules)"
done
until_true stored_effects "0,0,80,0" || fail "the switched off effects were not stored"

# Without the head model the surround is not offered: its switch is disabled and says why.
stop_app
ORVANT_HRIR="$work/no-such-head-model.wav" start_app
wait_count "headset audio state shown" 1 || fail "the headset's audio state was not read without the head model"
show_page hs_device_title || fail "the headset's page could not be shown without the head model"
drive click Virtual7.1_Op_tab
post state hs_surround_option
wait_count "automation: hs_surround_option enabled=0 tip=the head model file headset-hrir-7.1.wav is missing" 1 ||
    fail "the surround switch is not disabled with its reason: $(grep 'automation: hs_surround_option' "$work/app.err")"
post state hs_reverb_option
wait_count "automation: hs_reverb_option enabled=1 tip=Reverb" 1 || fail "the reverb switch is not usable"

stop_app
echo "headset_and_mousepad: ok"
