#!/usr/bin/env bash
# Profiles follow the focused program on a wlroots compositor: sway on its headless back end (pixman
# renderer) with three Wayland clients (foot terminals with their own application ids), focused in
# turn with swaymsg. The keyboard's profile linked to the focused client's application id reaches its
# memory within a second, and an unlinked client brings the profile chosen by hand back.
set -u
bin=${1:?usage: focus_sway.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/focus_common.bash"
export ORVANT_AUTOMATION=1
for tool in sway swaymsg foot; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
helpers=()
stop_helpers() { [ ${#helpers[@]} -gt 0 ] && { kill "${helpers[@]}" 2>/dev/null; wait "${helpers[@]}" 2>/dev/null; }; helpers=(); }
trap 'stop_sim; [ -n "$listener" ] && { kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; }; listener=""; stop_helpers; cleanup' EXIT

# sway refuses to run as root: it runs as "nobody", with a runtime folder of its own. It tells its
# sockets to the programs it starts: the first one writes them down (as paths, as the clients here
# have another runtime folder).
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK XDG_SESSION_TYPE ORVANT_FOCUS_BACKEND
swayrun="$work/sway-runtime"
chmod 755 "$work"
mkdir -m 700 "$swayrun"
cat >"$swayrun/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x1024
exec sh -c 'echo "\$XDG_RUNTIME_DIR/\$WAYLAND_DISPLAY \$SWAYSOCK" > "$swayrun/sway.env"'
CONF
as_sway=()
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$swayrun"
    as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
"${as_sway[@]}" env HOME="$swayrun" XDG_RUNTIME_DIR="$swayrun" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$swayrun/sway.conf" >"$work/sway.log" 2>&1 &
helpers+=($!)
until_true test -s "$swayrun/sway.env" || { cat "$work/sway.log" >&2; fail "sway did not start"; }
read -r WAYLAND_DISPLAY SWAYSOCK <"$swayrun/sway.env"
export WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP=sway

for id in alpha beta gamma; do
    foot --app-id="$id" --title="$id" >"$work/foot-$id.log" 2>&1 &
    helpers+=($!)
done
# mapped ID: a toplevel with the application id is in sway's tree.
mapped() { swaymsg -t get_tree | grep -q "\"app_id\": \"$1\""; }
for id in alpha beta gamma; do
    until_true mapped $id || fail "the client $id did not appear"
done
# focus ID: sway gives the client the focus.
focus() { swaymsg "[app_id=\"$1\"] focus" >/dev/null || fail "swaymsg could not focus $1"; }
focus gamma

make_profiles alpha:9 beta:6
start_sim --report-interval 1 keyboard
start_app
wait_count "focus watcher: wlroots" 1 || fail "the wlroots focus watcher did not start"
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
shows 2 "unlinked client on attach"

focus alpha
shows 9 "alpha focused"
focus beta
shows 6 "beta focused"
focus gamma
shows 2 "gamma focused: the hand-chosen profile is back"
drive select device_profile_combo 3
shows 4 "U chosen by hand"
focus beta
shows 6 "beta focused again"
focus gamma
shows 4 "gamma focused again: the new hand choice is back"

stop_app
echo "focus_sway: ok"
