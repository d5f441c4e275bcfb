#!/usr/bin/env python3
"""Prints how long the headset's audio library takes to apply an equaliser preset (the equaliser
switched on and ten band gains written, as the program does) and one band, and how long each of the
headset's other features takes to switch on, off, and to change one setting, on PulseAudio and on
PipeWire (with wireplumber and pipewire-pulse), each a sound server of the script's own whose headset
output and microphone carry the headset's vendor id. The target for one setting is under 150 ms.

    python3 scripts/measure-equaliser.py [BIN_FOLDER] [ROUNDS] [SERVERS]

SERVERS: "pulseaudio,pipewire" (the default) or one of them. Needs what scripts/setup.sh installs."""
import os, statistics, sys, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "osconflib"))
import soundkit as kit  # noqa: E402

bin_folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bin")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
servers = (sys.argv[3] if len(sys.argv) > 3 else "pulseaudio,pipewire").split(",")

PRESETS = [[7, 11, 2, -3, -1, 4, 9, 12, 9, 5], [10, 4, 0, -3, -4, -3, -2, -1, 0, 0]]
# Each feature: its switch, and a setting changed while it is on (with two values to alternate).
FEATURES = [
    ("voice changer", "Enable_MAGICVOICE", ("MagicVoice_Selection", 1, 2)),
    ("noise cancellation", "Enable_ENC_LFX", None),
    ("reverb", "Enable_RFX_GFX", ("RFX_ROOMSIZE", 20, 70)),
    ("virtual surround", "VirtualSurroundEffectControl", None),
    ("equaliser", "Enable_EQ_GFX", ("EQ_Slider1", 3, -3)),
]


def timed(lib, name, value, into):
    start = time.perf_counter()
    result = lib.write(name, value)
    into.append((time.perf_counter() - start) * 1000)
    assert result == 0, "%s = %d failed (%d)" % (name, value, result)


def line(what, values):
    print("  %-34s median %6.1f ms, max %6.1f ms" % (what, statistics.median(values), max(values)))


def measure(kind):
    server = kit.SoundServer(kind)
    try:
        lib = kit.AudioLibrary(bin_folder)
        # Something plays and something records, as on a desktop in use: the streams move with the chain.
        players = [kit.play(kit.tone(440, 600), "mic_feed"), kit.play(kit.tone(220, 600), None)]
        print(kind)
        preset_ms, band_ms = [], []
        for n in range(rounds):
            start = time.perf_counter()
            assert lib.write("Enable_EQ_GFX", 1) == 0
            for band, gain in enumerate(PRESETS[n % 2]):
                assert lib.write("EQ_Slider%d" % (band + 1), gain) == 0
            preset_ms.append((time.perf_counter() - start) * 1000)
            timed(lib, "EQ_Slider1", 1 + n % 5, band_ms)
        line("equaliser preset applied", preset_ms)
        line("one band changed", band_ms)
        lib.write("Enable_EQ_GFX", 0)
        for label, switch, setting in FEATURES:
            on_ms, off_ms, set_ms = [], [], []
            for n in range(rounds):
                timed(lib, switch, 1, on_ms)
                if setting:
                    name, a, b = setting
                    timed(lib, name, a if n % 2 else b, set_ms)
                timed(lib, switch, 0, off_ms)
            line(label + " on", on_ms)
            line(label + " off", off_ms)
            if set_ms:
                line(label + ": " + setting[0] + " changed", set_ms)
        for p in players:
            kit.stop(p)
    finally:
        server.stop()


for kind in servers:
    measure(kind)
