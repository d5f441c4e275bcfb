#!/usr/bin/env bash
# Lighting in step and the outside programs, end to end: the program offscreen against orvant-devsim
# with a keyboard, a mouse, a mouse pad and a headset, whose lighting frames the simulator logs as they
# arrive (--frame-log: time, device, LED 0's colour).
#  - "deng_same_mode" on the keyboard's lighting (colour cycle, fastest) makes the mouse, the pad and
#    the headset receive frames of the same colour sequence as the keyboard.
#  - A game effect sent with orvant-msg reaches the keyboard's lighting record; its previous lighting
#    returns about 5 s later, not before.
#  - Handing the lighting to another program stops the frames to the keyboard, the mouse and the pad
#    until it is handed back (the headset's lighting is never handed over).
set -u
bin=${1:?usage: sync_lighting.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
frames="$work/frames.log"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# The keyboard's profile cycles colours at the highest speed and brightness.
mkdir -p "$folder"
python3 - "$bin/DefaultData/keyboard.Json" "$folder" <<'PY' || fail "the profile could not be made"
import copy, json, sys
default, folder = sys.argv[1], sys.argv[2]
doc = copy.deepcopy(json.load(open(default, encoding="utf-8")))
doc["profilename"], doc["profileUUID"] = "Cycle", "P1"
doc["Device"][0]["LightInfo"].update(SelectItem=4, Light=4, Speed=4, MultiColor=0)
json.dump(doc, open(folder + "/P1.Json", "w", encoding="utf-8"), indent=1)
json.dump({"profilelist": [{"profilename": "Cycle", "profileUUID": "P1", "profileislink": 0,
                            "profilelinkmame": ""}], "profileselect": 0},
          open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
PY

# frames_since LINE DEVICE: frames the device got after line LINE of the log.
frames_since() { tail -n +"$(($1 + 1))" "$frames" | grep -c " $2 "; }
lines() {
    local n
    n=$(grep -c . "$frames" 2>/dev/null)
    echo "${n:-0}"
}
# memory REGION: the keyboard's memory region as hexadecimal text; mode: byte 1 of its record.
mode() { sim_answer memory keyboard settings | cut -c3-4; }
mode_is() { [ "$(mode)" = "$1" ]; }
# got_frames FROM DEVICE N: the device got at least N frames after line FROM of the log.
got_frames() { [ "$(frames_since "$1" "$2")" -ge "$3" ]; }
until_true() {
    for _ in $(seq "$1"); do
        "${@:2}" && return 0
        sleep 0.1
    done
    return 1
}

# The keyboard alone first, so that it is the device the page shows; then the other three. The mouse
# pad's placeholder ids are the receivers' too: the receivers come first and take their own slots.
start_sim --frame-log "$frames" keyboard mouse mousepad headset keyboard-receiver mouse-receiver
for d in mouse mousepad headset keyboard-receiver mouse-receiver; do sim unplug "$d"; done
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got its profile"
sim plug mouse
until_true 150 grep -q "device tiles shown 2," "$work/app.err" || fail "the mouse was not shown"
for family in 键盘 鼠标; do
    added=$(count "添加一个${family}设备")
    [ "$family" = 键盘 ] && sim plug keyboard-receiver || sim plug mouse-receiver
    wait_count "添加一个${family}设备" $((added + 2)) || fail "a receiver was not found"
done
sim plug mousepad
sim plug headset
until_true 150 grep -q "device tiles shown 4," "$work/app.err" || fail "not all four devices were shown"
[ "$(mode)" = "04" ] || fail "the keyboard's record holds mode $(mode), not the colour cycle"

# The copy step: every device follows the keyboard's colour cycle.
drive notify click deng_same_mode
wait_count "synchronised lighting: effect 3 on 4 devices" 1 100 || fail "the effect did not reach all four"
start=$(lines)
in_step() {
    python3 - "$frames" "$start" <<'PY'
import sys
lines = open(sys.argv[1]).read().splitlines()[int(sys.argv[2]):]
seen = {}
for line in lines:
    _, device, colour = line.split()
    # The headset limits each component to 247.
    seen.setdefault(device, set()).add(tuple(min(int(colour[i:i + 2], 16), 247) for i in (0, 2, 4)))
devices = ("keyboard", "mouse", "mousepad", "headset")
if any(len(seen.get(d, ())) < 15 for d in devices):
    sys.exit(1)
# Most colours the others got, the keyboard got too: the same sequence.
for d in devices[1:]:
    shared = len(seen[d] & seen["keyboard"])
    if shared < 0.8 * len(seen[d]):
        print(f"{d}: {shared} of {len(seen[d])} colours shared with the keyboard", file=sys.stderr)
        sys.exit(1)
PY
}
until_true 150 in_step || fail "the four devices did not receive the same colour sequence"

# A game effect on the keyboard (the current device), and its previous lighting 5 s later.
"$msg" send "$title" Game_Start 0 9 || fail "could not send the game message"
until_true 50 mode_is 09 || fail "the game effect did not reach the keyboard"
shown=$(date +%s%N)
until_true 150 mode_is 04 || fail "the keyboard's lighting did not come back"
elapsed=$((($(date +%s%N) - shown) / 1000000))
[ "$elapsed" -ge 4000 ] || fail "the previous lighting came back after $elapsed ms, before 5 s"
at=$(lines)
until_true 50 got_frames "$at" mouse 10 || fail "the mouse stopped following"

# Handing the lighting to another program: the frames stop until it is handed back.
handed() { grep -vc " headset " "$frames"; }
"$msg" send "$title" UWM_LIGHT_CONTROL_MSG 1 0 || fail "could not hand the lighting over"
wait_count "lighting control 0" 1 50 || fail "the hand-over was not taken"
quiet() {
    local before
    before=$(handed)
    sleep 0.5
    [ "$(handed)" = "$before" ]
}
until_true 20 quiet || fail "frames still arrive after the lighting was handed over"
at=$(lines)
"$msg" send "$title" UWM_LIGHT_CONTROL_MSG 1 1 || fail "could not take the lighting back"
until_true 50 got_frames "$at" mouse 10 || fail "no frames after the lighting came back"
[ "$(frames_since "$at" mousepad)" -ge 1 ] || fail "the pad got no frames after the lighting came back"

app_alive || fail "the program ended"
stop_app
echo "$me: ok"
