#!/usr/bin/env bash
# The program takes the headset and the mouse pad, each plugged alone as a USB gadget, for what they
# are (the pad shares its ids with the receivers; only its answers tell it apart).
set -u
bin=${1:?usage: identify_alone.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"
start_gadgets headset mousepad
sim unplug mousepad
until_nodes headset 1 || fail "the headset has no hidraw node"
until_nodes mousepad 0 || fail "the unplugged mouse pad kept its hidraw node"
start_app
wait_count "device page created: HD" 1 600 || fail "the headset plugged alone was not found"
step "the program found the headset"
sim unplug headset
sim plug mousepad
wait_count "device page created: MousePad" 1 600 || fail "the mouse pad plugged alone was not found"
step "the program found the mouse pad"
# The mouse's and the keyboard's pages are built in at start; an arrival taken for either family (a
# receiver, say) is told by the family's arrival line.
for line in "添加一个键盘设备" "添加一个鼠标设备"; do
    [ "$(count "$line")" = 0 ] || fail "the pad or the headset was taken for a keyboard or a mouse ($line)"
done
grep "device page created" "$work/app.err"
stop_all
echo "$me: ok"
