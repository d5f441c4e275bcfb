#!/usr/bin/env bash
# The kernel tier's one machine run, as ctest's fixture: makes what can be made at native speed on the
# host (the apply scenario's reference memory), then boots the machine that runs every scenario.
#   run-tier.sh RESULTS_FOLDER BIN_FOLDER [SCENARIO...]   (no scenario named: all of them)
# Exit codes as boot-vm.sh's: 0 ran, 77 skipped (no machine boots here), 1 failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
results=${1:?usage: run-tier.sh RESULTS_FOLDER BIN_FOLDER [SCENARIO...]}
bin=$(realpath "${2:?usage: run-tier.sh RESULTS_FOLDER BIN_FOLDER [SCENARIO...]}")
shift 2
mkdir -p "$results"
rm -rf "${results:?}"/*
SECONDS=0
if ! timeout -k 5 120 bash "$here/scenarios/apply.sh" "$bin" --reference "$results/apply.reference" \
    >"$results/apply.reference.log" 2>&1; then
  echo "the apply reference could not be made on the host (the machine makes it):"
  tail -n 20 "$results/apply.reference.log"
  rm -f "$results/apply.reference"
fi
echo "host reference: $SECONDS s"
bash "$here/boot-vm.sh" "$results" "$here/guest.sh" "$bin" "$*"
rc=$?
[ -s "$results/guest.log" ] && cat "$results/guest.log"
echo "kernel tier: $SECONDS s in all"
exit "$rc"
