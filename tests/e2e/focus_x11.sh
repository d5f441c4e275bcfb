#!/usr/bin/env bash
# Profiles follow the focused program on X11: a virtual X server with a real window manager (openbox)
# and real programs (xterm, xmessage, xev), focused in turn with xdotool. The keyboard's profile linked
# to the focused program reaches its memory within a second; an unlinked program brings the profile
# chosen by hand back, also after the user chose another one; focus flapping between two programs
# faster than an apply settles ends on the last program's profile without queueing applies.
set -u
bin=${1:?usage: focus_x11.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/focus_common.bash"
export ORVANT_AUTOMATION=1
for tool in Xvfb openbox xdotool xterm xmessage xev; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
helpers=()
stop_helpers() { [ ${#helpers[@]} -gt 0 ] && { kill "${helpers[@]}" 2>/dev/null; wait "${helpers[@]}" 2>/dev/null; }; helpers=(); }
trap 'stop_sim; [ -n "$listener" ] && { kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; }; listener=""; stop_helpers; cleanup' EXIT

# The X server on a free display number, its window manager, and the programs.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP ORVANT_FOCUS_BACKEND
openbox --sm-disable >"$work/openbox.log" 2>&1 &
helpers+=($!)
# wm_failed: why the window manager is not there, from its own log and the X server's.
wm_failed() {
    kill -0 "${helpers[1]}" 2>/dev/null && echo "  openbox runs (pid ${helpers[1]})" >&2 || echo "  openbox ended" >&2
    sed 's/^/  openbox: /' "$work/openbox.log" >&2
    sed 's/^/  Xvfb: /' "$work/xvfb.log" | tail -20 >&2
    xprop -root _NET_SUPPORTING_WM_CHECK 2>&1 | sed 's/^/  xprop: /' >&2
    fail "openbox did not start on $DISPLAY"
}
until_true sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || wm_failed
xterm -fa "DejaVu Sans Mono" -title first-program &
helpers+=($!)
xmessage -title second-program "second program" &
helpers+=($!)
xev -name third-program >/dev/null &
helpers+=($!)
# window TITLE: the window's id once it is mapped.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
mapped() { [ -n "$(window "$1")" ]; }
for t in first-program second-program third-program; do
    until_true mapped $t || fail "the window $t did not appear"
done
# focus TITLE: the window manager activates the window, as a click on it would.
focus() {
    xdotool windowactivate --sync "$(window "$1")" 2>/dev/null ||
        fail "xdotool could not activate $1"
}
focus third-program

make_profiles xterm:9 xmessage:6
start_sim --report-interval 1 keyboard
start_app
wait_count "focus watcher: X11" 1 || fail "the X11 focus watcher did not start"
wait_count "keyboard profile applied" 1 150 || fail "the keyboard never got the profile on attach"
shows 2 "unlinked program on attach"

focus first-program
shows 9 "xterm focused"
focus second-program
shows 6 "xmessage focused"
focus third-program
shows 2 "xev focused: the hand-chosen profile is back"

# The user chooses U by hand (xev keeps the focus); a linked program comes and goes: U comes back.
drive select device_profile_combo 3
shows 4 "U chosen by hand"
focus first-program
shows 9 "xterm focused again"
focus third-program
shows 4 "xev focused again: the new hand choice is back"

# Flapping: the focus goes back and forth ten times as fast as the window manager follows (one xdotool
# run, not waiting for each activation); it ends on xmessage. Applies that wait fold into one, and a newer one supersedes the running one, so far fewer
# applies complete than the focus changed.
before=$(count "keyboard profile applied")
a=$(window first-program) b=$(window second-program)
xdotool windowactivate "$a" windowactivate "$b" windowactivate "$a" windowactivate "$b" windowactivate "$a" \
    windowactivate "$b" windowactivate "$a" windowactivate "$b" windowactivate "$a" windowactivate "$b" 2>/dev/null ||
    fail "xdotool could not flap the focus"
# The window manager may pass over an activation asked for too fast; the last program is made sure of.
focus second-program
shows 6 "after flapping, xmessage focused"
wait_count "keyboard profile applied" $((before + 1)) 150 || fail "no apply completed after flapping"
applied=$(( $(count "keyboard profile applied") - before ))
switches=10
echo "$me: flapping: $switches focus changes, $applied applies completed"
[ "$applied" -lt "$switches" ] || fail "flapping completed $applied applies for $switches focus changes"
[ "$(effect)" = 6 ] || fail "after flapping the keyboard holds effect $(effect)"

# Linking in the profile panel. The profile U (position 3) is linked to xev by its typed name and to
# xterm from the menu of running programs (which takes xterm from L0); then H is chosen by hand. The
# panel's programs button shows its programs page in the fold-out's place.
list="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard/ProfileList.ini"
link_of() { python3 -c 'import json,sys; e=json.load(open(sys.argv[1]))["profilelist"][int(sys.argv[2])]; print(e["profileislink"], e["profilelinkmame"], ",".join(e.get("profilelinkmore", [])))' "$list" "$1"; }
# stored N LINKS: the list file holds LINKS for profile N; the window saves it after the click has
# been handled, so this waits for it (bounded).
link_is() { [ "$(link_of "$1" 2>/dev/null)" = "$2" ]; }
stored() { until_true link_is "$1" "$2"; }
drive click profile_links_btn
drive select device_profile_combo 3
drive text device_link_edit xev
drive click device_link_btn
stored 3 "1 xev " || fail "the typed link is not stored: $(link_of 3)"
drive click device_link_btn
until_true grep -q "^link menu: " "$work/app.err" || fail "the link menu did not open"
grep -q "^link menu: [1-9][0-9]* running programs" "$work/app.err" || fail "the link menu lists no running program"
drive menu link_program:xterm
stored 3 "1 xev xterm" || fail "the menu's link is not stored: $(link_of 3)"
stored 1 "0  " || fail "xterm stayed linked to its first profile: $(link_of 1)"
page_shows() {
    printf 'get %s' "$1" >"$work/command"
    "$msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null 2>&1
    until_true grep -qxF "automation: $1=$2" "$work/app.err"
}
page_shows device_links_label "Follows: xev, xterm" || fail "the panel does not show the links"
drive select device_profile_combo 0
shows 2 "H chosen by hand"
focus first-program
shows 4 "xterm focused: linked to U now"
focus third-program
shows 4 "xev focused: linked to U by its typed name"
# Unlinked from the menu of the profile's programs: xev brings the hand choice back.
drive select device_profile_combo 3
drive click device_unlink_btn
drive menu unlink_program:xev
stored 3 "1 xterm " || fail "unlinking left: $(link_of 3)"
drive select device_profile_combo 0
focus second-program
focus third-program
shows 2 "xev focused after the unlink: the hand choice"

stop_app

# Where the focus cannot be followed, the panel says so (here chosen by hand: no back end).
: >"$work/app.err"
ORVANT_FOCUS_BACKEND=none start_app
wait_count "focus watcher: none (this desktop does not tell which program has the focus)" 1 ||
    fail "the watcher did not say that it follows nothing"
page_shows device_links_label "No program (not available on this desktop)" ||
    fail "the panel does not say that profiles cannot follow programs here"
stop_app
echo "focus_x11: ok"
