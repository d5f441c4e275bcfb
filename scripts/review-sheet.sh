#!/usr/bin/env bash
# The release review: renders every page and window of the real program, in English and in Chinese,
# into one contact sheet for a person to look at before a release (docs/review-sheet.png), each picture
# labelled with its page or window and language; the single pictures stay in docs/review/ (not kept in
# the repository).
# Under a virtual X server the program starts once for each device (keyboard, mouse, mouse pad, headset),
# which orvant-devsim plays, so that its page is the one shown; every function tab of the page is
# captured, then the windows: settings, about, a message box, the background frame and the colour picker.
# Chinese is chosen in the settings window as a user does, and the program starts again in it.
# A sound server of its own carries the headset's output and microphone (tests/e2e/headset-sound-server.pa),
# so that the headset's audio pages are there. The README's pictures of the mouse pad's and the headset's
# pages (docs/mousepad-page.png, docs/headset-page.png) are the English captures of those pages.
# Usage: scripts/review-sheet.sh [BIN_FOLDER]   (default build/bin; build first with scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
bash "$root/scripts/setup.sh"
for tool in xvfb-run xwininfo import montage pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "review-sheet: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
for program in orvant-x80-pro orvant-devsim orvant-msg; do
    [ -x "$bin/$program" ] || { echo "review-sheet: $program is not built in $bin" >&2; exit 1; }
done
out="$root/docs/review"
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export ORVANT_VIRTUAL_HID="$work/hid" ORVANT_DEBUG=1 ORVANT_AUTOMATION=1
export HOME="$work/home" PULSE_CLIENTCONFIG="$work/pulse-client.conf"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$ORVANT_VIRTUAL_HID" "$HOME"
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
pulseaudio -n -F "$root/tests/e2e/headset-sound-server.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --log-target=file:"$work/pulse.log" 2>>"$work/pulse.log" &
sound=$!
trap 'kill $sound 2>/dev/null; wait $sound 2>/dev/null; [ -n "${REVIEW_KEEP:-}" ] || rm -rf "$work"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "review-sheet: the sound server did not start" >&2; exit 1; }

cat >"$work/session.sh" <<'EOF'
set -u
bin=$1 out=$2 work=$3
title="ORVANT X80 PRO"
name=review-sheet
. "$4"
# attempt COMMAND: one automation command, waited for whether it succeeds or not; false when it failed.
attempt() {
    local ok failed
    ok=$(grep -cxF "automation: ok $*" "$work/app.err")
    failed=$(grep -cxF "automation: failed $*" "$work/app.err")
    send "$@"
    for _ in $(seq 200); do
        [ "$(grep -cxF "automation: ok $*" "$work/app.err")" -gt "$ok" ] && return 0
        [ "$(grep -cxF "automation: failed $*" "$work/app.err")" -gt "$failed" ] && return 1
        sleep 0.1
    done
    fail "no answer to '$*'"
}
shot=0
# capture TITLE LABEL: the window, as the next picture of the sheet.
capture() {
    local id
    id=$(window_id "$1")
    sleep 0.4
    shot=$((shot + 1))
    import -window "$id" "$out/$(printf %02d $shot) $2.png"
}
# start DEVICE / stop (in the language $lang): the simulator with the one device and the program on it (its page shown).
start() {
    # A data folder of its own: the device's page is the one shown, whatever the last run chose.
    export XDG_DATA_HOME="$work/data-$1-$lang"
    "$bin/orvant-devsim" --folder "$ORVANT_VIRTUAL_HID" "$1" </dev/null >"$work/sim.out" 2>&1 &
    sim=$!
    QT_QPA_PLATFORM=xcb "$bin/orvant-x80-pro" 2>"$work/app.err" &
    app=$!
    wait_line "device tiles shown 1, No_device_Link hidden" 1
    sleep 1
    # A message the start brings up (the headset without a sound server) is part of the review too.
    if xwininfo -root -children | grep -q '"msgwnd"'; then
        capture msgwnd "$1 message at start ($lang)"
        attempt click confirm_btn || attempt click closebtn || true
        sleep 0.5
    fi
}
stop() {
    kill "$app" "$sim" 2>/dev/null
    wait "$app" "$sim" 2>/dev/null
}
trap 'stop' EXIT
declare -A tabs=(
    [keyboard]="deng_Op_tab key_Op_tab macro_Op_tab system_Op_tab"
    [mouse]="deng_Op_tab key_Op_tab macro_Op_tab cursor_Op_tab system_Op_tab magic_Op_tab"
    [mousepad]="deng_Op_tab"
    [headset]="deng_Op_tab 6533_voice_Op_tab magic_Op_tab Virtual7.1_Op_tab")
# windows LANGUAGE: the windows a user opens from the main window.
windows() {
    local opened
    opened=$(grep -cxF "settings window closed" "$work/app.err")
    send click setbtn
    wait_line "settings window open" $((opened + 1))
    capture SetWnd "settings ($1)"
    drive click closebtn
    wait_line "settings window closed" $((opened + 1))
    send menu about_menu
    capture "  " "about ($1)"
    drive click closebtn
    send click device_reset_btn
    capture msgwnd "message box ($1)"
    drive click cancel_btn
    drive click skinbtn
    capture skinframe "background frame ($1)"
    drive click skinbtn
    drive click deng_Op_tab
    send click deng_colordp_btn
    capture PalletDialog "colour picker ($1)"
    drive click closebtn
}
for lang in English Chinese; do
    for device in keyboard mouse mousepad headset; do
        start "$device"
        for tab in ${tabs[$device]}; do
            # A tab the page does not offer now (the headset's sound pages without a sound server) is
            # left out, and said so.
            if attempt click "$tab"; then
                capture "$title" "$device ${tab%_Op_tab} ($lang)"
            else
                echo "review-sheet: $device has no tab $tab now" >&2
            fi
        done
        if [ "$device" = headset ]; then
            windows "$lang"
            [ "$lang" = English ] && language 0
        fi
        stop
    done
done
EOF
timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$bin" "$out" "$work" "$root/scripts/session-helpers.sh"
montage -label '%t' -font DejaVu-Sans -pointsize 14 -fill '#E6E8EE' -background '#202227' \
    -geometry '480x320>+10+10' -tile 6x -depth 8 "$out"/*.png "$root/docs/review-sheet.png"
for page in "mousepad deng" "headset 6533_voice"; do
    picture=$(ls "$out"/*" $page (English).png" 2>/dev/null | head -n 1)
    [ -n "$picture" ] || { echo "review-sheet: no picture of the $page page" >&2; exit 1; }
    cp "$picture" "$root/docs/${page%% *}-page.png"
done
echo "review-sheet: wrote docs/review-sheet.png ($(ls "$out" | wc -l) pictures, also in docs/review/)," \
    "docs/mousepad-page.png and docs/headset-page.png"
