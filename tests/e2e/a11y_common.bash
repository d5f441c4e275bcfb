# Shared by the accessibility end-to-end scripts (sourced after program_common.bash): a virtual X
# server, a private session bus with the desktop's accessibility stack on it (at-spi2-core's bus
# launcher and registry), and the program on that display with Qt's accessibility bridge on, so that
# an outside client (pyatspi, tests/e2e/atspi_client.py) reads what a screen reader reads.
for tool in Xvfb dbus-daemon xdotool /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
# Debian's python with its pyatspi (not a python of the user's own).
atspi_python=/usr/bin/python3
"$atspi_python" -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (bash scripts/setup.sh installs it)"
helpers=()
stop_helpers() {
    [ ${#helpers[@]} -gt 0 ] && { kill "${helpers[@]}" 2>/dev/null; wait "${helpers[@]}" 2>/dev/null; }
    helpers=()
}
trap 'stop_sim; [ -n "$listener" ] && { kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; }; listener=""; stop_helpers; cleanup' EXIT

# The X server on a free display number, without auto-repeat: on a loaded machine xdotool may be held
# between a key's press and its release long enough for the server to repeat the key.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp -r >"$work/xvfb.log" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# The session bus, its address read from the daemon.
dbus-daemon --session --nofork --print-address=6 --nopidfile 6>"$work/bus" >"$work/dbus.log" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
# The accessibility bus (the launcher owns org.a11y.Bus on the session bus), then the registry on it.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
helpers+=($!)
a11y_bus_up() {
    "$atspi_python" - <<'PY' 2>/dev/null
import dbus
bus = dbus.SessionBus()
address = bus.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
assert address
PY
}
until_true a11y_bus_up || fail "the accessibility bus did not start"
/usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
helpers+=($!)

# atspi COMMAND ARGS...: the accessibility client against the program (tests/e2e/atspi_client.py).
atspi_client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_client.py"
atspi() { "$atspi_python" "$atspi_client" "$@"; }
