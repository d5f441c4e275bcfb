#!/usr/bin/env bash
# One scenario's verdict from the machine's run (tests/kernel/boot-vm.sh with guest.sh):
#   report.sh RESULTS_FOLDER NAME
# prints what the scenario printed; exits 0 when it passed, 77 when the tier was skipped (the reason
# printed), 1 otherwise.
results=${1:?usage: report.sh RESULTS_FOLDER NAME}
name=${2:?usage: report.sh RESULTS_FOLDER NAME}
if [ -e "$results/skipped" ]; then
  echo "skipped: $(cat "$results/skipped")"
  exit 77
fi
if [ ! -e "$results/$name.status" ]; then
  echo "$name did not run inside the machine; the machine's log:"
  tail -n 30 "$results/guest.log" "$results/console.log" 2>/dev/null
  exit 1
fi
cat "$results/$name.log"
status=$(cat "$results/$name.status")
[ "$status" = 0 ] && exit 0
echo "$name failed inside the machine (exit $status)"
exit 1
