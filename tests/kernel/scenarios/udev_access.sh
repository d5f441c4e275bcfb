#!/usr/bin/env bash
# The shipped udev rules under systemd-udevd: the machine's active seat belongs to the user "tester"
# (not root), whom the rules' uaccess tag gives the hidraw nodes of the interfaces the program talks to
# (the keyboard's and the mouse pad's interface 1, the headset's interface 3) for reading and writing,
# and the program run as that user opens them; the user cannot open the keyboard's boot interface
# (every key typed) nor the node of another maker's HID device (QEMU's USB keyboard), which root can.
set -u
bin=${1:?usage: udev_access.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"
as_tester() { setpriv --reuid=tester --regid=tester --init-groups -- "$@"; }
# can_open NODE: the tester opens the node for reading and writing.
can_open() { as_tester python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_RDWR))' "$1" 2>/dev/null; }
# commands NODE: the node is the interface the program talks to (vendor 320F interface 1, 0C76 interface 3).
commands() {
    local id iface
    id=$(grep -o 'HID_ID=[0-9A-F:]*' "/sys/class/hidraw/$1/device/uevent")
    iface=$(cat "/sys/class/hidraw/$1/device/../bInterfaceNumber")
    case "$id/$iface" in *:0000320F:*/01 | *:00000C76:*/03) return 0 ;; esac
    return 1
}
# hid_nodes PATTERN: the hidraw nodes whose HID_ID matches.
hid_nodes() { grep -l "HID_ID=$1" /sys/class/hidraw/*/device/uevent 2>/dev/null | cut -d/ -f5; }

chmod 755 "$work" "$XDG_RUNTIME_DIR"
start_gadgets keyboard mousepad headset
until_nodes keyboard 2 && until_nodes mousepad 1 && until_nodes headset 1 || fail "a product has no hidraw node"
udevadm settle --timeout=30
ours=$(hid_nodes '0003:0000\(320F\|0C76\)')
foreign=$(hid_nodes '0003:00000627')
[ "$(wc -w <<<"$ours")" = 4 ] || fail "expected four hidraw nodes of the products, found: $ours"
[ -n "$foreign" ] || fail "the machine's other HID device (QEMU's USB keyboard) has no hidraw node"
opened=0
for n in $ours; do
    ls -l "/dev/$n"; getfacl -p "/dev/$n" 2>/dev/null | grep user
    if commands "$n"; then
        can_open "/dev/$n" || fail "the tester cannot open /dev/$n ($(udevadm info -q property -n "/dev/$n" | grep -E 'TAGS|ID_' | tr '\n' ' '))"
        opened=$((opened + 1))
    else
        can_open "/dev/$n" && fail "the tester can open /dev/$n, an interface the program does not use"
    fi
done
[ "$opened" = 3 ] || fail "expected three command interfaces (keyboard, mouse pad, headset), found $opened"
for n in $foreign; do
    ls -l "/dev/$n"
    python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_RDWR))' "/dev/$n" || fail "root cannot open /dev/$n"
    can_open "/dev/$n" && fail "the tester can open another maker's device /dev/$n"
done
listed=$(as_tester env -u ORVANT_VIRTUAL_HID "$hidtool" list 2>&1)
echo "$listed"
grep -q "cannot open" <<<"$(grep -A1 -E 'vid_320f.*mi_01|vid_0c76.*mi_03' <<<"$listed")" && fail "the program as the tester cannot open a product's command interface"
[ "$(grep -cE 'vid_(320f|0c76)' <<<"$listed")" = 10 ] || fail "the program as the tester does not list the ten collections"
stop_all
echo "$me: ok: the tester opens the products' $opened command interfaces, not the keyboard's boot interface nor $foreign"
