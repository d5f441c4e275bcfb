# Shared by the scripts that need a sound server (sourced after msg_common.bash): a PulseAudio daemon of
# the script's own in its private runtime folder, set up by sound-server.pa (null outputs "orvant_null",
# the default, and "orvant_other"); clients never start a server of their own. Tones are made by sox
# and played by paplay.
export HOME="$work/home" # the daemon keeps its cookie and state there, not in the real home
export PULSE_CLIENTCONFIG="$work/pulse-client.conf"
mkdir -p "$HOME"
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
sound_pid=""
sound_config="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sound-server.pa"

# start_sound_server: the daemon, until it answers (at most about 10 s); false when it does not.
start_sound_server() {
    local tool
    for tool in pulseaudio pactl paplay sox; do
        command -v "$tool" >/dev/null || { echo "no $tool: scripts/setup.sh installs it" >&2; return 1; }
    done
    pulseaudio -n -F "$sound_config" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --log-target=file:"$work/pulse.log" 2>>"$work/pulse.log" &
    sound_pid=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
stop_sound_server() {
    [ -n "$sound_pid" ] && { kill "$sound_pid" 2>/dev/null; wait "$sound_pid" 2>/dev/null; }
    sound_pid=""
}
# make_tone FILE HZ SECONDS: a stereo tone at half scale.
make_tone() { sox -q -n -r 48000 -c 2 -b 16 "$1" synth "$3" sine "$2" vol 0.5; }
