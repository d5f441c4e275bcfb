#!/usr/bin/env bash
# Real unplugs: the keyboard's gadget is unbound while the program applies a profile and while it
# streams music frames, then bound again; the keyboard moves to its receiver and back. The program
# follows each change, never hangs (its window answers), and the next apply succeeds.
set -u
bin=${1:?usage: hotplug.sh BIN_FOLDER}
source "$(dirname "$0")/../kernel_common.bash"
export ORVANT_AUTOMATION=1
added="添加一个键盘设备"
keyboard_profiles
make_levels
start_gadgets keyboard keyboard-receiver
start_app
wait_count "keyboard profile applied" 1 600 || fail "the keyboard never got its profile"
step "the keyboard got its profile"

# Unplugged while a profile is being applied (the effect of P2 is on its way), then plugged again: the
# attach applies the current profile.
applied=$(count "keyboard profile applied")
found=$(count "$added")
post select device_profile_combo 1
writing() { [ "$(sim_number keyboard 0x06)" -gt 0 ]; }
until_clock 30 writing || fail "the apply of P2 did not start"
sim unplug keyboard
until_nodes keyboard 0 || fail "the unplugged keyboard kept its hidraw nodes"
ask_worktool 5000 || fail "the window does not answer after an unplug during an apply"
sim plug keyboard
wait_count "$added" $((found + 1)) 600 || fail "the re-plugged keyboard was not found"
wait_count "keyboard profile applied" $((applied + 1)) 600 || fail "no apply succeeded after the re-plug"
step "unplug during an apply: followed"

# Unplugged while music frames stream.
drive select device_profile_combo 2
wait_count "keyboard frames streaming" 1 600 || fail "the music profile does not stream frames"
until_clock 60 frames_past 0 || fail "no music frame reached the keyboard"
found=$(count "$added")
sim unplug keyboard
feed 3
ask_worktool 5000 || fail "the window does not answer after an unplug during the music stream"
sim plug keyboard
wait_count "$added" $((found + 1)) 600 || fail "the re-plugged keyboard was not found"
until_effect fe || fail "the music profile's record was not written again after the re-plug"
until_clock 60 frames_past "$(sim_number keyboard 0x12)" || fail "the music frames did not come back after the re-plug"
step "unplug during the music stream: followed"

# Cable to receiver and back: the program follows the keyboard; then an apply succeeds.
wireless=$(count "keyboard link: wireless, 24-byte chunks")
wired=$(count "keyboard link: wired, 56-byte chunks")
sim link keyboard receiver
wait_count "keyboard link: wireless, 24-byte chunks" $((wireless + 1)) 600 || fail "the program did not follow the keyboard to its receiver"
sim link keyboard cable
wait_count "keyboard link: wired, 56-byte chunks" $((wired + 1)) 600 || fail "the program did not follow the keyboard back to its cable"
step "to the receiver and back: followed"
drive select device_profile_combo 1
until_effect 09 || fail "the apply after the switches did not write P2's effect: $(settings_effect)"
ask_worktool 5000 || fail "the window does not answer at the end"
stop_all
echo "$me: ok"
