#!/usr/bin/env bash
# The keyboard's music frame rate over the USB gadget: level frames sent as the capture program sends
# them for a few seconds; the frames the keyboard's firmware received per second are printed. The
# processor is emulated, so the figure is a measurement, not a target.
set -u
bin=${1:?usage: music_rate.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"
export ORVANT_AUTOMATION=1
seconds=${ORVANT_MUSIC_SECONDS:-8}
keyboard_profiles
make_levels
start_gadgets keyboard
start_app
wait_count "keyboard profile applied" 1 600 || fail "the keyboard never got its profile"
drive select device_profile_combo 2
wait_count "keyboard frames streaming" 1 600 || fail "the music profile does not stream frames"
start=$(sim_number keyboard 0x12)
t0=$(date +%s.%N)
feed "$seconds"
chunks=$(( $(sim_number keyboard 0x12) - start ))
t1=$(date +%s.%N)
# Six 56-byte chunks carry one frame of the keyboard's 112 keys.
rate=$(python3 -c "print('%.1f' % ($chunks / 6 / ($t1 - $t0)))")
[ "$chunks" -gt 0 ] || fail "no music frame reached the keyboard over the gadget"
echo "music frames per second over the USB gadget (emulated processor): $rate ($chunks chunks in $(python3 -c "print('%.1f' % ($t1 - $t0))") s)"
echo "$rate" >"${ORVANT_KERNEL_RESULTS:-$work}/music_rate.figure"
stop_all
echo "$me: ok"
