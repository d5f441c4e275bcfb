#!/usr/bin/env bash
# The session bus service end to end: the program offscreen on a private dbus-daemon against
# orvant-devsim's keyboard, mouse, mouse pad and headset, driven by clients we did not write (busctl,
# gdbus) and by orvantctl:
#  - busctl and gdbus list the devices (tree, object manager, introspection) and read their lighting;
#  - a colour set through busctl, and several settings at once through gdbus, reach the keyboard's
#    lighting record in the simulator's memory; a profile applied through busctl reaches the mouse's, and
#    so do its report rate and DPI stages, the keyboard's Win lock and key assignments (a keyboard key,
#    a media function);
#  - bad input is refused with a sentence (a colour that is not one, a level out of range, an unknown
#    effect, a profile name that is taken), and nothing reaches the device;
#  - a colour chosen in the window is announced with PropertiesChanged;
#  - orvantctl lists the devices for people and as JSON, changes the lighting, applies, exports, renames,
#    imports and deletes profiles, colours keys, reads the batteries, switches the SDK server on and off,
#    and exits non-zero with the service's sentence on a refused input; bash completes its words;
#  - a device unplugged leaves the bus (InterfacesRemoved) and is refused by name; plugged in again, it
#    comes back (InterfacesAdded).
set -u
bin=${1:?usage: bus_service.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
ctl="$bin/orvantctl"
name=org.orvant.X80Pro
root=/org/orvant/X80Pro
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] && [ -x "$ctl" ] || fail "a program is not built in $bin"
for tool in dbus-daemon busctl gdbus python3; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is needed (scripts/setup.sh)"; exit 77; }
done

# A private session bus for the program and the clients.
buspid="" monitorpid=""
stop_bus() {
    [ -n "$monitorpid" ] && { kill "$monitorpid" 2>/dev/null; wait "$monitorpid" 2>/dev/null; }
    [ -n "$buspid" ] && { kill "$buspid" 2>/dev/null; wait "$buspid" 2>/dev/null; }
    monitorpid="" buspid=""
}
trap 'stop_sim; cleanup; stop_bus' EXIT
dbus-daemon --session --nofork --nosyslog --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
buspid=$!
until_true test -s "$work/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# Three profiles for the keyboard and the mouse, each its own colour (red, green, blue bytes as the
# lighting record holds them).
for kind in keyboard mouse; do
    mkdir -p "$XDG_DATA_HOME/ORVANT X80 PRO/$kind"
    python3 - "$bin/DefaultData/$kind.Json" "$XDG_DATA_HOME/ORVANT X80 PRO/$kind" <<'EOF' || fail "the profiles could not be made"
import copy, json, sys
default, folder = sys.argv[1], sys.argv[2]
base = json.load(open(default, encoding="utf-8"))
entries = []
for uuid, name, colour in (("P1", "Default", (200, 0, 0)), ("P2", "FPS", (10, 11, 12)), ("P3", "Calm", (1, 2, 3))):
    doc = copy.deepcopy(base)
    doc["profilename"], doc["profileUUID"] = name, uuid
    doc["Device"][0]["LightInfo"].update(Red=colour[0], Green=colour[1], Blue=colour[2], MultiColor=0)
    json.dump(doc, open("%s/%s.Json" % (folder, uuid), "w", encoding="utf-8"), indent=1)
    entries.append({"profilename": name, "profileUUID": uuid, "profileislink": 0, "profilelinkmame": ""})
