#!/usr/bin/env bash
# Whatever another program of the user sends over the bus leaves the program running and answering.
# Every registered message name is sent with random and address-like parameters, and data copies of
# every record type the main window reads (and others) with random bytes and sizes: while idle, while
# the key box captures keys and while a macro records. After each round the program still answers the
# "WorkTool" question, and the key capture and the recording still work with real key events.
set -u
bin=${1:?usage: bus_hostile.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"

# Every registered message, by the name code cites (orvant-msg registers it by its registered name).
mapfile -t names < <(grep -oE '^ *\{"(UWM|WM_HOOK|Game)_[A-Za-z_]+", ' "$(dirname "$0")/../../platform/WindowMessages.h" |
    grep -oE '"[^"]+"' | tr -d '"')
[ "${#names[@]}" -ge 28 ] || fail "only ${#names[@]} message names found in platform/WindowMessages.h"

# Addresses of this machine's kind (a heap, a stack, a small offset), edges and random numbers.
random64() { printf '0x%04x%04x%04x%04x' $RANDOM $RANDOM $RANDOM $RANDOM; }
parameters() {
    echo "0 1"
    echo "1 4096"
    echo "-1 -1"
    echo "0x7fffffffffffffff 0x8000000000000000"
    echo "2 0x5555deadbee0"
    echo "0 0x7ffc00001000"
    for _ in 1 2 3; do echo "$(random64) $(random64)"; done
    echo "$((RANDOM % 4)) $((RANDOM % 300))"
}
sends=0
# answers: the program answers the WorkTool question within about 30 s. Right after a round its queue
# may still be full (each game message starts a lighting write to the keyboard): a question it cannot
# take yet is asked again.
answers() {
    local deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ]; do
        ask_worktool 5000 && return 0
        sleep 0.2
    done
    return 1
}
# hostile_round WHAT: every name with every parameter pair, then data copies; the program must answer.
hostile_round() {
    local name w l
    for name in "${names[@]}"; do
        [ "$name" = UWM_INSTANCE_MSG ] && continue # raises the window: harmless, sent once below
        while read -r w l; do
            "$msg" send "$title" "$name" "$w" "$l" 2>/dev/null && sends=$((sends + 1))
        done < <(parameters)
    done
    "$msg" send "$title" UWM_INSTANCE_MSG "$(random64)" "$(random64)" 2>/dev/null
    local type size
    for type in 0 1 2 3 4 5 0x4F41 0x4F42 0xFFFFFFFFFFFFFFFF $((RANDOM * RANDOM)); do
        for size in 1 7 64 1024 4096 65536; do
            head -c "$size" /dev/urandom >"$work/random.bin"
            # Automation commands (0x4F41) are text; random bytes are simply not one.
            "$msg" copydata "$title" "$type" --file "$work/random.bin" 2>/dev/null && sends=$((sends + 1))
        done
    done
    app_alive || fail "the program died during the round $1"
    answers || fail "no answer to the WorkTool question after the round $1"
}

start_sim keyboard mouse
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
ask_worktool 5000 || fail "no answer to the WorkTool question at start"

hostile_round idle

# The key box captures keys: the hook messages' parameters were addresses of records here.
drive click key_Op_tab
drive click key_65
drive select keyset_function_combo 6
drive click keyset_keyboard_text_edit
wait_count "setfocus keyset_keyboard_text_edit" 1 || fail "the key box did not take the focus"
hostile_round "key capture"
grep -q "hook message [0-9a-f]* from outside ignored" "$work/app.err" ||
    fail "no hook message from outside was seen and ignored"
# The round's messages may move the focus (a raised window, a game's lighting); the key box is chosen
# again as a user would, and then must capture a real key.
focused=$(count "setfocus keyset_keyboard_text_edit")
drive click key_65
drive select keyset_function_combo 6
drive click keyset_keyboard_text_edit
wait_count "setfocus keyset_keyboard_text_edit" $((focused + 1)) || fail "the key box did not take the focus again"
drive input key 48 down
drive input key 48 up
printf 'get keyset_keyboard_text_edit' >"$work/command"
"$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
wait_count "automation: keyset_keyboard_text_edit=B" 1 30 || fail "key capture no longer works"

# A macro records.
drive click macro_Op_tab
drive click macro_btn_name_add
drive click macro_btn_starredio
hostile_round "macro recording"
drive input key 17 down
drive input key 17 up
drive click macro_btn_stopredio
python3 - "$XDG_DATA_HOME/ORVANT X80 PRO/keyboard" <<'PY' || fail "the recording took events from the bus"
import json, sys
folder = sys.argv[1]
entry = json.load(open(folder + "/macro.config", encoding="utf-8"))["MacroInfo"][0]
events = json.load(open("%s/%s.mac" % (folder, entry["Guid"]), encoding="utf-8"))["Events"]
assert [(e["Action"], e["Button"]) for e in events] == [("down", 0x1A), ("up", 0x1A)], events
PY

# A full queue refuses some (the sender is told it is busy); most must arrive.
[ "$sends" -gt 600 ] || fail "only $sends messages were delivered"
stop_app
echo "bus_hostile: ok ($sends messages and data copies delivered)"
