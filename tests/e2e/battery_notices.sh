#!/usr/bin/env bash
# Battery notices through a real notification daemon: the program runs under a virtual X server with a
# private session bus that carries dunst (the desktop's notification service) and a stand-in tray. A
# simulated mouse on its receiver discharges below the warning level: dunst receives one notice, however
# many readings follow below the level; a charge that ends charged is told once; charged back above
# the level, the next discharge warns again. The tray icon's tool tip, read from its bus object as a
# tray reads it, names the lowest battery. What dunst received is what it prints (-print) and what
# dunstctl counts.
set -u
bin=${1:?usage: battery_notices.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
for tool in Xvfb dbus-daemon dunst dunstctl dbus-send; do
    command -v "$tool" >/dev/null || { echo "$me: skipped, $tool is not installed (scripts/setup.sh)"; exit 0; }
done

helpers=()
end_helpers() {
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    return 0
}
trap 'stop_sim; cleanup; end_helpers' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xserver.err" &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "the X server did not start"
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
[ -s "$work/bus" ] || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

# dunst with its shipped settings, printing every notice it receives.
dunst -print >"$work/dunst.out" 2>"$work/dunst.err" &
helpers+=($!)
owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 100); do owned org.freedesktop.Notifications && break; sleep 0.1; done
owned org.freedesktop.Notifications || { cat "$work/dunst.err" >&2; fail "dunst did not take the notification service"; }

/usr/bin/python3 "$(dirname "$0")/tray_watcher.py" >"$work/tray.out" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do grep -q "^watching$" "$work/tray.out" && break; sleep 0.05; done
grep -q "^watching$" "$work/tray.out" || fail "the stand-in tray did not start"

# notices: how many notices dunst printed; received TEXT: how many of their bodies carry the text.
notices() { grep -c "^[[:space:]]*summary: " "$work/dunst.out"; }
received() { grep "^[[:space:]]*body: " "$work/dunst.out" | grep -cF "$1"; }
# wait_notices N: until dunst printed N notices.
has_notices() { [ "$(notices)" -ge "$1" ]; }
wait_notices() { until_true has_notices "$1"; }
# dunst_total: every notice dunst holds (shown, waiting and in its history).
dunst_total() {
    local total=0 n
    for what in displayed waiting history; do
        n=$(dunstctl count "$what" 2>/dev/null) || return 1
        total=$((total + n))
    done
    echo "$total"
}
# tooltip: the tray icon's tool tip as the tray reads it from the icon's bus object.
tooltip() {
    dbus-send --session --print-reply --dest="$item" /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:ToolTip 2>/dev/null
}
# wait_tooltip TEXT: until the tool tip holds the text (battery readings come every 5 s).
tooltip_has() { tooltip | grep -qF "$1"; }
wait_tooltip() {
    until_true tooltip_has "$1" && return 0
    echo "$me: the tool tip reads: $(tooltip | tr '\n' ' ')" >&2
    return 1
}
# battery LEVEL STATE, then until the tool tip shows the reading.
battery() {
    sim battery mouse "$1" "$2"
    wait_tooltip "Lowest battery: Mouse $1 %" || fail "the tool tip did not show the mouse at $1 %"
}

# The mouse starts on its cable; pulling the cable leaves it on its receiver, wireless. The receivers
# come once the program holds the cable (plug_receivers).
start_sim mouse keyboard-receiver mouse-receiver
sim unplug keyboard-receiver
sim unplug mouse-receiver
sim battery mouse 60 2
start_app
wait_count "mouse link: wired, 56-byte chunks" 1 || fail "the mouse was not found on its cable"
plug_receivers
sim unplug mouse
wait_count "mouse link: wireless, 24-byte chunks" 1 || fail "the mouse did not move to its receiver"
for _ in $(seq 100); do grep -q "^registered " "$work/tray.out" && break; sleep 0.1; done
item=$(sed -n 's/^registered //p' "$work/tray.out" | head -n 1)
[ -n "$item" ] || fail "the program's icon did not register with the tray"
wait_tooltip "Lowest battery: Mouse 60 %" || fail "the tool tip does not name the mouse's battery"
tooltip | grep -qF "ORVANT X80 PRO" || fail "the tool tip lost the program's name"
[ "$(notices)" -eq 0 ] || fail "a notice came before the battery was low: $(cat "$work/dunst.out")"

# Below the default level (15 %): one notice, however many readings follow below it.
battery 14 2
wait_notices 1 || fail "no notice reached dunst when the mouse fell to 14 %"
battery 12 2
battery 9 2
[ "$(notices)" -eq 1 ] || fail "$(notices) notices for one discharge: $(cat "$work/dunst.out")"
[ "$(received "Battery low: 14 %")" -eq 1 ] || fail "the notice does not say the level: $(cat "$work/dunst.out")"
grep -q "^[[:space:]]*summary: 'Mouse'$" "$work/dunst.out" || fail "the notice does not name the mouse"
[ "$(dunst_total)" -eq 1 ] || fail "dunstctl counts $(dunst_total) notices, not 1"

# Charging, then charged: told once.
battery 40 1
battery 100 0
wait_notices 2 || fail "dunst was not told that the mouse is fully charged"
# A charger that tops up a full battery (charging, charged again) is the same charge.
battery 95 1
battery 100 0
[ "$(received "Fully charged")" -eq 1 ] || fail "the full charge was not told once: $(cat "$work/dunst.out")"

# Charged back above the level: the next discharge warns again.
battery 13 2
wait_notices 3 || fail "the discharge after a charge did not warn"
[ "$(received "Battery low: 13 %")" -eq 1 ] || fail "the second warning does not say its level"
[ "$(dunst_total)" -eq 3 ] || fail "dunstctl counts $(dunst_total) notices, not 3"

grep -q "desktop notice not shown" "$work/app.err" && fail "a notice did not reach dunst"
stop_app
echo "$me: ok"
