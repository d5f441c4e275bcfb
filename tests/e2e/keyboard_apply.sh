#!/usr/bin/env bash
# The keyboard end to end: the program offscreen against orvant-devsim with a keyboard paced like a USB
# interrupt endpoint (1 ms per report). Two profiles are on disk before the start: the current one
# plays a macro on a key, lights the keys in custom colours and remaps a key; the other runs another
# effect and remaps another key.
#  - On attach the keyboard's memory holds the current profile: its lighting record at offset 0, its
#    key table, its macro block and its custom colour set.
#  - Choosing the other profile (after its file changed) writes its key and its effect.
#  - The keyboard switching its own profile (events 0x10xy, 0x11xy) shows on the page.
#  - On the receiver (24-byte chunks): a profile chosen there reaches the keyboard; after a restart
#    with the keyboard on its receiver only, the attach writes the current profile again.
set -u
bin=${1:?usage: keyboard_apply.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# Key assignments (type, modifier, usage) as the key table holds them.
key_a=200004
key_b=200005
key_c=200006
key_q=200014
macro_0=700000

# The two profiles, the macro library with one macro of three events, and the list naming P1 current.
mkdir -p "$folder"
python3 - "$bin/DefaultData/keyboard.Json" "$folder" <<'EOF' || fail "the profiles could not be made"
import copy, json, sys
default, folder = sys.argv[1], sys.argv[2]
base = json.load(open(default, encoding="utf-8"))
def profile(uuid, name, change):
    doc = copy.deepcopy(base)
    doc["profilename"], doc["profileUUID"] = name, uuid
    change(doc["Device"][0])
    json.dump(doc, open("%s/%s.Json" % (folder, uuid), "w", encoding="utf-8"), indent=1)
def first(entry):
    entry["LightInfo"].update(SelectItem=20, Light=3, CustomGroup=1)
    entry["CustomLightMode"]["CustomLightModeGroupIndex"] = 0
    entry["KeyList"][64]["Assignment"] = 0x200005  # A plays B
    entry["KeyList"][43]["Assignment"] = 0x700000  # Q plays macro 0
def second(entry):
    entry["LightInfo"].update(SelectItem=9, Light=2)
profile("P1", "Raid", first)
profile("P2", "Quiet", second)
json.dump({"profilelist": [
    {"profilename": "Raid", "profileUUID": "P1", "profileislink": 0, "profilelinkmame": ""},
    {"profilename": "Quiet", "profileUUID": "P2", "profileislink": 0, "profilelinkmame": ""}],
    "profileselect": 0}, open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
json.dump({"MacroInfo": [{"MacroName": "macro_1", "Guid": "M1"}]}, open(folder + "/macro.config", "w"))
events = [{"Action": a, "Type": 10, "Button": 4, "Delay": "20"} for a in ("down", "up", "down")]
json.dump({"Events": events, "MacroName": "macro_1", "Guid": "M1", "Version": 64},
          open(folder + "/M1.mac", "w"))
EOF

# memory REGION: the keyboard's memory region as hexadecimal text.
memory() { sim_answer memory keyboard "$1"; }
# byte HEX N: byte N of a hexadecimal block.
byte() { echo "${1:$(($2 * 2)):2}"; }
# keys ASSIGNMENT: how many keys of the key table hold the assignment.
keys() { memory keyTable | fold -w6 | grep -c "^$1$"; }
# page_shows NAME TEXT: the page control shows the text (asked through the automation hook).
page_shows() {
    printf 'get %s' "$1" >"$work/command"
    "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
    sleep 0.1
    grep -qxF "automation: $1=$2" "$work/app.err"
}
# applied: the program reported another finished apply to the keyboard.
applied_count() { count "keyboard profile applied"; }

start_sim --report-interval 1 keyboard mouse
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"

# On attach: lighting record 0 (custom colours, brightness 3, colour set 1), the key table with A
# playing B and Q playing the first macro of the block, the block itself, and colour set 1.
settings=$(memory settings)
[ "$(byte "$settings" 0)$(byte "$settings" 1)$(byte "$settings" 2)$(byte "$settings" 25)" = "00140301" ] ||
    fail "lighting record after attach: ${settings:0:52}"
[ "$(keys $key_a)" = 0 ] && [ "$(keys $key_b)" = 2 ] && [ "$(keys $macro_0)" = 1 ] ||
    fail "key table after attach: A $(keys $key_a), B $(keys $key_b), macro $(keys $macro_0)"
macro=$(memory macro)
[ "${macro:0:12}" = "aa5522000100" ] || fail "macro block after attach: ${macro:0:40}"
colours=$(memory colours)
[ "${colours:1024:6}" != "000000" ] && [ "${colours:0:6}" = "000000" ] ||
    fail "custom colour set 1 not written: ${colours:1024:12}"

# The other profile, changed on disk, chosen in the panel: its key and its effect reach the keyboard.
python3 - "$folder/P2.Json" <<'EOF'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
doc["Device"][0]["KeyList"][64]["Assignment"] = 0x200006  # A plays C
json.dump(doc, open(sys.argv[1], "w", encoding="utf-8"))
EOF
before=$(applied_count)
drive select device_profile_combo 1
wait_count "keyboard profile applied" $((before + 1)) 150 || fail "choosing the other profile applied nothing"
settings=$(memory settings)
[ "$(byte "$settings" 1)" = "09" ] || fail "effect after the choice: $(byte "$settings" 1)"
[ "$(keys $key_c)" = 2 ] && [ "$(keys $macro_0)" = 0 ] || fail "key table after the choice: C $(keys $key_c)"

# The keyboard switches its own profile.
sim press keyboard 0x1003
until_true page_shows kb_device_profile_label "Onboard profile 4" || fail "the switch to profile 4 is not shown"
sim press keyboard 0x1121
until_true page_shows kb_device_profile_label "Onboard profile 2" || fail "the switch to profile 2 is not shown"

# The keyboard moves to its receiver; a profile chosen there goes in 24-byte chunks.
added=$(count "添加一个键盘设备")
sim link keyboard receiver
wait_count "keyboard link: wireless, 24-byte chunks" 1 150 || fail "the program did not follow to the receiver"
wait_count "添加一个键盘设备" $((added + 2)) 150 || fail "the receiver's interfaces were not found"
sim press keyboard 0x1002
until_true page_shows kb_device_profile_label "Onboard profile 3" || fail "a switch through the receiver is not shown"
before=$(applied_count)
drive select device_profile_combo 0
wait_count "keyboard profile applied" $((before + 1)) 150 || fail "choosing a profile on the receiver applied nothing"
[ "$(keys $key_b)" = 2 ] && [ "$(keys $macro_0)" = 1 ] || fail "key table on the receiver: B $(keys $key_b)"
chunks=$(sim_answer dump keyboard | grep -o '"04[0-9a-f]\{4\}09[0-9a-f]\{2\}' | cut -c10-11 | sort -u | tr '\n' ' ')
[ "$chunks" = "18 " ] || fail "key table chunks on the receiver: $chunks"

# A restart with the keyboard on its receiver only: the attach writes the current profile again.
stop_app
sim poke keyboard keyTable 0 000000000000000000
: >"$work/app.err"
start_app
wait_count "keyboard profile applied" 1 150 || fail "the attach on the receiver wrote nothing"
[ "$(keys $key_b)" = 2 ] && [ "$(keys $macro_0)" = 1 ] || fail "key table after the attach on the receiver"
stop_app
echo "keyboard_apply: ok"
