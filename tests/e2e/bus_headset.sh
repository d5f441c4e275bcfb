#!/usr/bin/env bash
# The headset over the session bus: the program offscreen on a private dbus-daemon against orvant-devsim's
# headset, with a sound server of the script's own whose headset output and microphone carry the
# headset's vendor id (as in headset_and_mousepad.sh), driven by orvantctl and busctl:
#  - the microphone level and mute set through orvantctl reach the server's headset input;
#  - an equaliser preset chosen by name through busctl gives the server's filter its band gains;
#  - a level out of range and an unknown preset are refused with their sentences.
set -u
bin=${1:?usage: bus_headset.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/sound_common.bash"
sound_config="$(cd "$(dirname "$0")" && pwd)/headset-sound-server.pa"
ctl="$bin/orvantctl"
name=org.orvant.X80Pro
path=/org/orvant/X80Pro/headset
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$ctl" ] || fail "a program is not built in $bin"
[ -f "$bin/SDK/x64/vista/osConfLib.so" ] || fail "the audio library is not built in $bin/SDK"
for tool in dbus-daemon busctl; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is needed (scripts/setup.sh)"; exit 77; }
done
buspid=""
stop_bus() { [ -n "$buspid" ] && { kill "$buspid" 2>/dev/null; wait "$buspid" 2>/dev/null; }; buspid=""; }
trap 'stop_sim; stop_sound_server; cleanup; stop_bus' EXIT
dbus-daemon --session --nofork --nosyslog --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
buspid=$!
until_true test -s "$work/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

mic_volume() { pactl get-source-volume headset_mic | grep -q " $1% "; }
mic_mute() { pactl get-source-mute headset_mic | grep -qx "Mute: $1"; }
filter_gains() { pactl list short modules | grep "module-ladspa-sink" | grep -q "control=$1"; }
available() { [ "$(busctl --user get-property "$name" "$path" "$name.Headset1" MicrophoneAvailable 2>/dev/null)" = "b true" ]; }

start_sound_server || fail "the sound server did not start"
start_sim headset
start_app
wait_count "headset audio state shown" 1 || fail "the headset's audio state was not read on its attach"
until_true available || fail "the headset's microphone is not offered on the bus"

"$ctl" headset headset --mic-level 35 >/dev/null || fail "orvantctl could not set the microphone level"
until_true mic_volume 35 || fail "the level did not reach the microphone: $(pactl get-source-volume headset_mic)"
"$ctl" headset headset --mic-mute on >/dev/null || fail "orvantctl could not mute the microphone"
until_true mic_mute yes || fail "the microphone was not muted"
"$ctl" headset headset --mic-mute off >/dev/null || fail "orvantctl could not unmute the microphone"
until_true mic_mute no || fail "the microphone was not unmuted"
until_true eval '[ "$(busctl --user get-property "$name" "$path" "$name.Headset1" MicrophoneLevel)" = "u 35" ]' ||
    fail "the level reads $(busctl --user get-property "$name" "$path" "$name.Headset1" MicrophoneLevel)"

# The first preset, by the name the bus lists it under.
first=$("$ctl" --json info headset | python3 -c '
import json, sys
print(json.load(sys.stdin)["org.orvant.X80Pro.Headset1"]["Equalisers"][0])')
busctl --user set-property "$name" "$path" "$name.Headset1" Equaliser s "$first" || fail "busctl could not choose the preset"
until_true filter_gains "7,11,2,-3,-1,4,9,12,9,5" ||
    fail "the preset did not reach the filter: $(pactl list short modules | grep ladspa)"

out=$("$ctl" headset headset --mic-level 101 2>&1) && fail "a level of 101 was taken"
grep -q "The microphone level 101 is out of range" <<<"$out" || fail "a level of 101: $out"
out=$(busctl --user set-property "$name" "$path" "$name.Headset1" Equaliser s nonesuch 2>&1) && fail "an unknown preset was taken"
grep -q 'There is no equaliser preset "nonesuch"' <<<"$out" || fail "an unknown preset: $out"
mic_volume 35 || fail "a refused level changed the microphone"

stop_app
echo "$me: ok"
