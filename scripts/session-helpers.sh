# Shell functions the screenshot scripts' X sessions share: waiting on the program's debug lines and
# driving it through its automation messages. Sourced, not run. The session sets before sourcing:
#   name   the script's name, for its error messages
#   bin    the folder of the programs (orvant-msg)
#   work   the scratch folder (the program's stderr is in $work/app.err)
#   title  the main window's title

# fail MESSAGE: said with the program's last debug lines, and the session ends.
fail() {
    echo "$name: $*" >&2
    tail -20 "$work/app.err" >&2
    exit 1
}
# wait_line LINE N: until the program wrote the debug line N times (about 20 s at most).
wait_line() {
    for _ in $(seq 200); do
        [ "$(grep -cxF -- "$1" "$work/app.err")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "the program never wrote '$1'"
}
# send COMMAND: one automation command, not waited for (one that opens a modal window answers when it
# closes); drive COMMAND: one waited for.
send() {
    printf '%s' "$*" >"$work/command"
    "$bin/orvant-msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null
}
drive() {
    local before
    before=$(grep -cxF "automation: ok $*" "$work/app.err")
    send "$@"
    wait_line "automation: ok $*" $((before + 1))
}
# window_id TITLE: the top-level window with that title, once it is there (about 10 s at most).
window_id() {
    local id=""
    for _ in $(seq 100); do
        id=$(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p" | head -1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window titled '$1'"
    echo "$id"
}
# language INDEX: chosen in the settings window as a user does (0 Chinese, 1 English); it is stored, so
# the next starts show it.
language() {
    local opened
    opened=$(grep -cxF "settings window closed" "$work/app.err")
    send click setbtn
    wait_line "settings window open" $((opened + 1))
    drive select Language_combox_info "$1"
    drive click closebtn
    wait_line "settings window closed" $((opened + 1))
}
