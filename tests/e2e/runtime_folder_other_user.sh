#!/usr/bin/env bash
# Without XDG_RUNTIME_DIR the program's locks and bus live in "orvant-<uid>" in the temporary folder,
# where another local user may have made that folder first. A second user (made with useradd, acting
# through runuser) prepares it (open to all, or a link to a folder of theirs, with a bus folder and a
# lock inside); the program then works in a private folder of its own instead: a second start still
# finds the first and ends, orvant-msg still finds the window, repeated starts of the user's programs
# share one private folder rather than making one each, and nothing of the other user's is used.
# Needs root (useradd); ends with 77 (skipped) without it.
set -u
bin=${1:?usage: runtime_folder_other_user.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
[ -x "$app" ] && [ -x "$simulator" ] && [ -x "$msg" ] || fail "a program is not built in $bin"
if [ "$(id -u)" != 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
    echo "runtime_folder_other_user: skipped (needs root, useradd and runuser)"
    exit 77
fi
other="orvprobe$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other" || fail "useradd failed"
trap 'stop_sim; cleanup; userdel "$other" 2>/dev/null' EXIT
unset XDG_RUNTIME_DIR
chmod 711 "$work"
export TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache"
mkdir -m 1777 "$TMPDIR"
shared="$TMPDIR/orvant-$(id -u)"

# as_other COMMAND...: runs the command as the second user.
as_other() { runuser -u "$other" -- "$@"; }
# snapshot: what the second user owns in the temporary folder, and what lies in their folders, as
# "path owner mode" lines.
snapshot() {
    {
        find "$TMPDIR" -user "$other" -printf '%p %u %m\n'
        find "$shared/" "$TMPDIR/theirs" -printf '%p %u %m\n' 2>/dev/null
    } | sort
}

for preparation in open link; do
    rm -rf "${TMPDIR:?}"/* "$XDG_CACHE_HOME"
    if [ "$preparation" = open ]; then
        as_other mkdir -m 777 "$shared" "$shared/orvant-bus"
        as_other chmod 777 "$shared" "$shared/orvant-bus"
        as_other touch "$shared/ORVANT X80 PRO.lock"
    else
        as_other mkdir -m 777 "$TMPDIR/theirs"
        as_other ln -s "$TMPDIR/theirs" "$shared"
    fi
    before=$(snapshot)
    # The first of the user's programs to need the folder makes the private one and says so.
    ORVANT_DEBUG=1 "$msg" find "$title" 2>"$work/first.err"
    grep -q "is not this user's own or open to others; using" "$work/first.err" ||
        fail "$preparation: nothing was said of the folder not used: $(cat "$work/first.err")"
    start_app
    first=$listener
    # A second start finds the first through the private folder and ends at once.
    timeout 20 "$app" 2>"$work/second.err"
    code=$?
    [ "$code" = 0 ] || fail "$preparation: the second start ended with $code"
    kill -0 "$first" 2>/dev/null || fail "$preparation: the first instance is gone"
    grep -q "InitWindow" "$work/second.err" && fail "$preparation: the second start made a window of its own"
    for _ in 1 2 3 4 5; do
        "$msg" find "$title" || fail "$preparation: orvant-msg does not find the window"
    done
    ask_worktool 5000 || fail "$preparation: no answer to the WorkTool question"
    private=$(find "$TMPDIR" -maxdepth 1 -name "orvant-$(id -u)-*")
    [ "$(echo "$private" | grep -c .)" = 1 ] || fail "$preparation: private folders: $private"
    [ "$(stat -c '%u %a' "$private")" = "$(id -u) 700" ] || fail "$preparation: $(stat -c '%u %a' "$private")"
    [ "$(snapshot)" = "$before" ] || fail "$preparation: the other user's files changed: $(diff <(echo "$before") <(snapshot))"
    stop_app
    # The next start takes the same private folder again.
    start_app
    [ "$(find "$TMPDIR" -maxdepth 1 -name "orvant-$(id -u)-*")" = "$private" ] ||
        fail "$preparation: another private folder was made"
    stop_app
done
echo "runtime_folder_other_user: ok"
