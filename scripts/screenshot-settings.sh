#!/usr/bin/env bash
# Makes docs/settings-window.png: the real program under a virtual X server with a simulated keyboard
# and mouse, its settings window open against a local HTTPS update service while the keyboard's
# firmware downloads (the service sends it slowly) and the program's own package waits its turn.
#
#   bash scripts/screenshot-settings.sh [BIN_FOLDER] [OUTPUT_PNG]
#
# Needs xvfb-run, ImageMagick's import, openssl and python3 (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
out=${2:-$root/docs/settings-window.png}
for tool in xvfb-run import openssl python3; do
    command -v "$tool" >/dev/null || { echo "screenshot-settings: $tool is missing (bash scripts/setup.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'stop_update_service; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" ORVANT_VIRTUAL_HID="$work/hid" ORVANT_AUTOMATION=1 ORVANT_DEBUG=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$ORVANT_VIRTUAL_HID"
source "$root/tests/e2e/update_service.bash"

make_test_ca || { cat "$work/openssl.out" >&2; exit 1; }
python3 - "$work/scenario.json" <<'PY'
import json, sys
keyboard = {"name": "fw", "version": "0107", "path": "https://127.0.0.1:{port}/f/keyboard"}
app = {"name": "AP", "version": "1001", "version_name": "1.0.0.1", "device_id": 1,
       "path": "https://127.0.0.1:{port}/f/app"}
json.dump({"updates": {"ZENTOR_1_TB40R28A_ORVANT-X80-PRO_1": {"body": json.dumps(keyboard)},
                       "ZENTOR_0_ALL_ORVANT_X80_PRO_1": {"body": json.dumps(app)},
                       "*": {"body": json.dumps({"name": "fw", "version": "0100"})}},
           "files": {"/f/keyboard": {"content": "#!/bin/sh\n" + "#" * 60000 + "\n", "rate": 3000},
                     "/f/app": {"content": "package"}}}, open(sys.argv[1], "w"))
PY
start_update_service "$work/scenario.json" 170 || { cat "$work/update.err" >&2; exit 1; }

# Inside the X session: the simulator, the program, the clicks, a bounded wait for the download to be
# under way, the shot.
cat >"$work/session.sh" <<'SESSION'
set -u
bin=$1 out=$2 work=$3
title="ORVANT X80 PRO"
"$bin/orvant-devsim" --folder "$ORVANT_VIRTUAL_HID" keyboard mouse </dev/null >"$work/sim.out" 2>&1 &
sim=$!
QT_QPA_PLATFORM=xcb "$bin/orvant-x80-pro" 2>"$work/app.err" &
app=$!
trap 'kill $app $sim 2>/dev/null; wait $app $sim 2>/dev/null' EXIT
# until_line PATTERN [TENTHS]: the program wrote a line matching the extended pattern (at most TENTHS tenths of a second, 150).
until_line() {
    for _ in $(seq "${2:-150}"); do
        grep -qE -- "$1" "$work/app.err" && return 0
        sleep 0.1
    done
    echo "screenshot-settings: no '$1' from the program" >&2
    tail -20 "$work/app.err" >&2
    exit 1
}
send() {
    printf '%s' "$*" >"$work/command"
    "$bin/orvant-msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null
}
until_line "device tiles shown 2"
until_line "main window shown"
send click setbtn
until_line "settings window state 1"
send click update_fw_and_ap
until_line "automation: ok click update_fw_and_ap"
send click update_OK_btn
until_line "update row [0-9]+ state 4"
for _ in $(seq 150); do
    send get update_progress_value
    sleep 0.1
    percent=$(sed -n 's/^automation: update_progress_value=\([0-9]*\)%$/\1/p' "$work/app.err" | tail -1)
    [ "${percent:-0}" -ge 35 ] && break
done
import -window root "$out"
SESSION
mkdir -p "$(dirname "$out")"
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/session.sh" "$bin" "$out" "$work"
echo "screenshot-settings: wrote $out"
