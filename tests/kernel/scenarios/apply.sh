#!/usr/bin/env bash
# A profile applied through the kernel: the program (hidraw only) applies its profiles to the keyboard
# and the mouse, both USB gadgets; the gadget firmware's memory afterwards holds what the same program
# writes over the simulator's own sockets (the reference), and the keyboard's record and key table hold
# the profile's values.
#   apply.sh BIN_FOLDER                      inside the machine; the reference is read from the
#                                            results folder, or made first when it is not there
#   apply.sh BIN_FOLDER --reference FILE     the reference alone, on any machine (run-tier.sh makes it
#                                            on the host, at native speed, before the boot)
set -u
bin=${1:?usage: apply.sh BIN_FOLDER [--reference FILE]}
reference=""
[ "${2:-}" = --reference ] && reference=${3:?usage: apply.sh BIN_FOLDER --reference FILE}
source "$(dirname "$0")/../kernel_common.bash"
regions="settings keyTable colours macro"
# snapshot NAME: the keyboard's and the mouse's regions, into $work/NAME.
snapshot() {
    for r in $regions; do
        echo "keyboard $r $(sim_answer memory keyboard "$r")"
        echo "mouse $r $(sim_answer memory mouse "$r")"
    done >"$work/$1"
}
keyboard_profiles

# The reference: the same profiles through the virtual HID sockets.
make_reference() {
    start_sim keyboard mouse
    "$app" 2>"$work/app.err" &
    listener=$!
    wait_count "keyboard profile applied" 1 600 || fail "the reference run did not apply the keyboard's profile"
    wait_count "mouse profile applied" 1 600 || fail "the reference run did not apply the mouse's profile"
    snapshot reference
    stop_all
    rm -f "$work/app.err" "$work/sim.out"
}
if [ -n "$reference" ]; then
    make_reference
    cp "$work/reference" "$reference"
    exit 0
fi
if [ -s "${ORVANT_KERNEL_RESULTS:-}/apply.reference" ]; then
    cp "$ORVANT_KERNEL_RESULTS/apply.reference" "$work/reference"
else
    make_reference
fi
step "reference ready"

# Through the kernel.
start_gadgets keyboard mouse
start_app
wait_count "keyboard profile applied" 1 600 || fail "the keyboard (a USB gadget) never got its profile"
wait_count "mouse profile applied" 1 600 || fail "the mouse (a USB gadget) never got its profile"
snapshot gadget
settings=$(sim_answer memory keyboard settings)
[ "${settings:0:6}${settings:50:2}" = 00140301 ] ||
    fail "the keyboard's lighting record is not the profile's: ${settings:0:60}"
[ "$(sim_answer memory keyboard keyTable | fold -w6 | grep -c '^200005$')" -ge 2 ] ||
    fail "the keyboard's key table does not have A playing B"
if ! cmp -s "$work/reference" "$work/gadget"; then
    diff "$work/reference" "$work/gadget" | cut -c1-200
    fail "the gadgets' memory differs from what the program writes over the sockets"
fi
ask_worktool 5000 || fail "the window does not answer"
stop_all
echo "$me: ok: keyboard and mouse memory after the apply through hidraw equals the reference"
