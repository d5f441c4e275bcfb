#!/usr/bin/env bash
# Started by the session bus: orvantctl with no program running, on a private dbus-daemon whose service
# folder holds the package's activation file (its Exec pointed at the build), against orvant-devsim's
# keyboard, with an X server for the window:
#  - while the bus knows no such service, and with no bus at all, orvantctl fails at once with exit
#    code 4 and a sentence;
#  - a bus started before the desktop (no display in its activation environment) starts the program
#    headless without a display: `orvantctl devices --json` lists the keyboard; a later start of the
#    program on the display takes over (the first one ends, the new one shows its window and holds the
#    bus name);
#  - once the desktop told the bus its display (UpdateActivationEnvironment), the program it starts runs
#    headless on that display with no window shown; a later start shows the running one's window and
#    ends.
set -u
bin=${1:?usage: bus_activation.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
ctl="$bin/orvantctl"
name=org.orvant.X80Pro
activation_file="$(dirname "$0")/../../packaging/dbus/$name.service.in"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] && [ -x "$ctl" ] || fail "a program is not built in $bin"
[ -f "$activation_file" ] || fail "no activation file at $activation_file"
for tool in Xvfb xdotool dbus-daemon gdbus python3 timeout; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is needed (scripts/setup.sh)"; exit 77; }
done

# The programs the bus started are not this script's children: they are ended by their process ids.
helpers=() started=()
stop_all() {
    for pid in "${started[@]}" "${helpers[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${started[@]}"; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null; done
    return 0
}
trap 'stop_sim; stop_all; cleanup' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xserver.err" &
helpers+=($!)
until_true test -s "$work/display" || fail "the X server did not start"
x_display=":$(head -n 1 "$work/display")"
window_mapped() { DISPLAY=$x_display xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }

# The bus as a user session starts it before the desktop: its own folder of services, and no display,
# toolkit platform or address of another bus in the environment it starts programs with. What the
# programs it starts write goes to app.err.
mkdir -p "$work/services"
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <limit name="service_start_timeout">60000</limit>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS \
    dbus-daemon --config-file="$work/bus.conf" --nofork --nosyslog --print-address=4 4>"$work/bus" \
    >/dev/null 2>"$work/app.err" &
helpers+=($!)
until_true test -s "$work/bus" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
unset DISPLAY WAYLAND_DISPLAY
bus_call() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method "org.freedesktop.DBus.$1" "${@:2}"
}
# owner_pid: the process holding the program's bus name (nothing when none does).
owner_pid() { bus_call GetConnectionUnixProcessID "$name" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'; }

# unreachable WHAT SENTENCE ADDRESS: orvantctl on the bus at the address fails at once (within the
# bound of timeout) with exit code 4 and the sentence.
unreachable() {
    local code
    DBUS_SESSION_BUS_ADDRESS=$3 timeout 15 "$ctl" devices >"$work/ctl.out" 2>"$work/ctl.err"
    code=$?
    [ "$code" -eq 124 ] && fail "orvantctl hung $1"
    [ "$code" -eq 4 ] || fail "orvantctl exited with $code $1: $(cat "$work/ctl.out" "$work/ctl.err")"
    grep -qF "$2" "$work/ctl.err" || fail "orvantctl said $1: $(cat "$work/ctl.err")"
}
unreachable "while the bus knows no such service" "the program cannot be reached on the session bus" "$DBUS_SESSION_BUS_ADDRESS"
unreachable "with no session bus" "there is no session bus" "unix:path=$work/no-bus"
[ -z "$(owner_pid)" ] || fail "something holds $name already"

# The package's activation file, for the build's program.
sed "s|@ORVANT_BIN_DIR@|$bin|" "$activation_file" >"$work/services/$name.service"
bus_call ReloadConfig >/dev/null || fail "the bus did not read its configuration again"

start_sim keyboard
# listed: orvantctl devices --json names the keyboard (the program started for it, or already there).
listed() {
    timeout 60 "$ctl" devices --json >"$work/ctl.out" 2>"$work/ctl.err" || return 1
    python3 -c '
import json, sys
kinds = [d["kind"] for d in json.load(open(sys.argv[1]))]
sys.exit(0 if kinds == ["keyboard"] else 1)' "$work/ctl.out"
}
listed || fail "with no program running, orvantctl did not list the keyboard: $(cat "$work/ctl.out" "$work/ctl.err")"
first=$(owner_pid)
[ -n "$first" ] || fail "no program holds $name after orvantctl"
started+=("$first")
tr '\0' '\n' <"/proc/$first/cmdline" | grep -qx -- --headless || fail "the bus started $(tr '\0' ' ' <"/proc/$first/cmdline")"
tr '\0' '\n' <"/proc/$first/environ" | grep -q "^DISPLAY=" && fail "the bus's environment named a display"
wait_count "main window waits in the tray" 1 150 || fail "the program the bus started did not stay hidden"

# A start on the display takes over from the program without one.
DISPLAY=$x_display QT_QPA_PLATFORM=xcb "$app" 2>"$work/second.err" &
listener=$!
until_true window_mapped || { cat "$work/second.err" >>"$work/app.err"; fail "the start on the display showed no window"; }
for _ in $(seq 150); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the program without a display did not hand over"
grep -q "a start with a display takes over: ending" "$work/app.err" || fail "the program without a display did not say why it ended"
until_true test "$(owner_pid)" = "$listener" || fail "the bus name is held by $(owner_pid), not by the start on the display ($listener)"
listed || fail "after the take-over orvantctl did not list the keyboard: $(cat "$work/ctl.out" "$work/ctl.err")"
app_alive || fail "the start on the display ended"
cat "$work/second.err" >>"$work/app.err"
stop_app
until_true test -z "$(owner_pid)" || fail "the bus name outlived the program"

# The desktop tells the bus its display; the program the bus starts now uses it, and a later start
# shows its window.
bus_call UpdateActivationEnvironment "{'DISPLAY': '$x_display', 'QT_QPA_PLATFORM': 'xcb'}" >/dev/null ||
    fail "the bus did not take the display"
windows_before=$(count "main window waits in the tray")
listed || fail "orvantctl did not list the keyboard the second time: $(cat "$work/ctl.out" "$work/ctl.err")"
second=$(owner_pid)
[ -n "$second" ] || fail "no program holds $name after the second orvantctl"
started+=("$second")
grep -qx "DISPLAY=$x_display" <(tr '\0' '\n' <"/proc/$second/environ") || fail "the program the bus started has no display"
wait_count "main window waits in the tray" $((windows_before + 1)) 150 || fail "the program the bus started did not stay hidden"
window_mapped && fail "the program the bus started showed its window"
DISPLAY=$x_display QT_QPA_PLATFORM=xcb "$app" 2>"$work/third.err"
code=$?
[ "$code" -eq 0 ] || { cat "$work/third.err" >>"$work/app.err"; fail "the later start exited with $code"; }
until_true window_mapped || fail "a later start did not show the window of the program the bus started"
kill -0 "$second" 2>/dev/null || fail "the program the bus started ended"
[ "$(owner_pid)" = "$second" ] || fail "the bus name moved to $(owner_pid)"
echo "$me: started by the bus without and with a display, then shown or taken over by a later start"
