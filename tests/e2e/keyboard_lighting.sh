#!/usr/bin/env bash
# Music lighting end to end: the program offscreen against orvant-devsim with a keyboard paced like a USB
# interrupt endpoint (1 ms per report), its profile in the music mode (vertical bars, a green bar colour
# over a red idle colour). Level frames sent to the main window as the capture program sends them
# (orvant-msg copydata, record type 1) make the keyboard receive 0x12 frames whose colours follow the
# levels: loud bands light most keys in the bar colour, silence brings back the idle colour. Choosing
# a profile with a firmware effect ends the stream and writes that effect's lighting record.
set -u
bin=${1:?usage: keyboard_lighting.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# P1 plays music (mode 29, style 0), P2 the static effect (mode 6).
mkdir -p "$folder"
python3 - "$bin/DefaultData/keyboard.Json" "$folder" <<'EOF' || fail "the profiles could not be made"
import copy, json, sys
default, folder = sys.argv[1], sys.argv[2]
base = json.load(open(default, encoding="utf-8"))
def profile(uuid, name, mode):
    doc = copy.deepcopy(base)
    doc["profilename"], doc["profileUUID"] = name, uuid
    entry = doc["Device"][0]
    entry["LightInfo"].update(SelectItem=mode, Light=4, MultiColor=0)
    entry["AudioLightInfo"].update({"AudioMode": 0, "7ColorFlags": False, "FgColorR": 0, "FgColorG": 200,
                                    "FgColorB": 0, "BkColorR": 200, "BkColorG": 0, "BkColorB": 0})
    json.dump(doc, open("%s/%s.Json" % (folder, uuid), "w", encoding="utf-8"), indent=1)
profile("P1", "Music", 29)
profile("P2", "Calm", 6)
json.dump({"profilelist": [
    {"profilename": "Music", "profileUUID": "P1", "profileislink": 0, "profilelinkmame": ""},
    {"profilename": "Calm", "profileUUID": "P2", "profileislink": 0, "profilelinkmame": ""}],
    "profileselect": 0}, open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
EOF

# frame_keys: "GREEN RED" - how many LEDs of the keyboard's last complete frame show the bar colour
# (green only) and how many the idle colour (red only).
frame_keys() {
    sim_answer dump keyboard | python3 -c '
import json, sys
text = sys.stdin.read()
frames = json.loads(text[text.index("{"):])["firmware"]["lastFrames"]
frame = bytes.fromhex(frames[-2] if len(frames) > 1 else frames[-1])
leds = [frame[i:i + 3] for i in range(0, len(frame) - 2, 3)]
print(sum(1 for r, g, b in leds if g > 0 and r == 0), sum(1 for r, g, b in leds if r > 0 and g == 0))'
}
# Level frames of 500 values (little-endian 32 bits), all 3000 or all 0.
for value in 3000 0; do
    python3 -c "import struct, sys; sys.stdout.buffer.write(struct.pack('<500i', *[$value] * 500))" \
        >"$work/levels$value" || fail "no level frame"
done
# levels VALUE: one level frame sent as the capture program sends it.
levels() { "$msg" copydata "$title" 1 --file "$work/levels$1" || fail "could not send a level frame"; }
# loud / silent: frames as a loud or a silent sound gives them (levels change from frame to frame).
loud() { for _ in 1 2 3; do levels 3000; levels 0; done; }
silent() { for _ in 1 2 3; do levels 0; done; }
# until_frame TEST: feeding frames with FEED until the last frame passes TEST (GREEN RED in $1 $2).
until_frame() {
    local feed=$1 check=$2 keys
    for _ in $(seq 60); do
        "$feed"
        read -r -a keys <<<"$(frame_keys)"
        $check "${keys[0]:-0}" "${keys[1]:-0}" && return 0
    done
    echo "$me: last frame: ${keys[*]:-none} (bar-coloured, idle)" >&2
    return 1
}
mostly_bars() { [ "$1" -ge 60 ]; }
all_idle() { [ "$1" -eq 0 ] && [ "$2" -ge 60 ]; }

start_sim --report-interval 1 keyboard
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
wait_count "keyboard frames streaming" 1 || fail "the music mode does not stream frames"
settings=$(sim_answer memory keyboard settings)
[ "${settings:2:2}" = "fe" ] || fail "the music mode's lighting record holds effect ${settings:2:2}, not fe"

until_frame loud mostly_bars || fail "loud levels did not light the keys in the bar colour"
until_frame silent all_idle || fail "silence did not bring back the idle colour"
until_frame loud mostly_bars || fail "loud levels again did not light the keys"

# A firmware effect: the stream ends, the keyboard gets the effect's record and no frame after it.
stopped=$(count "keyboard frames stopped")
drive select device_profile_combo 1
wait_count "keyboard frames stopped" $((stopped + 1)) 150 || fail "choosing a firmware effect did not end the stream"
for _ in $(seq 100); do
    settings=$(sim_answer memory keyboard settings)
    [ "${settings:2:2}" = "06" ] && break
    sleep 0.1
done
[ "${settings:2:2}" = "06" ] || fail "the firmware effect's record was not written: effect ${settings:2:2}"
frames=$(sim_number keyboard 0x12)
# A round trip through the device worker after the stream ended: still no new frame.
taken=$(sim_number keyboard 0x1c)
"$msg" send "$title" UWM_LIGHT_CONTROL_MSG 1 1 || fail "could not send the lighting-control message"
for _ in $(seq 100); do [ "$(sim_number keyboard 0x1c)" -gt "$taken" ] && break; sleep 0.1; done
[ "$(sim_number keyboard 0x1c)" -gt "$taken" ] || fail "the lighting-control message did not reach the keyboard"
[ "$(sim_number keyboard 0x12)" -eq "$frames" ] || fail "frames went on after the firmware effect was chosen"
ask_worktool 2000 || fail "the window does not answer"
stop_app
echo "$me: ok"
