#!/usr/bin/env bash
# Makes docs/headset-page.png and docs/mousepad-page.png: the real program under a virtual X server with
# a simulated headset and mouse pad, and a sound server of its own whose headset output and microphone
# carry the headset's vendor id (tests/e2e/headset-sound-server.pa), so that the audio library beside
# the program finds them:
#   docs/headset-page.png  the headset's audio page: a preset chosen, a custom equaliser saved, the
#                          microphone level set
#   docs/mousepad-page.png the mouse pad's page with its edge LEDs showing the computed wave
#
#   bash scripts/screenshot-headset.sh [BIN_FOLDER]
#
# Needs xvfb-run, ImageMagick's import, pulseaudio and pactl (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for tool in xvfb-run import pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "screenshot-headset: $tool is missing (bash scripts/setup.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export HOME="$work/home" PULSE_CLIENTCONFIG="$work/pulse-client.conf"
export ORVANT_VIRTUAL_HID="$work/hid" ORVANT_AUTOMATION=1 ORVANT_DEBUG=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$ORVANT_VIRTUAL_HID" "$HOME"
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
pulseaudio -n -F "$root/tests/e2e/headset-sound-server.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --log-target=file:"$work/pulse.log" 2>>"$work/pulse.log" &
sound=$!
trap 'kill $sound 2>/dev/null; wait $sound 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "screenshot-headset: the sound server did not start" >&2; exit 1; }

cat >"$work/session.sh" <<'SESSION'
set -u
bin=$1 docs=$2 work=$3
title="ORVANT X80 PRO"
mkfifo "$work/sim.in"
"$bin/orvant-devsim" --folder "$ORVANT_VIRTUAL_HID" headset keyboard-receiver mouse-receiver mousepad \
    <"$work/sim.in" >"$work/sim.out" 2>&1 &
sim=$!
exec 3>"$work/sim.in"
# sim LINE: a line command the simulator answers.
sim() {
    local before
    before=$(grep -c . "$work/sim.out" 2>/dev/null)
    echo "$*" >&3
    for _ in $(seq 100); do
        [ "$(grep -c . "$work/sim.out")" -gt "$before" ] && return 0
        sleep 0.05
    done
    echo "screenshot-headset: the simulator did not answer '$*'" >&2
    exit 1
}
for _ in $(seq 100); do grep -q "^orvant-devsim: serving" "$work/sim.out" 2>/dev/null && break; sleep 0.05; done
# The mouse pad's interface also fits the receivers' rows before its own: they are plugged in first.
for device in keyboard-receiver mouse-receiver mousepad; do sim unplug $device; done
QT_QPA_PLATFORM=xcb "$bin/orvant-x80-pro" 2>"$work/app.err" &
app=$!
trap 'kill $app $sim 2>/dev/null; wait $app $sim 2>/dev/null' EXIT
# wait_line LINE N: until the program wrote the debug line N times (about 20 s at most).
wait_line() {
    for _ in $(seq 200); do
        [ "$(grep -cxF -- "$1" "$work/app.err")" -ge "$2" ] && return 0
        sleep 0.1
    done
    echo "screenshot-headset: the program never wrote '$1'" >&2
    tail -20 "$work/app.err" >&2
    exit 1
}
# send COMMAND: one automation command; true when the program reports it done (about 2 s at most).
send() {
    local before
    before=$(grep -cxF "automation: ok $*" "$work/app.err")
    printf '%s' "$*" >"$work/command"
    "$bin/orvant-msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null
    for _ in $(seq 20); do
        [ "$(grep -cxF "automation: ok $*" "$work/app.err")" -gt "$before" ] && return 0
        sleep 0.1
    done
    return 1
}
drive() { send "$@" || { echo "screenshot-headset: '$*' failed" >&2; tail -20 "$work/app.err" >&2; exit 1; }; }
# show_page TITLE: the tiles one by one (forward, then back) until the page whose title control that is
# shows.
show_page() {
    local step
    for step in next next next next prev prev prev prev prev; do
        send click "$1" && return 0
        drive click device_select_$step
    done
    send click "$1"
}
wait_line "device page created: HD" 1
wait_line "headset audio state shown" 1
sim plug keyboard-receiver
wait_line "添加一个键盘设备" 2
sim online mouse-receiver on
sim plug mouse-receiver
wait_line "添加一个鼠标设备" 2
sim plug mousepad
wait_line "device page created: MousePad" 1
window=$(xwininfo -name "$title" | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
[ -n "$window" ] || { echo "screenshot-headset: no window titled $title" >&2; exit 1; }
show_page hs_device_title
drive click 6533_voice_Op_tab
drive click 6533_eq_option_13
drive value 6533_eq_hz_slider_0 9
drive value 6533_eq_hz_slider_1 6
drive value 6533_eq_hz_slider_8 4
drive value 6533_eq_hz_slider_9 7
drive text custom_eq_name_edit Night
drive click hs_EQ_btn_save
drive value 6533_MicIn_slider 65
sleep 0.5
import -window "$window" -crop 800x470+190+142 +repage "$docs/headset-page.png"
show_page mp_device_title
sleep 0.5
import -window "$window" "$docs/mousepad-page.png"
SESSION
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$bin" "$root/docs" "$work"
echo "screenshot-headset: wrote docs/headset-page.png and docs/mousepad-page.png"
