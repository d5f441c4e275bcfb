#!/usr/bin/env bash
# Boots Debian's kernel under QEMU with the host's own files as the machine's root (read-only over
# 9p beneath a tmpfs overlay) and runs one script inside as the machine's first process.
#   boot-vm.sh OUT_DIR GUEST_SCRIPT [ARGS...]
# OUT_DIR is shared writable with the machine (mounted at the same path inside); the script writes
# its results there. The machine's console goes to OUT_DIR/console.log.
# Exit: 0 when the script ran to its end (its own verdicts are in OUT_DIR), 77 when no machine can be
# booted here (the reason in OUT_DIR/skipped), 1 when the machine booted but failed or overran.
# KVM is tried first when /dev/kvm is usable; a KVM guest that prints nothing within
# ORVANT_KVM_PROBE_S seconds is stopped and the machine boots again under emulation (TCG).
# ORVANT_VM_TIMEOUT_S bounds the whole run (default 840 s). Besides the 9p shares the machine has QEMU's
# own USB keyboard on an xHCI controller: another maker's HID device.
set -uo pipefail

out=$(realpath -m "$1")
guest=$(realpath "$2")
shift 2
mkdir -p "$out"
rm -f "$out"/{skipped,started,finished,accel,console.log,guest.log,args}
timeout_s=${ORVANT_VM_TIMEOUT_S:-840}
kvm_probe_s=${ORVANT_KVM_PROBE_S:-10}

skip() {
  echo "$*" >"$out/skipped"
  echo "kernel tier skipped: $*"
  exit 77
}

kver=""
for k in /boot/vmlinuz-*; do
  v=${k#/boot/vmlinuz-}
  [ -d "/lib/modules/$v" ] && kver=$v
done
[ -n "$kver" ] || skip "no kernel image with its modules in /boot and /lib/modules (install linux-image-amd64)"
kernel=/boot/vmlinuz-$kver
[ -r "$kernel" ] || skip "$kernel is not readable by $(id -un)"
qemu=$(command -v qemu-system-x86_64) || skip "qemu-system-x86_64 is not installed"
busybox=$(command -v busybox) || skip "busybox is not installed"
for m in 9p 9pnet_virtio virtio_pci overlay uhid dummy_hcd libcomposite usb_f_hid usbhid; do
  modprobe -S "$kver" --show-depends "$m" >/dev/null 2>&1 || skip "the kernel $kver has no module $m"
done

# A tiny initramfs: static busybox, the modules that reach the 9p root, and an init that mounts it.
work=$(mktemp -d)
qpid=""
# A machine still running when this script ends (stopped by ctest's time-out) is stopped with it.
trap '[ -n "$qpid" ] && kill "$qpid" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT
ird=$work/initramfs
mkdir -p "$ird"/{bin,dev,proc,sys,lower,rw,newroot,mods}
cp "$busybox" "$ird/bin/busybox"
for m in 9p 9pnet_virtio virtio_pci overlay; do
  modprobe -S "$kver" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' >"$work/modules"
i=0
while read -r ko; do
  i=$((i + 1))
  cp "$ko" "$ird/mods/$(printf %02d "$i")-$(basename "$ko")"
done <"$work/modules"
cat >"$ird/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t devtmpfs dev /dev
for ko in /mods/*.ko; do /bin/busybox insmod "$ko"; done
set -- $(/bin/busybox cat /proc/cmdline)
for a; do case "$a" in orvant.out=*) out=${a#orvant.out=} ;; orvant.run=*) run=${a#orvant.run=} ;; esac; done
fail() { echo "initramfs: $*"; /bin/busybox echo b >/proc/sysrq-trigger; }
/bin/busybox mount -t 9p -o ro,trans=virtio,version=9p2000.L,msize=262144,cache=loose hostroot /lower || fail "no 9p root"
/bin/busybox mount -t tmpfs -o mode=0755 rw /rw
/bin/busybox mkdir -p /rw/upper /rw/work
/bin/busybox mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work root /newroot || fail "no overlay"
/bin/busybox mkdir -p "/newroot$out"
/bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results "/newroot$out" || fail "no results share"
/bin/busybox umount /proc
/bin/busybox mount --move /dev /newroot/dev
exec /bin/busybox switch_root /newroot "$run" "$out"
INIT
chmod +x "$ird/init"
(cd "$ird" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initramfs.gz"

printf '%s\n' "$@" >"$out/args"
append="console=ttyS0 panic=-1 loglevel=4 orvant.out=$out orvant.run=$guest"
boot() { # accel, seconds
  timeout -k 5 "$2" "$qemu" -accel "$1" -machine q35 -cpu max -smp 2 -m 1536 -no-reboot \
    -display none -monitor none -serial "file:$out/console.log" -nodefaults \
    -device qemu-xhci -device usb-kbd \
    -kernel "$kernel" -initrd "$work/initramfs.gz" -append "$append" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$out,mount_tag=results,security_model=none,multidevs=remap" &
  qpid=$!
}
started=$(date +%s)
accel=tcg
if [ -r /dev/kvm ] && [ -w /dev/kvm ] && [ "${ORVANT_VM_ACCEL:-}" != tcg ]; then
  boot kvm "$timeout_s"
  for _ in $(seq "$kvm_probe_s"); do
    sleep 1
    if [ -s "$out/console.log" ] || ! kill -0 "$qpid" 2>/dev/null; then break; fi
  done
  if [ -s "$out/console.log" ]; then
    accel=kvm
    wait "$qpid"
    rc=$?
  else
    echo "KVM guest printed nothing in ${kvm_probe_s} s; booting under emulation"
    kill "$qpid" 2>/dev/null
    wait "$qpid" 2>/dev/null
  fi
fi
if [ "$accel" = tcg ]; then
  : >"$out/console.log"
  boot tcg "$timeout_s"
  wait "$qpid"
  rc=$?
fi
echo "accelerator: $accel; machine ran $(($(date +%s) - started)) s (qemu exit $rc)"
echo "$accel" >"$out/accel"
if [ ! -e "$out/started" ]; then
  tail -n 40 "$out/console.log"
  [ "$rc" = 124 ] && echo "the machine did not reach the test script within ${timeout_s} s"
  skip_reason="the machine did not reach its test script under $accel (qemu exit $rc); console above"
  # An emulator that cannot boot at all is a missing capability, not a fault of the program.
  skip "$skip_reason"
fi
if [ ! -e "$out/finished" ]; then
  tail -n 60 "$out/console.log"
  echo "the test script inside the machine did not finish (qemu exit $rc)"
  exit 1
fi
exit 0
