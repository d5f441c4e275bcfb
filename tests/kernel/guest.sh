#!/bin/bash
# The kernel tier's first process inside the machine (started by boot-vm.sh with the results folder):
# mounts what a system has, loads the USB gadget and HID modules, starts systemd-udevd with the shipped
# rules, makes a non-root user, then runs every scenario under scenarios/ with a bound, each writing
# NAME.log and NAME.status (its exit code) into the results folder. It ends the machine when done.
out=$1
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
bin=$(sed -n 1p "$out/args")
only=$(sed -n 2p "$out/args")
scenario_limit_s=${ORVANT_SCENARIO_LIMIT_S:-240}

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t tmpfs -o mode=0755 run /run
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs shm /dev/shm
ln -sfn /proc/self/fd /dev/fd
date -u +%s >"$out/started"
exec >"$out/guest.log" 2>&1
end() {
  date -u +%s >"$out/finished"
  sync
  echo b >/proc/sysrq-trigger
}
trap end EXIT
echo "kernel $(uname -r), $(nproc) processors"

# The USB gadget side: full-speed virtual controllers (one gadget each), the composite framework
# and the functions; the host side: usbhid. uhid for the simulator's other kernel back end.
modprobe dummy_hcd is_high_speed=0 num=8 || echo "dummy_hcd did not load"
for m in libcomposite usb_f_hid usb_f_ss_lb usbhid uhid xhci_pci; do modprobe "$m" || echo "$m did not load"; done
mount -t configfs none /sys/kernel/config
echo "USB device controllers: $(ls /sys/class/udc | tr '\n' ' ')"

# udev with the rules as shipped, and an active seat for the user the tests make: the uaccess tag
# turns into an ACL for the seat's active user, as logind records it under /run/systemd.
install -m 0644 "$here/../../packaging/70-orvant-x80-pro.rules" /etc/udev/rules.d/
useradd -m -u 4242 -s /bin/bash tester
mkdir -p /run/systemd/seats /run/systemd/sessions /run/systemd/users
printf 'IS_SEAT0=1\nCAN_MULTI_SESSION=1\nACTIVE=c1\nACTIVE_UID=4242\nSESSIONS=c1\nUIDS=4242\nACTIVE_SESSIONS=c1\n' \
  >/run/systemd/seats/seat0
printf 'UID=4242\nUSER=tester\nACTIVE=1\nSTATE=active\nSEAT=seat0\nTYPE=tty\nCLASS=user\n' >/run/systemd/sessions/c1
udevd=$(command -v systemd-udevd || echo /lib/systemd/systemd-udevd)
"$udevd" --daemon || echo "systemd-udevd did not start"
udevadm trigger --action=add
udevadm settle --timeout=30

export ORVANT_KERNEL_RESULTS=$out
for s in "$here"/scenarios/*.sh; do
  name=$(basename "$s" .sh)
  [ -n "$only" ] && ! grep -qw "$name" <<<"$only" && continue
  SECONDS=0
  timeout -k 5 "$scenario_limit_s" bash "$s" "$bin" >"$out/$name.log" 2>&1 </dev/null
  rc=$?
  [ "$rc" = 124 ] && echo "the scenario overran its ${scenario_limit_s} s" >>"$out/$name.log"
  echo "$rc" >"$out/$name.status"
  echo "$name: exit $rc in $SECONDS s"
done
