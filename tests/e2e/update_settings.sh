#!/usr/bin/env bash
# The program runs offscreen against orvant-devsim (keyboard and mouse) and a local HTTPS update service
# that offers new firmware for every device. The day's background check asks first. The settings button opens the settings window, which asks
# the service with the firmware versions read from the simulated devices; ticking and confirming
# downloads the updater into the private download folder and runs it; the updater reports progress and
# success through the bus (orvant-msg), and the window ends up to date. Skipped where openssl or python3
# is missing.
set -u
bin=${1:?usage: update_settings.sh BIN_FOLDER}
for tool in openssl python3; do
    command -v "$tool" >/dev/null || { echo "update_settings: skipped, $tool is not installed"; exit 0; }
done
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/update_service.bash"
export ORVANT_AUTOMATION=1 XDG_CACHE_HOME="$work/cache" ORVANT_MSG="$msg"
trap 'stop_update_service; stop_sim; cleanup' EXIT


make_test_ca || fail "openssl could not make the test certificates: $(tail -3 "$work/openssl.out")"
updater=$(printf '#!/bin/sh\n"$ORVANT_MSG" send "%s" UWM_UPDATE_PROGRESS_MSG 4 42\n"$ORVANT_MSG" send "%s" UWM_UPDATE_PROGRESS_MSG 1 0\n' "$title" "$title")
python3 - "$work/scenario.json" "$updater" <<'PY'
import json, sys
firmware = {"name": "fw", "version": "0200", "path": "https://127.0.0.1:{port}/f/updater"}
app = {"name": "AP", "version": "900", "version_name": "0.9.0.0"}
json.dump({"updates": {"ZENTOR_0_ALL_ORVANT_X80_PRO_1": {"body": json.dumps(app)}, "*": {"body": json.dumps(firmware)}},
           "files": {"/f/updater": {"content": sys.argv[2]}}}, open(sys.argv[1], "w"))
PY
start_update_service "$work/scenario.json" || fail "the update service did not start: $(cat "$work/update.err")"

start_sim keyboard mouse
start_app
wait_count "device tiles shown 2, No_device_Link hidden" 1 || fail "the keyboard and the mouse were not shown"

# The day's background check runs first (the service is new to this user).
wait_count "daily update check: update available" 1 || wait_count "daily update check: nothing new" 1 ||
    fail "the daily check did not run"
asked=$(request_bodies | wc -l)
drive click setbtn
wait_count "settings window open" 1 || fail "the settings window did not open"
wait_count "settings window state 1" 1 || fail "no update was found"
bodies=$(request_bodies | tail -n +$((asked + 1)))
grep -qx 'app_key=ZENTOR_0_ALL_ORVANT_X80_PRO_1&version=1000\\0' <<<"$bodies" ||
    fail "the application was not asked about as version 1000: $bodies"
firmware=$(grep -c '&version=100\\0$' <<<"$bodies")
[ "$firmware" -eq 2 ] || fail "$firmware firmware queries with the simulated version 0x100, not 2: $bodies"

drive click update_fw_and_ap
drive click update_OK_btn
wait_count "update progress 1 0" 2 300 || fail "the updaters did not report success twice"
wait_count "settings window state 4" 1 || fail "the window did not end up to date"
[ -x "$XDG_CACHE_HOME/ORVANT X80 PRO/UpdateData/ORVANT-X80-PRO.run" ] || fail "the keyboard's updater is not in the download folder"
mode=$(stat -c %a "$XDG_CACHE_HOME/ORVANT X80 PRO/UpdateData")
[ "$mode" = 700 ] || fail "the download folder has mode $mode"

drive click closebtn
wait_count "settings window closed" 1 || fail "the settings window did not close"
app_alive || fail "the program ended"
stop_app
echo "update_settings: ok"
