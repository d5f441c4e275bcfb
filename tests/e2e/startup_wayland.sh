#!/usr/bin/env bash
# Under a headless Wayland compositor (weston, pixman renderer) the program runs on Qt's Wayland
# platform against the simulator, started as the desktop's autostart starts it (--hidden):
# - on a desktop without a tray it falls back to showing its window, which the compositor then draws (a
#   screenshot taken through weston's screenshooter differs from the empty desktop where the window
#   stands); the screenshot is kept as BUILD/wayland-main-window.png;
# - with a tray (a stand-in watcher on a private session bus) the window waits in the tray, its icon
#   registers there, and activating the icon shows the window.
set -u
bin=${1:?usage: startup_wayland.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
me=startup_wayland
for tool in weston weston-screenshooter convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
shots=$(cd "$bin/.." && pwd)
helpers=()
stop_helpers() { [ ${#helpers[@]} -gt 0 ] && { kill "${helpers[@]}" 2>/dev/null; wait "${helpers[@]}" 2>/dev/null; }; helpers=(); }
trap 'stop_sim; [ -n "$listener" ] && { kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; }; listener=""; stop_helpers; cleanup' EXIT
# No session bus: no tray, whatever desktop runs the test.
unset DBUS_SESSION_BUS_ADDRESS

# The output, and the height of the shell's top panel: comparisons leave the panel out (its clock may
# turn a minute between two shots).
screen_w=1280 screen_h=1024 panel=40
# The compositor's socket in the private runtime folder; --debug lets a client take screenshots.
weston --backend=headless-backend.so --use-pixman --width=$screen_w --height=$screen_h --socket=wayland-orvant \
    --idle-time=0 --no-config --debug --log="$work/weston.log" >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-orvant" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-orvant" ] || { cat "$work/weston.log" >&2; fail "weston did not start"; }
export WAYLAND_DISPLAY=wayland-orvant QT_QPA_PLATFORM=wayland
unset DISPLAY

# shot FILE: a screenshot of the whole output (weston-screenshooter names it by the time).
shot() {
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && timeout 20 weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
    mv "$work"/wayland-screenshot-*.png "$1" || fail "weston-screenshooter wrote no picture"
}
# pixel FILE X Y: the colour at the point, as ImageMagick writes it.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# brightness FILE X Y: the sum of the point's red, green and blue (0-765).
brightness() { pixel "$@" | tr -c '0-9\n' ' ' | awk '{ print $1 + $2 + $3 }'; }
# differences A B [FORMAT]: of two shots below the panel, the picture of where they differ, described
# by the format.
differences() {
    convert "$1" "$2" -crop "${screen_w}x$((screen_h - panel))+0+$panel" +repage -compose difference -composite \
        -threshold 2% "${@:3}" info:
}
# same A B: true when the two shots differ nowhere below the panel.
same() { [ "$(differences "$1" "$2" -format "%[fx:maxima]")" = 0 ]; }
# drawn A B: the shell has drawn its (light) background, and the fade-in has ended: two shots in a row
# alike (the output is black and unchanging until the shell draws, so both conditions).
drawn() { [ "$(brightness "$2" 640 512)" -gt 150 ] && same "$1" "$2"; }
shot "$work/desktop.png"
for _ in $(seq 50); do
    sleep 0.2
    shot "$work/desktop-next.png"
    drawn "$work/desktop.png" "$work/desktop-next.png" && break
    mv "$work/desktop-next.png" "$work/desktop.png"
done
drawn "$work/desktop.png" "$work/desktop-next.png" || fail "the compositor's desktop was never drawn in full"

start_sim keyboard mouse
"$app" --hidden 2>"$work/app.err" &
listener=$!
wait_for_window "$title" || fail "the main window never appeared on the bus"
grep -q "^no system tray: closing the main window ends the program$" "$work/app.err" ||
    fail "the program did not see that the desktop has no tray"
wait_count "device tiles shown 2, No_device_Link hidden" 1 150 || fail "the devices were not shown"
wait_count "main window shown 1000x640 at scale 96" 1 150 || fail "without a tray the --hidden start did not show the window"
grep -q "main window waits in the tray" "$work/app.err" && fail "the window stayed hidden without a tray"

# changed A B: the box where two shots differ below the panel, as "WIDTH HEIGHT LEFT TOP".
changed() { differences "$1" "$2" -trim -format "%w %h %X %Y" | tr -d + | awk -v p=$panel '{ print $1, $2, $3, $4 + p }'; }
# Until the compositor shows the whole window where the desktop was (its first frames come in parts).
for _ in $(seq 50); do
    shot "$shots/wayland-main-window.png"
    read -r ww wh wx wy <<<"$(changed "$work/desktop.png" "$shots/wayland-main-window.png")"
    [ "$ww" -eq 1000 ] && [ "$wh" -eq 640 ] && break
    sleep 0.2
done
[ "$ww" -eq 1000 ] && [ "$wh" -eq 640 ] || fail "the window on the output is ${ww}x${wh}, not 1000x640"
ask_worktool 5000 || fail "the window does not answer"
stop_app
echo "$me: without a tray the window shows (screenshot $shots/wayland-main-window.png)"

# A tray: a private session bus with the stand-in watcher on it.
dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
[ -s "$work/bus" ] || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
/usr/bin/python3 "$(dirname "$0")/tray_watcher.py" >"$work/tray.out" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do grep -q "^watching$" "$work/tray.out" && break; sleep 0.05; done
grep -q "^watching$" "$work/tray.out" || { cp "$work/tray.out" "$work/app.err"; fail "the stand-in tray did not start"; }
"$app" --hidden 2>"$work/app.err" &
listener=$!
wait_for_window "$title" || fail "the main window never appeared on the bus"
wait_count "main window waits in the tray" 1 150 || fail "with a tray the --hidden start did not wait in it"
for _ in $(seq 100); do grep -q "^registered " "$work/tray.out" && break; sleep 0.1; done
item=$(sed -n 's/^registered //p' "$work/tray.out" | head -n 1)
[ -n "$item" ] || fail "the program's icon did not register with the tray"
grep -q "^main window shown" "$work/app.err" && fail "the window showed although it waits in the tray"
dbus-send --session --type=method_call --dest="$item" /StatusNotifierItem org.kde.StatusNotifierItem.Activate \
    int32:0 int32:0 || fail "the tray icon could not be activated"
wait_count "main window shown 1000x640 at scale 96" 1 150 || fail "activating the tray icon did not show the window"
stop_app
echo "$me: ok"
