#!/usr/bin/env bash
# Kills during saves never cost the user a file. The program runs against a simulated keyboard and is
# given a loop of saving commands (new, copied, renamed and deleted profiles, new macros, key changes)
# without waiting for them; it is killed (SIGKILL) at a random moment, 55 times, now and then with the
# light library removed so that the kill may land in its seeding. After every kill and start:
#  - every data file parses (a list, profile, macro or light file is whole, old or new);
#  - once the keyboard is attached, every profile file on disk is named by the list (an unfinished one
#    was removed, and said so), and the light library is whole again;
# and after a last clean start and stop no temporary file of a cut-short write is left.
set -u
bin=${1:?usage: kill_during_save.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
export ORVANT_AUTOMATION=1
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
kills=${ORVANT_KILLS:-55}

# check_files: every data file parses and no profile file is unlisted (after the keyboard attached).
check_files() {
    python3 - "$XDG_DATA_HOME/ORVANT X80 PRO" "$1" <<'PY' || fail "after kill $1: files are damaged or unlisted"
import json, os, sys
root, when = sys.argv[1], sys.argv[2]
bad = []
for base, _, files in os.walk(root):
    for name in files:
        if ".tmp-" in name or name.endswith(".damaged") or not name.endswith((".ini", ".Json", ".config", ".mac", ".light")):
            continue
        path = os.path.join(base, name)
        try:
            with open(path, encoding="utf-8") as f:
                json.load(f)
        except Exception as error:
            bad.append("%s: %s" % (path, error))
folder = os.path.join(root, "keyboard")
listed = {e["profileUUID"] for e in json.load(open(os.path.join(folder, "ProfileList.ini"), encoding="utf-8"))["profilelist"]}
for name in os.listdir(folder):
    if name.endswith(".Json") and name[:-5] not in listed:
        bad.append("unlisted profile " + name)
for name in os.listdir(folder):
    if name.endswith((".light", "_light.config")) and os.path.getsize(os.path.join(folder, name)) == 0:
        bad.append("empty light library file " + name)
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
PY
}

# queue COMMAND: one automation command, not waited for; while the window's queue is full (the
# program is busy saving) the sender waits for room, up to about 5 s.
queue() {
    printf '%s' "$*" >"$work/command"
    for _ in $(seq 100); do
        "$msg" copydata "$title" 0x4F41 --file "$work/command" 2>"$work/queue.err" && return 0
        grep -q "is busy" "$work/queue.err" || fail "could not send '$*': $(cat "$work/queue.err")"
        sleep 0.05
    done
    fail "the window's queue stayed full for '$*'"
}

# A loop of saves, queued without waiting; the program works through them until it is killed.
post_saves() {
    local i=$1
    queue click device_add_btn
    queue click device_copy_btn
    queue select device_profile_combo 1
    queue text device_profile_name_edit "kill $i"
    queue click device_profile_edit_save_btn
    queue select device_profile_combo 2
    queue click device_sub_btn
    queue click macro_Op_tab
    queue click macro_btn_name_add
    queue click key_Op_tab
    queue click key_64
    queue select keyset_function_combo 7
    queue select keyset_media_combo $((i % 8))
    queue click key_butt_prosave
}

start_sim keyboard
temp_seen=0
cleaned=0
for i in $(seq "$kills"); do
    if [ $((i % 5)) = 0 ] && [ -d "$folder" ]; then
        rm -f "$folder"/*.light "$folder"/*_light.config # seeded again at the keyboard's attach
    fi
    start_app
    wait_count "keyboard profile applied" 1 150 || fail "start $i: the keyboard never got the profile"
    check_files "$i (started)"
    cleaned=$((cleaned + $(grep -c "temporary files of writes cut short" "$work/app.err")))
    post_saves "$i"
    sleep "0.$((RANDOM % 6))$((RANDOM % 10))"
    kill -KILL "$listener"
    wait "$listener" 2>/dev/null
    listener=""
    temp_seen=$((temp_seen + $(find "$XDG_DATA_HOME" -name '.*.tmp-*' | wc -l)))
    python3 - "$XDG_DATA_HOME/ORVANT X80 PRO" <<'PY' || fail "after kill $i: a file does not parse"
import json, os, sys
for base, _, files in os.walk(sys.argv[1]):
    for name in files:
        if ".tmp-" not in name and not name.endswith(".damaged") and name.endswith((".ini", ".Json", ".config", ".mac", ".light")):
            json.load(open(os.path.join(base, name), encoding="utf-8"))
PY
done

start_app
wait_count "keyboard profile applied" 1 150 || fail "the last start: the keyboard never got the profile"
check_files last
stop_app
leftovers=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -name '.*.tmp-*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "kill_during_save: ok ($kills kills, $temp_seen temporary files left by kills, $cleaned starts cleaned them)"
