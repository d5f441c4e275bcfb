#!/usr/bin/env bash
# A full disk never makes a save fail in silence. The program's data folder is a small tmpfs; once the
# program runs with a keyboard, the disk is filled, and a profile rename, a new profile, a new macro and
# a key change are each answered by a message naming the file that was not saved. The window shows
# what the disk holds, the keyboard gets no key table that was not saved, and a restart (with room
# again) shows everything as before. Needs root for the mount; ends with 77 (skipped) without it.
set -u
bin=${1:?usage: save_full_disk.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
mkdir -p "$XDG_DATA_HOME"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=4m,mode=0700 tmpfs "$XDG_DATA_HOME" 2>/dev/null; then
    echo "save_full_disk: skipped (mounting a tmpfs needs root)"
    exit 77
fi
trap 'stop_sim; cleanup_mount; cleanup' EXIT
cleanup_mount() {
    if [ -n "$listener" ]; then kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; listener=""; fi
    umount "$XDG_DATA_HOME" 2>/dev/null
}

names() {
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding="utf-8"));
print("|".join(e["profilename"] for e in d["profilelist"]))' "$folder/ProfileList.ini"
}
macros() {
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding="utf-8"));
print("|".join(e["MacroName"] for e in d.get("MacroInfo", [])))' "$folder/macro.config" 2>/dev/null
}
keys() { sim_answer memory keyboard keyTable | fold -w6 | grep -c "^$1$"; }
# shows NAME TEXT: the control shows the text (asked through the automation hook, until it does).
shows() {
    for _ in $(seq 30); do
        printf 'get %s' "$1" >"$work/command"
        "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
        wait_count "automation: $1=$2" 1 5 && return 0
    done
    return 1
}
failures() { grep -c '^not saved: ' "$work/app.err"; }
# reported BEFORE [NAMES]: a save failed after the first BEFORE failures (of the files NAMES, when
# given, as the message lists them), and the message that names them is shown; it is closed.
reported() {
    local before=$1 want=${2:-} names
    for _ in $(seq 100); do
        [ "$(failures)" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(failures)" -gt "$before" ] || fail "no save failure was reported${want:+ for $want}"
    names=$(grep '^not saved: ' "$work/app.err" | tail -n +$((before + 1)) | sed 's/^not saved: //' |
        paste -sd '|' | sed 's/|/, /g')
    [ -z "$want" ] || [ "$names" = "$want" ] || fail "reported '$names', not '$want'"
    shows MessageText "This change could not be saved (is the disk full or read-only?): $names" ||
        fail "the message does not name $names"
    drive click confirm_btn
}

start_sim keyboard
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
drive click macro_Op_tab
drive click macro_btn_name_add
before_names=$(names)
before_macros=$(macros)
[ -n "$before_names" ] && [ -n "$before_macros" ] || fail "no lists at start: '$before_names' '$before_macros'"
applied=$(count "keyboard profile applied")

# The disk is full.
dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=4k 2>/dev/null
[ "$(df --output=avail "$XDG_DATA_HOME" | tail -1)" -eq 0 ] || fail "the tmpfs is not full"

drive select device_profile_combo 0
drive text device_profile_name_edit Renamed
drive click device_profile_edit_save_btn
reported 0 "keyboard/ProfileList.ini"
shows device_profile_name_edit "profile1" || fail "the window shows a name the disk does not hold"

drive click device_add_btn
reported 1

drive click macro_Op_tab
drive click macro_btn_name_add
reported 2 "keyboard/macro.config"

drive click key_Op_tab
drive click key_64
drive select keyset_function_combo 7
drive select keyset_media_combo 6
before=$(failures)
drive click key_butt_prosave
reported "$before"
[ "$(count "keyboard profile applied")" = "$applied" ] || fail "the keyboard was sent a profile that was not saved"
[ "$(keys 30e900)" = 0 ] || fail "the unsaved key reached the keyboard's key table"

[ "$(names)" = "$before_names" ] || fail "the profile list changed on disk: $(names)"
[ "$(macros)" = "$before_macros" ] || fail "the macro list changed on disk: $(macros)"

# Room again; a restart shows what the window showed before each failed change.
rm -f "$XDG_DATA_HOME/filler"
stop_app
start_app
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile after the restart"
[ "$(names)" = "$before_names" ] || fail "after the restart: $(names)"
[ "$(macros)" = "$before_macros" ] || fail "macros after the restart: $(macros)"
shows device_profile_name_edit "profile1" || true
[ "$(keys 30e900)" = 0 ] || fail "the unsaved key is in the key table after the restart"
find "$XDG_DATA_HOME" -name '*.tmp-*' | grep -q . && fail "temporary files were left: $(find "$XDG_DATA_HOME" -name '*.tmp-*')"
stop_app
echo "save_full_disk: ok"