json.dump({"profilelist": entries, "profileselect": 0}, open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
EOF
done

# colour_in DEVICE HEX: the device's lighting record (offset 0 of its settings memory) holds the colour.
colour_in() { [ "$(sim_answer memory "$1" settings | cut -c13-18)" = "$2" ]; }
# property DEVICE INTERFACE NAME: the property as busctl prints it ("s \"Wave\"").
property() { busctl --user get-property "$name" "$root/$1" "$name.$2" "$3" 2>&1; }
# refused COMMAND... SENTENCE: the command fails and says the sentence (on standard error).
refused() {
    local sentence=${*: -1} out
    out=$("${@:1:$#-1}" 2>&1) && fail "accepted: ${*:1:$#-1}"
    grep -qF -- "$sentence" <<<"$out" || fail "'${*:1:$#-1}' said: $out"
}

start_sim keyboard mouse mousepad headset
start_app
until_true grep -q "bus service: $name on the session bus" "$work/app.err" || fail "the service did not start"
four_devices() { [ "$(busctl --user tree "$name" 2>/dev/null | grep -c "$root/[a-z]")" -eq 4 ]; }
until_true four_devices || fail "the four devices never showed on the bus: $(busctl --user tree "$name" 2>&1)"
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got its profile"
until_true colour_in keyboard c80000 || fail "the keyboard's profile colour is not in its memory"

# Listing: busctl's tree, the object manager through gdbus, introspection.
for id in keyboard mouse mousepad headset; do
    busctl --user tree "$name" | grep -q "$root/$id\$" || fail "busctl's tree lacks the $id"
done
objects=$(gdbus call --session --dest "$name" --object-path "$root" --method org.freedesktop.DBus.ObjectManager.GetManagedObjects) ||
    fail "GetManagedObjects failed"
for kind in keyboard mouse mousepad headset; do
    grep -q "'Kind': <'$kind'>" <<<"$objects" || fail "the object manager does not list the $kind: $objects"
done
gdbus introspect --session --dest "$name" --object-path "$root/keyboard" | grep -q "interface $name.Lighting1" ||
    fail "the keyboard's lighting interface is not introspected"
[ "$(property mouse Device1 Link)" = 's "cable"' ] || fail "the mouse's link reads $(property mouse Device1 Link)"
[ "$(property keyboard Lighting1 Colour)" = 's "#C80000"' ] || fail "the lighting reads $(property keyboard Lighting1 Colour)"

# Setting the lighting: one property through busctl, several at once through gdbus.
busctl --user set-property "$name" "$root/keyboard" "$name.Lighting1" Colour s "#123456" || fail "busctl could not set the colour"
until_true colour_in keyboard 123456 || fail "the colour set through busctl did not reach the keyboard"
[ "$(property keyboard Lighting1 Colour)" = 's "#123456"' ] || fail "the colour reads back $(property keyboard Lighting1 Colour)"
gdbus call --session --dest "$name" --object-path "$root/keyboard" --method "$name.Lighting1.Set" \
    "{'Effect': <'static'>, 'Colour': <'0,128,255'>, 'Brightness': <uint32 2>}" >/dev/null || fail "gdbus could not set the lighting"
until_true colour_in keyboard 0080ff || fail "the colour set through gdbus did not reach the keyboard"
[ "$(property keyboard Lighting1 Effect)" = 's "Static"' ] || fail "the effect reads $(property keyboard Lighting1 Effect)"
[ "$(sim_answer memory keyboard settings | cut -c5-6)" = 02 ] || fail "the brightness did not reach the keyboard"

# Refusals, each with its sentence; the keyboard keeps its colour.
refused busctl --user set-property "$name" "$root/keyboard" "$name.Lighting1" Colour s "#12345" "is not a colour"
refused busctl --user set-property "$name" "$root/keyboard" "$name.Lighting1" Speed u 9 "The speed 9 is out of range"
refused gdbus call --session --dest "$name" --object-path "$root/keyboard" --method "$name.Lighting1.Set" \
    "{'Effect': <'wobble'>}" 'There is no effect "wobble"'
refused busctl --user call "$name" "$root/mouse" "$name.Profiles1" Rename ss Default FPS 'already called "FPS"'
refused busctl --user call "$name" "$root/toaster" "$name.Profiles1" Apply s FPS 'There is no device "toaster"'
colour_in keyboard 0080ff || fail "a refused change reached the keyboard"

# A profile applied through busctl reaches the mouse.
busctl --user call "$name" "$root/mouse" "$name.Profiles1" Apply s FPS || fail "busctl could not apply a profile"
until_true colour_in mouse 0a0b0c || fail "the profile applied through busctl did not reach the mouse"
[ "$(property mouse Profiles1 Current)" = 's "FPS"' ] || fail "the mouse's profile reads $(property mouse Profiles1 Current)"

# The mouse's report rate and DPI stages, the keyboard's options: each in the device's memory (mouse: byte
# 11 the rate option, 12 the active stage, 14 + 9 i stage i's enabled flag; keyboard: byte 21 Win lock).
setting_byte() { sim_answer memory "$1" settings | cut -c$(($2 * 2 + 1))-$(($2 * 2 + 2)); }
# setting_is DEVICE BYTE HEX: the byte holds the value (read again at each try of until_true).
setting_is() { [ "$(setting_byte "$1" "$2")" = "$3" ]; }
out=$("$ctl" mouse mouse --rate 500) || fail "orvantctl could not set the report rate"
grep -q "^ReportRate: 500$" <<<"$out" || fail "orvantctl mouse said: $out"
until_true setting_is mouse 11 02 || fail "the report rate did not reach the mouse: $(setting_byte mouse 11)"
read -r -a dpis <<<"$("$ctl" --json info mouse | python3 -c '
import json, sys
print(*json.load(sys.stdin)["org.orvant.X80Pro.Mouse1"]["DpiStages"])')"
[ "${#dpis[@]}" -eq 5 ] && [ "${dpis[0]}" -gt 0 ] && [ "${dpis[1]}" -gt 0 ] || fail "the mouse's stages read ${dpis[*]}"
"$ctl" mouse mouse --stages "${dpis[0]},${dpis[1]},0,0,0" --stage 2 >/dev/null || fail "orvantctl could not set the DPI stages"
until_true eval 'setting_is mouse 12 01 && setting_is mouse 32 00' ||
    fail "the stages did not reach the mouse: active $(setting_byte mouse 12), stage 3 on $(setting_byte mouse 32)"
refused "$ctl" mouse mouse --stages 1000000 "cannot take 1000000 DPI"
refused "$ctl" mouse mouse --stages "0,${dpis[1]}" --stage 1 "switched off"
busctl --user call "$name" "$root/keyboard" "$name.Keyboard1" SetOption sb win-lock true || fail "busctl could not switch Win lock"
until_true setting_is keyboard 21 01 || fail "Win lock did not reach the keyboard"
refused busctl --user call "$name" "$root/keyboard" "$name.Keyboard1" SetOption sb caps-lock true 'no keyboard option "caps-lock"'

# A key given another key's function, then its own again: the keyboard's key table (type, modifier,
# usage per key) holds B's function twice, then once.
holding() { sim_answer memory keyboard keyTable | fold -w6 | grep -c "^$1$"; }
[ "$(holding 200005)" -eq 1 ] || fail "the key table holds B's function $(holding 200005) times before"
# Each assignment is saved and the profile applied again: the apply's end is waited for (a whole apply
# takes long on a loaded machine), then the key table is read once.
applied=$(count "keyboard profile applied")
"$ctl" assign keyboard A key:B || fail "orvantctl could not assign a key"
wait_count "keyboard profile applied" $((applied + 1)) 300 || fail "the keyboard's profile was not applied after the assignment"
test "$(holding 200005)" -eq 2 ||
    fail "the assignment did not reach the keyboard's key table: $(grep -E "^bus: keyboard|keyboard profile" "$work/app.err" | tail -4)"
refused "$ctl" assign keyboard A key:Nothing 'There is no keyboard key "Nothing"'
refused "$ctl" assign keyboard A jump 'is not one a key takes'
refused "$ctl" assign keyboard A dpi:up "A keyboard's key takes no dpi function"
refused "$ctl" assign keyboard A media:louder 'There is no media function "louder"'
# A function of another category than keys: A mutes (media usage 0x00E2).
applied=$(count "keyboard profile applied")
"$ctl" assign keyboard A media:mute || fail "orvantctl could not give a key a media function"
wait_count "keyboard profile applied" $((applied + 1)) 300 || fail "the keyboard's profile was not applied after the media function"
test "$(holding 30e200)$(holding 200004)" = 10 || fail "the media function did not reach the keyboard's key table"
applied=$(count "keyboard profile applied")
"$ctl" assign keyboard A default || fail "orvantctl could not give a key its own function"
wait_count "keyboard profile applied" $((applied + 1)) 300 || fail "the keyboard's profile was not applied after the key's return"
test "$(holding 200005)$(holding 200004)" = 11 || fail "the key's own function did not come back"

# A colour chosen in the window is announced.
: >"$work/monitor.log"
gdbus monitor --session --dest "$name" >"$work/monitor.log" 2>&1 &
monitorpid=$!
until_true grep -q "Monitoring signals" "$work/monitor.log" || fail "gdbus monitor did not start"
# Two colour presets of the shown page's lighting panel, clicked in turn: the device's colour changes at
# least once (the two presets differ), and the bus hears of it.
drive notify click color_option_1
drive notify click color_option_2
until_true grep -q "Lighting1', {'Colour': <'#" "$work/monitor.log" ||
    fail "no PropertiesChanged for a colour chosen in the window: $(tail -5 "$work/monitor.log")"

# orvantctl for people and for scripts.
out=$("$ctl" devices) || fail "orvantctl devices failed"
grep -q "^mouse: ORVANT mouse, by cable, " <<<"$out" || fail "orvantctl devices said: $out"
"$ctl" devices --json | python3 -c '
import json, sys
devices = json.load(sys.stdin)
kinds = sorted(d["kind"] for d in devices)
assert kinds == ["headset", "keyboard", "mouse", "mousepad"], kinds
for d in devices:
    assert {"kind", "name", "link", "battery"} <= d.keys(), d
    assert d["link"] == "cable", d
' || fail "orvantctl devices --json is not the list of devices"
out=$("$ctl" lighting keyboard --effect wave --speed 3) || fail "orvantctl lighting failed"
grep -q "^Effect: Wave$" <<<"$out" && grep -q "^Speed: 3$" <<<"$out" || fail "orvantctl lighting said: $out"
"$ctl" lighting keyboard --json --colour "#0a1b2c" | python3 -c '
import json, sys
assert json.load(sys.stdin)["Colour"] == "#0A1B2C"' || fail "orvantctl lighting --json does not show the new colour"
until_true colour_in keyboard 0a1b2c || fail "the colour set by orvantctl did not reach the keyboard"
"$ctl" profile apply mouse Default >/dev/null || fail "orvantctl profile apply failed"
until_true colour_in mouse c80000 || fail "the profile applied by orvantctl did not reach the mouse"
"$ctl" battery --json | python3 -c '
import json, sys
battery = {d["kind"]: d["battery"] for d in json.load(sys.stdin)}
assert isinstance(battery["mouse"], int) and 0 <= battery["mouse"] <= 100, battery
assert battery["keyboard"] is None, battery' || fail "orvantctl battery --json: $("$ctl" battery --json 2>&1)"

# Lighting in step: the keyboard's breathing given to every device, each then reads as in step; a change of
# the mouse's own lighting takes it out again.
"$ctl" lighting keyboard --effect breathing --in-step on >/dev/null || fail "orvantctl could not start the lighting in step"
in_step() { [ "$(property "$1" Lighting1 InStep)" = "b $2" ]; }
until_true in_step keyboard true && until_true in_step mouse true || fail "the devices are not in step"
"$ctl" lighting mouse --speed 1 >/dev/null || fail "orvantctl could not change the mouse's speed"
until_true in_step mouse false || fail "the mouse stayed in step after a change of its own"

# The profile list through orvantctl: export, rename, import (listed under the name it carries), delete.
"$ctl" profile export mouse Calm "$work/calm.json" >/dev/null && [ -s "$work/calm.json" ] || fail "orvantctl could not export a profile"
"$ctl" profile rename mouse Calm Quiet >/dev/null || fail "orvantctl could not rename a profile"
imported=$("$ctl" --json profile import mouse "$work/calm.json" | python3 -c 'import json, sys; print(json.load(sys.stdin)["Imported"])') ||
    fail "orvantctl could not import a profile"
profiles() { "$ctl" --json profile list mouse | python3 -c 'import json, sys; print(*json.load(sys.stdin)["Profiles"], sep=",")'; }
[ "$(profiles)" = "Default,FPS,Quiet,$imported" ] || fail "the mouse's profiles after rename and import: $(profiles)"
"$ctl" profile delete mouse "$imported" >/dev/null || fail "orvantctl could not delete a profile"
[ "$(profiles)" = "Default,FPS,Quiet" ] || fail "the mouse's profiles after delete: $(profiles)"

# Keys in colours of their own: the keyboard shows its custom colours, the colours in its colour memory.
"$ctl" key-colours keyboard A=#102030 B=40,50,60 >/dev/null || fail "orvantctl could not colour keys"
effect_is() {
    [ "$("$ctl" --json info keyboard | python3 -c '
import json, sys
print(json.load(sys.stdin)["org.orvant.X80Pro.Lighting1"]["Effect"])')" = "$1" ]
}
until_true effect_is "Custom Colours" || fail "the keyboard does not show its key colours"
# The keyboard takes each key's colour scaled by its brightness byte (0xFE): #102030 as 0f1f2f.
key_colours() { sim_answer memory keyboard colours | fold -w6 | grep -cx "0f1f2f\|27313b"; }
until_true eval '[ "$(key_colours)" -eq 2 ]' || fail "the key colours did not reach the keyboard"
refused "$ctl" key-colours keyboard Nokey=#102030 'has no key "Nokey"'

# The SDK server switched on at a port of the test's and off again.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
listening() { python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" 2>/dev/null; }
"$ctl" sdk-server on --address "127.0.0.1:$port" >/dev/null || fail "orvantctl could not switch the SDK server on"
until_true listening || fail "the SDK server does not listen on $port"
"$ctl" --json sdk-server | grep -q '"SdkServerEnabled" : true' || fail "the SDK server does not read as on"
"$ctl" sdk-server off >/dev/null || fail "orvantctl could not switch the SDK server off"
until_true bash -c "! python3 -c 'import socket; socket.create_connection((\"127.0.0.1\", $port), 1)' 2>/dev/null" ||
    fail "the SDK server still listens"
refused "$ctl" sdk-server on --address nowhere:port "is not an address for the SDK server"

# Bash completion, as bash-completion runs it: commands, the attached devices and their effect names.
completion="$(dirname "$0")/../../packaging/completion/orvantctl"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    complete_words() {
        PATH="$bin:$PATH" bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; _orvantctl
            echo "${COMPREPLY[*]}"' _ "$completion" "$@"
    }
    [ "$(complete_words orvantctl li)" = lighting ] || fail "completion of a command: $(complete_words orvantctl li)"
    [ "$(complete_words orvantctl battery mo)" = "mouse mousepad" ] || fail "completion of a device: $(complete_words orvantctl battery mo)"
    [ "$(complete_words orvantctl lighting keyboard --effect spectrum)" = spectrum-cycle ] ||
        fail "completion of an effect: $(complete_words orvantctl lighting keyboard --effect spectrum)"
    [ "$(complete_words orvantctl assign mouse A system)" = "system:power system:sleep system:wake" ] ||
        fail "completion of a key's function: $(complete_words orvantctl assign mouse A system)"
fi

# A refused input: non-zero, its own exit code, the service's sentence.
"$ctl" lighting keyboard --effect wobble >/dev/null 2>"$work/ctl.err"
[ $? -eq 1 ] && grep -q 'There is no effect "wobble"' "$work/ctl.err" || fail "an unknown effect: $(cat "$work/ctl.err")"
"$ctl" lighting keyboard --colour 300,0,0 >/dev/null 2>"$work/ctl.err"
[ $? -eq 1 ] && grep -q "out of range" "$work/ctl.err" || fail "a colour out of range: $(cat "$work/ctl.err")"
"$ctl" --json profile rename mouse Default FPS 2>/dev/null | python3 -c '
import json, sys
error = json.load(sys.stdin)
assert error["error"] == "org.orvant.X80Pro.Error.NameTaken" and error["exit"] == 1, error' ||
    fail "a taken profile name is not refused in JSON"
"$ctl" lighting toaster --speed 1 >/dev/null 2>&1
[ $? -eq 3 ] || fail "a device that is not attached does not exit with 3"
"$ctl" lighting keyboard --speed fast >/dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong command line does not exit with 2"

# A device that goes away leaves the bus, and is refused by name.
sim unplug mouse
until_true grep -q "InterfacesRemoved (objectpath '$root/mouse'" "$work/monitor.log" || fail "the mouse's removal was not announced"
refused busctl --user call "$name" "$root/mouse" "$name.Profiles1" Apply s FPS 'There is no device "mouse"'
"$ctl" battery mouse >/dev/null 2>&1
[ $? -eq 3 ] || fail "orvantctl does not exit with 3 for a device that went away"
sim plug mouse
until_true grep -q "InterfacesAdded (objectpath '$root/mouse'" "$work/monitor.log" || fail "the mouse's return was not announced"
until_true "$ctl" battery mouse >/dev/null 2>&1 || fail "the mouse that came back cannot be reached by name"

stop_app
echo "$me: ok"
