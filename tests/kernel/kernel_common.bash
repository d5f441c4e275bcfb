# Shared by the scenarios inside the machine (sourced with bin set): the end-to-end helpers, with the
# simulator making USB gadgets and the program finding them through hidraw only (no virtual HID folder
# in its environment), and bounded waits sized for an emulated processor.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/msg_common.bash"
source "$here/../e2e/program_common.bash"
hidtool="$bin/orvant-hidtool"

# start_gadgets DEVICE...: the simulator serving the devices as USB gadgets.
start_gadgets() { start_sim --usb-gadget "$@"; }
start_app() {
    env -u ORVANT_VIRTUAL_HID "$app" 2>"$work/app.err" &
    listener=$!
    for _ in $(seq 300); do
        "$msg" find "$title" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the main window never appeared"
}
# hid_list: the program's own HID listing (its hidraw back end).
hid_list() { env -u ORVANT_VIRTUAL_HID "$hidtool" list 2>&1; }
# until_listed PATTERN [TENTHS]: until a listed path matches the extended pattern (default 30 s).
until_listed() {
    for _ in $(seq "${2:-300}"); do
        hid_list | grep -qE "$1" && return 0
        sleep 0.1
    done
    return 1
}
# until_gone PATTERN [TENTHS]: until no listed path matches.
until_gone() {
    for _ in $(seq "${2:-300}"); do
        hid_list | grep -qE "$1" || return 0
        sleep 0.1
    done
    return 1
}
