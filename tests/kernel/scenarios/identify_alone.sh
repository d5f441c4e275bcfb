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
for kind in $(ls "$bin/DefaultData" | sed -n "s/\.Json$//p" | grep -vx -e MousePad -e HD); do
    [ "$(count "device page created: $kind")" = 0 ] || fail "the pad or the headset was taken for a $kind"
done
grep "device page created" "$work/app.err"
stop_all
echo "$me: ok"
