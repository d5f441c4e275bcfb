#!/usr/bin/env bash
# Started as the bus activation and the user unit start it (--headless), on an X server with a private
# session bus and a stand-in tray, against orvant-devsim's keyboard and mouse:
#  - no window shows and no icon registers with the tray, yet the devices are driven and the session bus
#    service lists them;
#  - a later start of the program (as a user opens it from the menu) shows the running one's window and
#    puts its icon in the tray; the second process ends.
set -u
bin=${1:?usage: headless_start.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
[ -x "$app" ] && [ -x "$simulator" ] || fail "a program is not built in $bin"
for tool in Xvfb xdotool dbus-daemon busctl; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is needed (scripts/setup.sh)"; exit 77; }
done
name=org.orvant.X80Pro

helpers=()
stop_helpers() { for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; }
trap 'stop_sim; cleanup; stop_helpers' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xserver.err" &
helpers+=($!)
until_true test -s "$work/display" || fail "the X server did not start"
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
# The program's window as the X server maps it.
window_mapped() { xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
dbus-daemon --session --nofork --nosyslog --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
helpers+=($!)
until_true test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 "$(dirname "$0")/tray_watcher.py" >"$work/tray.out" 2>&1 &
helpers+=($!)
until_true grep -q "^watching$" "$work/tray.out" || { cp "$work/tray.out" "$work/app.err"; fail "the stand-in tray did not start"; }

start_sim keyboard mouse
"$app" --headless 2>"$work/app.err" &
listener=$!
wait_count "main window waits in the tray" 1 150 || fail "the headless start did not keep its window hidden"
two_devices() { [ "$(busctl --user tree "$name" 2>/dev/null | grep -c "/org/orvant/X80Pro/[a-z]")" -ge 2 ]; }
until_true two_devices || fail "the devices never showed on the bus: $(busctl --user tree "$name" 2>&1)"
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got its profile"
window_mapped && fail "the headless start showed its window"
grep -q "^registered " "$work/tray.out" && fail "the headless start put an icon in the tray"

# A later start hands over to the running program, which shows its window and its tray icon.
"$app" 2>"$work/second.err"
code=$?
[ "$code" -eq 0 ] || { cat "$work/second.err" >>"$work/app.err"; fail "the second start exited with $code"; }
until_true window_mapped || fail "a later start did not show the window"
until_true grep -q "^registered " "$work/tray.out" || fail "the window came without its tray icon"
app_alive || fail "the headless program ended"
stop_app
echo "$me: headless, then shown by a second start"
