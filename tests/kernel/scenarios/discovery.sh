#!/usr/bin/env bash
set -u
bin=${1:?usage: discovery.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"
start_gadgets keyboard mouse mousepad headset
until_listed 'vid_0c76' || fail "the headset never showed"
sleep 2
hid_list
for h in /sys/class/hidraw/*; do echo "$h"; cat $h/device/uevent; readlink -f $h/device; cat $h/device/../bInterfaceNumber $h/device/../../bcdDevice; done
lsusb 2>/dev/null; dmesg | tail -40
