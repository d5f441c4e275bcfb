#!/usr/bin/env bash
# The OpenRGB SDK server end to end: the program offscreen, started with --sdk-server, against
# orvant-devsim's keyboard, mouse, mouse pad and headset, driven by the npm client "openrgb-sdk" (pinned
# in sdk/package-lock.json, installed outside the source tree by sdk/install.sh):
#  - a port already taken is reported and the program runs on without the server;
#  - the four kinds are listed with their zones and modes, the keyboard's zone the matrix of its keys;
#  - a mode saved with a colour from the client reaches the keyboard's settings memory;
#  - 30 s of direct colours reach the keyboard (the simulator's frame log); after the client has gone the
#    last frame stays for a moment, then the frames stop and the profile's lighting is written again;
#  - while a client sends, the window's lighting button shows that another program holds the lighting,
#    and a click on it takes the lighting back: the frames stop though the client still sends;
#  - a device unplugged and plugged again while a client is connected is announced both times.
set -u
bin=${1:?usage: sdk_server.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
frames="$work/frames.log"
export ORVANT_AUTOMATION=1
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
command -v node >/dev/null && command -v npm >/dev/null || { echo "$me: node and npm are needed (scripts/setup.sh)"; exit 77; }
client_dir=$(bash "$(dirname "$0")/sdk/install.sh" "$bin/../sdk-client" 2>"$work/npm.err") ||
    { cat "$work/npm.err" >&2; echo "$me: the pinned openrgb-sdk client could not be installed"; exit 77; }
client() { node "$client_dir/client.js" "$1" "$port" "${@:2}"; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
keyboard_frames() {
    local n
    n=$(grep -c " keyboard " "$frames" 2>/dev/null)
    echo "${n:-0}"
}
start_with_server() {
    "$app" "--sdk-server=127.0.0.1:$1" 2>"$work/app.err" &
    listener=$!
    wait_for_window "$title" || fail "the main window never appeared"
}

start_sim --frame-log "$frames" keyboard mouse mousepad headset

# A port already taken: reported, and the program goes on.
port=$(free_port)
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1); time.sleep(60)' "$port" &
holder=$!
until_true bash -c "ss -ltn | grep -q ':$port '" || fail "the port could not be taken"
start_with_server "$port"
until_true grep -q "sdk server: cannot listen on 127.0.0.1:$port" "$work/app.err" || fail "the taken port was not reported"
until_true grep -q "sdk server: told the user: .*127.0.0.1:$port" "$work/app.err" || fail "the user was not told"
app_alive || fail "the program ended over a taken port"
stop_app
kill "$holder"; wait "$holder" 2>/dev/null

port=$(free_port)
start_with_server "$port"
until_true grep -q "sdk server: listening on 127.0.0.1:$port" "$work/app.err" || fail "the server did not listen"
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got its profile"
until_true grep -q "device tiles shown 4," "$work/app.err" || fail "not all four devices were shown"

# The four kinds with their zones and modes.
listed() {
    client list >"$work/list.json" 2>"$work/client.err" || return 1
    python3 - "$work/list.json" <<'PY'
import json, sys
devices = json.load(open(sys.argv[1]))
kinds = {d["type"]: d for d in devices}
if sorted(kinds) != [5, 6, 7, 8]:
    sys.exit(f"kinds {sorted(kinds)}")
keyboard = kinds[5]
zone = keyboard["zones"][0]
if zone["type"] != 2 or zone["matrix"] is None or (zone["matrix"]["height"], zone["matrix"]["width"]) != (6, 23):
    sys.exit(f"keyboard zone {zone}")
if zone["leds"] < 80 or zone["matrix"]["cells"] < 80 or zone["leds"] != len(keyboard["leds"]):
    sys.exit(f"keyboard keys {zone}")
if "Key: Esc" not in keyboard["leds"]:
    sys.exit(f"key names {keyboard['leds'][:5]}")
for d in devices:
    names = [m["name"] for m in d["modes"]]
    if names[0] != "Direct" or len(names) < 5 or not d["zones"] or d["zones"][0]["leds"] < 1:
        sys.exit(f"{d['name']}: modes {names}, zones {d['zones']}")
    if not any("speed" in m["flags"] and "brightness" in m["flags"] for m in d["modes"]):
        sys.exit(f"{d['name']}: no mode with speed and brightness")
PY
}
until_true listed || { cat "$work/client.err" >&2; fail "the controllers are not as they should be: $(listed 2>&1 | tail -1)"; }

# A mode with a colour, saved: the keyboard's settings memory holds it (record byte 1 the mode).
client mode 5 Static 123456 save || fail "the client could not set the mode"
mode_and_colour() { sim_answer memory keyboard settings | grep -qi "^..06.*123456"; }
until_true mode_and_colour || fail "the keyboard's settings memory does not hold the static colour: $(sim_answer memory keyboard settings | cut -c1-40)"

# 30 s of direct colours at 60 frames per second.
before=$(keyboard_frames)
client stream 5 60 30 >"$work/stream.json" || fail "the stream failed"
ended=$(date +%s%N)
sent=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["sent"])' "$work/stream.json")
arrived=$(($(keyboard_frames) - before))
colours=$(tail -n +"$((before + 1))" "$frames" | grep " keyboard " | awk '{print $3}' | sort -u | wc -l)
echo "$me: $sent frames sent in 30 s, $arrived reached the keyboard with $colours colours"
[ "$arrived" -ge 900 ] || fail "only $arrived of $sent frames reached the keyboard"
[ "$colours" -ge 200 ] || fail "only $colours different colours reached the keyboard"

