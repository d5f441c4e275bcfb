#!/usr/bin/env bash
# Music-reactive lighting end to end, with a sound server of the script's own: the program starts the
# audio capture program, which records the monitor of the default output. A 1 kHz tone played into it
# raises the bands around 1 kHz in the frames the program receives, and silence lets them fall to zero;
# when the default output changes the recording follows it; a killed capture program is back within
# 2 s with commands 0, 3, 1 and frames again; closing the program ends the capture program too.
set -u
bin=${1:?usage: audio_capture.sh BIN_FOLDER}
source "$(dirname "$0")/msg_common.bash"
source "$(dirname "$0")/program_common.bash"
source "$(dirname "$0")/sound_common.bash"
capture=""
trap '[ -n "$capture" ] && kill "$capture" 2>/dev/null; stop_sim; cleanup; stop_sound_server' EXIT
tag="orvant-audio-capture"

# The frame lines the program writes: "audio bands: B0 .. B24 | frame: F0 .. F24".
bands_since() { tail -n +"$1" "$work/app.err" | grep "^audio bands: "; }
lines() { grep -c . "$work/app.err"; }
# heard_since LINE BAND: some frame line after LINE has its largest frame value, above 2000, in BAND
# and the band's level risen above 100 (the tone's start).
heard_since() {
    bands_since "$1" | awk -v band="$2" '{
        best = 0; for (j = 0; j < 25; j++) if ($(30 + j) > $(30 + best)) best = j
        if (best == band && $(30 + band) > 2000) tone = 1
        if ($(3 + band) > 100) rise = 1
    } END { exit !(tone && rise) }'
}
# silent_since LINE: the last frame line after LINE is all zeros, bands and frame.
silent_since() {
    bands_since "$1" | tail -1 | awk '{ for (i = 3; i <= NF; i++) if ($i != "|" && $i != "frame:" && $i != 0) exit 1 }'
}
# wait_until TENTHS COMMAND...: until the command succeeds.
wait_until() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}
capture_pid() { sed -n "s/^$tag: started (pid \([0-9]*\))$/\1/p" "$work/app.err" | tail -1; }
# play HZ SINK: a second of the tone on the output; returns when it has been played.
play() {
    make_tone "$work/tone$1.wav" "$1" 1 || fail "sox made no tone"
    paplay --device="$2" "$work/tone$1.wav" || fail "paplay could not play into $2"
}

start_sound_server || fail "the sound server did not start"
start_app
wait_count "$tag: command 1 0" 1 || fail "the capture program was not started and connected"
capture=$(capture_pid)
[ -n "$capture" ] || fail "the capture program did not say its pid"
wait_count "$tag: recording orvant_null.monitor" 1 || fail "the default output's monitor is not recorded"

# A tone raises the 1 kHz band; silence brings everything back to zero.
from=$(lines)
play 1000 orvant_null
wait_until 30 heard_since "$from" 13 || fail "the 1 kHz tone did not show in band 13"
wait_until 50 silent_since "$from" || fail "the bands did not fall to zero after the tone"

# The default output changes: the recording follows, and a 4 kHz tone there shows in band 19.
pactl set-default-sink orvant_other || fail "pactl could not change the default output"
wait_count "$tag: recording orvant_other.monitor" 1 || fail "the recording did not follow the default output"
from=$(lines)
play 4000 orvant_other
wait_until 30 heard_since "$from" 19 || fail "the 4 kHz tone on the new default did not show in band 19"
pactl set-default-sink orvant_null
wait_count "$tag: recording orvant_null.monitor" 2 || fail "the recording did not come back to the first output"

# Killed, the capture program is back within 2 s and receives commands 0, 3 and 1 again.
from=$(lines)
kill -KILL "$capture"
start=$(date +%s%N)
back() {
    local pid
    pid=$(capture_pid)
    [ -n "$pid" ] && [ "$pid" != "$capture" ] &&
        tail -n +"$from" "$work/app.err" | grep "^$tag: command [0-9]" | head -3 | cut -d' ' -f3 | tr '\n' ' ' |
        grep -qx "0 3 1 "
}
# The program promises 2 s (scripts/measure-audio.py measures it); here the bound only catches a capture
# program that never returns, on a loaded machine or under a sanitizer too.
limit_ms=10000
for _ in $(seq $((limit_ms / 20))); do
    back && break
    sleep 0.02
done
back || fail "the capture program was not started again with commands 0, 3, 1"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "capture program back with commands 0, 3, 1 in ${elapsed_ms} ms"
[ "$elapsed_ms" -le "$limit_ms" ] || fail "the capture program took ${elapsed_ms} ms to come back"
capture=$(capture_pid)
wait_count "$tag: recording orvant_null.monitor" 3 || fail "the new capture program does not record"
from=$(lines)
play 1000 orvant_null
wait_until 30 heard_since "$from" 13 || fail "no frames from the new capture program"

# Closing the program tells the capture program to stop.
stop_app
wait_until 50 eval '! kill -0 "$capture" 2>/dev/null' || fail "the capture program did not end with the program"
capture=""
echo "audio_capture: ok"
