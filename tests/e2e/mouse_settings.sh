#!/usr/bin/env bash
# The mouse end to end: the program offscreen against orvant-devsim's mouse, driven through its page.
#  - On its cable: a DPI stage typed into its edit, a stage colour typed into the colour picker and a
#    report rate chosen reach profile 0's settings block in the mouse's settings memory.
#  - A button given a macro on the "Buttons" tab reaches the key table, and the macro the macro memory.
#  - A bullet of a recoil table edited on the "Recoil" tab and sent is in the recoil block, which holds
#    the four tables of the mouse's folder byte for byte.
#  - Through its receiver (24-byte chunks), a DPI stage and a report rate reach the mouse too.
set -u
bin=${1:?usage: mouse_settings.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/mouse"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# A macro of two events in the mouse's library.
mkdir -p "$folder"
python3 - "$folder" <<'EOF' || fail "the macro could not be made"
import json, sys
folder = sys.argv[1]
json.dump({"MacroInfo": [{"MacroName": "Reload", "Guid": "R1"}]}, open(folder + "/macro.config", "w"))
events = [{"Action": a, "Type": 10, "Button": 21, "Delay": "40"} for a in ("down", "up")]
json.dump({"Events": events, "MacroName": "Reload", "Guid": "R1", "Version": 64}, open(folder + "/R1.mac", "w"))
EOF

# memory REGION: the mouse's memory region as hexadecimal text.
memory() { sim_answer memory mouse "$1"; }
# block_byte N: byte N of profile 0's settings block, as two hex digits.
block_byte() { local s; s=$(memory settings); echo "${s:$(($1 * 2)):2}"; }
# stage_step N: the X step of DPI stage N, as 4 hex digits (low byte first).
stage_step() { local s; s=$(memory settings); echo "${s:$(((14 + 9 * $1 + 2) * 2)):4}"; }
# until_true COMMAND...: until the command succeeds (about 15 s at most).
until_true() {
    for _ in $(seq 150); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
is() { [ "$("$1" "$2")" = "$3" ]; }

start_sim keyboard-receiver mouse mouse-receiver
sim unplug keyboard-receiver
sim unplug mouse-receiver
start_app
wait_count "mouse profile applied" 1 150 || fail "the mouse never got the profile on attach"
drive click device_select

# A DPI stage: 2100 DPI is step 40 on the simulated sensor (100 DPI and 50 per step).
drive text DPI_edit_1 2100
until_true is stage_step 1 2800 || fail "stage 2 in the settings block: $(stage_step 1)"
# The stage's colour in the colour picker, which takes the commands while it is open.
post click DPI_color_option_2
picker_open() {
    post get color_edit_r
    grep -q "^automation: color_edit_r=" "$work/app.err"
}
until_true picker_open || fail "the colour picker did not open"
drive text color_edit_r 18
drive text color_edit_g 164
drive text color_edit_b 240
drive click okbtn
wait_count "automation: ok click DPI_color_option_2" 1 || fail "the colour picker did not close"
until_true is block_byte $((14 + 18 + 6)) 12 || fail "stage 3's colour: $(memory settings | cut -c1-140)"
[ "$(block_byte $((14 + 18 + 7)))$(block_byte $((14 + 18 + 8)))" = a4f0 ] || fail "stage 3's green and blue"
drive click system_Op_tab
drive click polling_rate_option_4
until_true is block_byte 11 04 || fail "report rate: $(block_byte 11)"

# The back button plays the macro.
applied=$(count "mouse profile applied")
drive click key_Op_tab
drive click key_3
drive select keyset_function_combo 9
drive select keyset_macro_combo 0
drive click key_butt_prosave
wait_count "mouse profile applied" $((applied + 1)) 150 || fail "writing the buttons applied nothing"
table=$(memory keyTable)
[ "${table:18:6}" = 700000 ] || fail "button 4 in the key table: ${table:18:6}"
macro=$(memory macro)
[ "${macro:0:12}" = aa551e000100 ] || fail "macro memory: ${macro:0:60}"
[ "${macro:44:16}" = "28008a1528000a15" ] || fail "macro events: ${macro:44:16}"

# A recoil bullet: gun 2, bullet 5 (of the factory table: to the right and up) pulls 7 to the left and
# 9 up, 35 ms after the shot.
drive click magic_Op_tab
drive click shoot_gun_op_1
drive click bullet_op_4
drive click bullet_x_check
drive text bullet_x_eidt 7
drive text bullet_y_eidt 9
drive text bullet_delay_eidt 35
drive click shootdate_save_btn
expected=$(python3 - "$folder" <<'EOF'
import json, struct, sys
folder = sys.argv[1]
tables = [json.load(open("%s/ShootData_%d.Shoot" % (folder, n)))["Events"] for n in range(4)]
bullet = tables[1][24:30]
assert [e["Button"] for e in bullet] == [1, 1, 7, 9, 0, 0], bullet
assert [e["Action"] for e in bullet[2:4]] == ["down", "down"] and bullet[3]["Delay"] == 35, bullet
size = 40 + 4 * sum(len(t) for t in tables)
block = bytearray(size)
struct.pack_into("<HHH", block, 0, 0x55AA, size, 4)
at = 24
for n, events in enumerate(tables):
    struct.pack_into("<H", block, 16 + 2 * n, at)
    struct.pack_into("<H", block, at, len(events))
    at += 4
    for e in events:
        struct.pack_into("<HBB", block, at, int(e["Delay"]), e["Type"] | (0x80 if e["Action"] == "down" else 0), e["Button"])
        at += 4
print(block.hex())
EOF
) || fail "the recoil table in the mouse's folder is not the edited one"
recoil_matches() { [ "$(memory recoil | cut -c1-${#expected})" = "$expected" ]; }
until_true recoil_matches || fail "the recoil block is not the four tables: $(memory recoil | cut -c1-80)"

# Through the receiver: the keyboard's receiver takes the first receiver slot, so the mouse's takes its
# own; then the mouse leaves its cable.
plug_receivers
sim link mouse receiver
wait_count "mouse link: wireless, 24-byte chunks" 1 150 || fail "the program did not follow the mouse to its receiver"
drive text DPI_edit_0 600
until_true is stage_step 0 0a00 || fail "stage 1 through the receiver: $(stage_step 0)"
drive click system_Op_tab
drive click polling_rate_option_2
until_true is block_byte 11 02 || fail "report rate through the receiver: $(block_byte 11)"
stop_app
echo "mouse_settings: ok"