# The client has gone: the frame stays for a moment, then the profile's lighting is written again.
writes=$(sim_number keyboard 0x06)
until_true grep -q "sdk: direct lighting of .* over" "$work/app.err" || fail "the direct lighting was not handed back"
held=$((($(date +%s%N) - ended) / 1000000))
[ "$held" -ge 1500 ] || fail "the last frame stayed only $held ms"
settings_written() { [ "$(sim_number keyboard 0x06)" -gt "$writes" ]; }
until_true settings_written || fail "the profile's lighting was not written again"
mode_and_colour || fail "the keyboard does not show the profile's lighting again"
quiet() {
    local n
    n=$(keyboard_frames)
    sleep 1
    [ "$(keyboard_frames)" = "$n" ]
}
until_true quiet || fail "frames still reach the keyboard after the client left"

# The window shows that another program holds the lighting and takes it back while the client still sends.
held_line="lighting held by an outside program: yes"
back_line="lighting held by an outside program: no"
wait_count "$back_line" 1 || fail "the window did not show the lighting back after the first stream"
client stream 5 60 8 >"$work/stream2.json" &
streamer=$!
wait_count "sdk: direct lighting of keyboard" 2 || fail "the second stream did not start"
wait_count "$held_line" 2 || fail "the window does not show that another program holds the lighting"
post notify click control_light_status
until_true grep -q "sdk: direct lighting of keyboard over (taken back)" "$work/app.err" || fail "the lighting was not taken back"
wait_count "$back_line" 2 || fail "the window does not show the lighting taken back"
at=$(keyboard_frames)
sleep 1.5
[ $(($(keyboard_frames) - at)) -le 2 ] || fail "frames still reach the keyboard after the lighting was taken back"
wait "$streamer" || fail "the second stream failed"

# Unplugged and plugged again while a client listens: two announcements.
client watch 2 >"$work/watch.out" 2>&1 &
watcher=$!
until_true grep -q watching "$work/watch.out" || fail "the watching client did not connect"
sim unplug mouse
until_true grep -q "updated 1" "$work/watch.out" || fail "the unplugging was not announced"
sim plug mouse
until_true grep -q "updated 2" "$work/watch.out" || fail "the plugging was not announced"
wait "$watcher" || fail "the watching client failed"

app_alive || fail "the program ended"
stop_app
echo "$me: ok"
