#!/usr/bin/env bash
# Keys and macros end to end: the program offscreen against orvant-devsim, driven by control names and
# by key events played into its capture hook (the automation hook's "input" command).
#  - A key given a media function on the "Keys" tab reaches the keyboard's key table after "Write".
#  - A key captured from the keyboard (B, with the Ctrl box) shows its name and is written as Ctrl+B;
#    the captured key never types into the box.
#  - A macro recorded from key presses is saved as event objects, and a key playing it puts it into
#    the keyboard's macro memory.
set -u
bin=${1:?usage: keys_and_macros.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# keys ASSIGNMENT: how many keys of the keyboard's key table hold the assignment.
keys() { sim_answer memory keyboard keyTable | fold -w6 | grep -c "^$1$"; }
# write_keys: "Write" on the key panel, waited for until the keyboard took the profile.
write_keys() {
    local before
    before=$(count "keyboard profile applied")
    drive click key_butt_prosave
    wait_count "keyboard profile applied" $((before + 1)) 150 || fail "writing the keys applied nothing"
}
# shows NAME TEXT: the control shows the text (asked through the automation hook).
shows() {
    printf 'get %s' "$1" >"$work/command"
    "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
    wait_count "automation: $1=$2" 1 30
}

start_sim keyboard mouse
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"

# A plays "volume up" (media item 6: consumer usage 0x00E9).
drive click key_Op_tab
drive click key_64
drive select keyset_function_combo 7
drive select keyset_media_combo 6
write_keys
[ "$(keys 30e900)" = 1 ] || fail "volume up is not in the key table: $(keys 30e900)"

# S becomes Ctrl+B, B pressed on the keyboard while the key box has the focus (Linux key code 48).
drive click key_65
drive select keyset_function_combo 6
drive click key_ComBox_check_1
drive click keyset_keyboard_text_edit
wait_count "setfocus keyset_keyboard_text_edit" 1 || fail "the key box did not take the focus"
drive input key 48 down
drive input key 48 up
shows keyset_keyboard_text_edit B || fail "the captured key is not shown"
write_keys
[ "$(keys 200105)" = 1 ] || fail "Ctrl+B is not in the key table: $(keys 200105)"

# A macro of W pressed and released, recorded from the keyboard (Linux key code 17).
drive click macro_Op_tab
drive click macro_btn_name_add
drive click macro_btn_starredio
drive input key 17 down
sleep 0.1
drive input key 17 up
drive click macro_btn_stopredio
python3 - "$folder" <<'PY' || fail "the recorded macro is not saved as its events"
import json, sys
folder = sys.argv[1]
entry = json.load(open(folder + "/macro.config", encoding="utf-8"))["MacroInfo"][0]
events = json.load(open("%s/%s.mac" % (folder, entry["Guid"]), encoding="utf-8"))["Events"]
assert [(e["Action"], e["Type"], e["Button"]) for e in events] == [("down", 10, 0x1A), ("up", 10, 0x1A)], events
assert int(events[0]["Delay"]) >= 100 and events[1]["Delay"] == "0", events
PY

# D plays it: the key table holds the keyboard's macro 0, its macro memory the two events.
drive click key_Op_tab
drive click key_66
drive select keyset_function_combo 9
drive select keyset_macro_combo 0
drive select keyset_macro_over_combo 0
write_keys
[ "$(keys 700000)" = 1 ] || fail "the macro key is not in the key table: $(keys 700000)"
macro=$(sim_answer memory keyboard macro)
[ "${macro:0:12}" = "aa551e000100" ] || fail "macro block header: ${macro:0:12}"
[ "${macro:48:4}" = "8a1a" ] && [ "${macro:56:4}" = "0a1a" ] || fail "macro block events: ${macro:36:24}"
stop_app
echo "keys_and_macros: ok"
