#!/usr/bin/env bash
# Discovery through the kernel: every product as a USB gadget, two at a time (the kernel's HID gadget
# function allows four interfaces in all); the program's hidraw back end lists each with its ids,
# interface numbers, top-level collections and version as the kernel's HID parser and sysfs give them. The program itself then takes the mouse pad and the headset, each plugged alone,
# for what they are.
set -u
bin=${1:?usage: discovery.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"

# summary: one line per listed collection, "PRODUCT vendor product interface collection usage-page
# version", the product told by the gadget's serial number (DEVSIM-<product>) in sysfs.
summary() {
    hid_list | python3 -c '
import re, sys
lines = sys.stdin.read().splitlines()
rows = []
for path, info in zip(lines[0::2], lines[1::2]):
    node = re.search(r"#(hidraw\d+)#", path).group(1)
    uevent = open("/sys/class/hidraw/%s/device/uevent" % node).read()
    uniq = re.search(r"HID_UNIQ=DEVSIM-(\S+)", uevent)
    if not uniq:
        continue
    f = info.split()
    rows.append("%s %s %s mi%s col%s page%s v%s" % (uniq.group(1), f[1], f[3], f[5], f[7], f[10], f[-1]))
print("\n".join(sorted(rows)))'
}
expected="headset 0c76 0000 mi3 col0 page000c v0100
keyboard 320f 5055 mi0 col0 page0001 v0100
keyboard 320f 5055 mi1 col1 page0001 v0100
keyboard 320f 5055 mi1 col2 page0001 v0100
keyboard 320f 5055 mi1 col3 page000c v0100
keyboard 320f 5055 mi1 col4 pageff1c v0100"
for p in keyboard-receiver mouse mouse-receiver; do
    pid=0000; [ "$p" = mouse ] && pid=221c
    expected+="
$p 320f $pid mi0 col0 page0001 v0100
$p 320f $pid mi1 col1 page0001 v0100
$p 320f $pid mi1 col2 page0001 v0100
$p 320f $pid mi1 col3 page000c v0100
$p 320f $pid mi1 col4 pageff1c v0100"
done
expected+="
mousepad 320f 0000 mi1 col1 page0001 v0100
mousepad 320f 0000 mi1 col2 page0001 v0100
mousepad 320f 0000 mi1 col3 page000c v0100
mousepad 320f 0000 mi1 col4 pageff1c v0100"
expected=$(sort <<<"$expected")

# batch PRODUCT...: the products plugged as gadgets; their listing must be the expected one.
batch() {
    local want got p
    start_gadgets "$@"
    for p in "$@"; do
        until_nodes "$p" "$(grep -c "^$p .* mi[0-9] col[01] " <<<"$expected")" ||
            fail "$p has $(nodes "$p") hidraw nodes"
    done
    want=$(grep -E "^($(tr ' ' '|' <<<"$*")) " <<<"$expected")
    got=$(summary)
    if [ "$got" != "$want" ]; then
        echo "the listing differs from the products (- expected, + listed):"
        diff <(echo "$want") <(echo "$got")
        hid_list
        fail "discovery through hidraw does not show $* as they are"
    fi
    echo "$got"
    step "listed as they are: $*"
}
batch keyboard mouse
stop_all
batch keyboard-receiver mouse-receiver
stop_all
batch mousepad headset

stop_all
echo "$me: ok"
