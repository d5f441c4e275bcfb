#!/usr/bin/env python3
"""The headset's effect chains end to end, on a sound server of the test's own (PulseAudio or PipeWire
with pipewire-pulse and wireplumber), through the audio library as the program calls it: the sound
recorded from the effects microphone and from the headset's output is measured.

    python3 audio_chains_test.py pulseaudio|pipewire BIN_FOLDER [unittest arguments]
"""
import os, re, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soundkit as kit  # noqa: E402

KIND = sys.argv[1] if len(sys.argv) > 1 else "pulseaudio"
BIN = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin")
EFFECTS_SOURCE = "orvant_headset_mic_effects"
SEVEN_ONE = "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right"
# What the library makes on the server: module list lines (and PipeWire's surround sink) by feature.
OUR_MODULES = re.compile(r"\t(module-[a-z-]+)\t[^\n]*(orvant_[a-z_]+?)_?[12]?[ \"\n\t]")


class Chains(unittest.TestCase):
    server = None
    lib = None

    @classmethod
    def setUpClass(cls):
        cls.server = kit.SoundServer(KIND)
        cls.lib = kit.AudioLibrary(BIN)

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()

    def setUp(self):
        self.players = []
        self.lib.restart()
        for name in ("Enable_MAGICVOICE", "Enable_ENC_LFX", "Enable_EQ_GFX", "Enable_RFX_GFX",
                     "VirtualSurroundEffectControl"):
            self.lib.write(name, 0)
        self.assertEqual(self.ours(), [], "every test starts without a chain")

    def tearDown(self):
        for p in self.players:
            kit.stop(p)

    def play(self, samples, device, **options):
        p = kit.play(samples, device, folder=self.server.work, **options)
        self.players.append(p)
        return p

    def write(self, name, number):
        self.assertEqual(self.lib.write(name, number), 0, name)

    def default_sink_becomes(self, prefix):
        """PipeWire publishes a new default a moment after it is set."""
        kit.wait_for(lambda: self.server.pactl("get-default-sink").startswith(prefix), 5,
                     "the default output " + prefix)

    def ours(self):
        """What the library has on the server: its modules' names and sinks, and PipeWire's filters."""
        listed = [line for line in self.server.pactl("list short modules").splitlines() if "orvant_" in line]
        filters = [n for n in self.server.names("sinks") if n.startswith("orvant_headset_surround_")]
        return listed + (filters if KIND == "pipewire" else [])

    def kinds(self):
        """How many of each piece the library has on the server (a module kind with its name, alternate
        names _1 and _2 counted as one)."""
        counted = {}
        for line in self.ours():
            module = line.split("\t")[1] if "\t" in line else "filter-process"
            name = re.search(r"orvant[a-z_.=]*", line).group(0).rstrip("_")
            counted[module + " " + name] = counted.get(module + " " + name, 0) + 1
        return counted

    def test_features_and_reasons_follow_the_machine(self):
        microphone = int(self.lib.read_on(self.lib.microphone, "GetSupportFeature").split(",")[0])
        output = int(self.lib.read_on(self.lib.output, "GetSupportFeature").split(",")[0])
        self.assertTrue(microphone & 0x20000 and microphone & 0x40000, hex(microphone))
        self.assertTrue(output & 0x100 and output & 0x200 and output & 0x400, hex(output))
        self.assertEqual(self.lib.read_on(self.lib.output, "GetUnavailableReason", 0x400), "")

    def test_voice_effects_move_the_pitch_by_their_amount(self):
        self.play(kit.tone(440, 30), "mic_feed")
        cases = [  # selection, the peaks expected, a frequency that must be gone
            (1, [440 * 0.75], 440),
            (2, [440 * 1.5], 440),
            (0, [440 - 70, 440 + 70], 440),
        ]
        self.write("Enable_MAGICVOICE", 1)
        for selection, peaks, gone in cases:
            with self.subTest(selection=selection):
                self.write("MagicVoice_Selection", selection)
                s = kit.spectrum(kit.record_sound(EFFECTS_SOURCE, 0.5, skip=0.4)[0])
                strongest = max(range(1, len(s)), key=lambda k: s[k]) * kit.RATE / 16384
                self.assertTrue(any(abs(strongest - p) < p * 0.03 for p in peaks), (strongest, peaks))
                for p in peaks:
                    self.assertGreater(kit.band_db(s, p - 8, p + 8) - kit.band_db(s, gone - 8, gone + 8), 10, p)
        self.assertEqual(self.lib.read_on(self.lib.microphone, "MagicVoice_Selection"), "0")
        # The headset's own microphone is untouched while the effects run, and the only one left after.
        self.assertAlmostEqual(kit.peak_hz(kit.record("headset_mic", 0.4, skip=0.1)[0]), 440, delta=4)
        self.write("Enable_MAGICVOICE", 0)
        self.assertNotIn(EFFECTS_SOURCE, self.server.names("sources"))
        kit.wait_for(lambda: self.server.pactl("get-default-source").strip() == "headset_mic", 5,
                     "the microphone to be the default input again")

    def test_echo_effect_repeats_the_voice(self):
        self.play(kit.clicks(20), "mic_feed")
        plain = kit.tail_db(kit.record_sound("headset_mic", 3, skip=0.2)[0], 0.2, 0.3)
        self.write("MagicVoice_Selection", 3)
        self.write("Enable_MAGICVOICE", 1)
        echoed = kit.tail_db(kit.record(EFFECTS_SOURCE, 3, skip=0.5)[0], 0.2, 0.3)
        self.assertGreater(echoed - plain, 20, (plain, echoed))

    def test_noise_cancellation_lowers_the_noise_and_keeps_the_voice(self):
        bed = [t + n for t, n in zip(kit.tone(440, 30, 0.25, pulsed=True), kit.noise(30, 0.15))]
        self.play(bed, "mic_feed")
        before = kit.mean_spectrum(kit.record_sound("headset_mic", 1.4, skip=0.2)[0])
        self.write("Enable_ENC_LFX", 1)
        self.assertEqual(self.lib.read_on(self.lib.microphone, "Enable_ENC_LFX"), "1")
        # The suppressor learns the noise over its first second or two.
        after = kit.mean_spectrum(kit.record(EFFECTS_SOURCE, 1.4, skip=3.0)[0])
        noise_drop = kit.band_db(before, 2000, 6000) - kit.band_db(after, 2000, 6000)
        tone_change = kit.band_db(after, 430, 450) - kit.band_db(before, 430, 450)
        self.assertGreaterEqual(noise_drop, 10, "the noise bed fell by %.1f dB" % noise_drop)
        self.assertGreater(tone_change, -3, "the tone changed by %.1f dB" % tone_change)
        self.write("Enable_ENC_LFX", 0)
        self.assertEqual(self.ours(), [])

    def test_reverb_lengthens_a_clicks_decay_and_follows_the_room(self):
        self.play(kit.clicks(30), None)
        plain = kit.tail_db(kit.record_sound("headset_out.monitor", 3, skip=0.2)[0])
        self.write("RFX_ROOMSIZE", 80)
        self.write("Enable_RFX_GFX", 1)
        self.default_sink_becomes("orvant_headset_reverb_")
        large = kit.tail_db(kit.record("headset_out.monitor", 3, skip=0.5)[0])
        self.assertGreater(large - plain, 20, (plain, large))
        self.write("RFX_ROOMSIZE", 0)
        small = kit.tail_db(kit.record("headset_out.monitor", 3, skip=0.5)[0], 0.3, 0.9)
        large_late = large  # the late tail of the large room is what a small room loses
        self.assertLess(small, large_late, (small, large_late))
        self.write("Enable_RFX_GFX", 0)
        self.default_sink_becomes("headset_out")
        restored = kit.tail_db(kit.record("headset_out.monitor", 3, skip=0.3)[0])
        self.assertLess(restored - plain, 3, (plain, restored))

    def test_surround_gives_a_rear_channel_interaural_level_and_time(self):
        rear_left = []
        for v in kit.noise(20, 0.4):
            rear_left += [0, 0, 0, 0, v, 0, 0, 0]
        self.play(rear_left, None, channels=8, channel_map=SEVEN_ONE)
        left, right = kit.record_sound("headset_out.monitor", 1, channels=2, skip=0.3)
        plain_ild, plain_itd = kit.interaural(left, right)
        self.write("VirtualSurroundEffectControl", 1)
        self.default_sink_becomes("orvant_headset_surround_")
        left, right = kit.record("headset_out.monitor", 1, channels=2, skip=0.5)
        ild, itd = kit.interaural(left, right)
        # Plain, the rear-left channel plays on the left only; through the head model both ears hear it,
        # the far (right) one a few dB quieter and about 0.26 ms (12.5 samples at 48 kHz: the head's
        # radius over the speed of sound times (cos 60 deg + 30 deg in radians)) later.
        self.assertGreater(plain_ild, 40)
        self.assertTrue(1 < ild < 20, (plain_ild, ild))
        self.assertTrue(10 <= itd <= 15, (plain_itd, itd))
        self.write("VirtualSurroundEffectControl", 0)
        left, right = kit.record("headset_out.monitor", 1, channels=2, skip=0.3)
        self.assertGreater(kit.interaural(left, right)[0], 40)

    def test_one_chain_after_ten_switches_and_a_restart(self):
        switches = [("Enable_EQ_GFX", None), ("Enable_RFX_GFX", "RFX_ENVIRONMENT"),
                    ("VirtualSurroundEffectControl", None), ("Enable_ENC_LFX", None),
                    ("Enable_MAGICVOICE", "MagicVoice_Selection")]
        self.play(kit.tone(440, 60), "mic_feed")
        for n in range(10):
            for switch, setting in switches:
                self.write(switch, 1 - n % 2 if n < 9 else 1)
                if setting:
                    self.write(setting, (n + 2) % 3)
            self.write("EQ_Slider3", n)
        self.lib.restart()
        for switch, _ in switches:
            self.write(switch, 1)
        kinds = self.kinds()
        self.assertTrue(kinds and all(count == 1 for count in kinds.values()), kinds)
        self.assertEqual(self.lib.read_on(self.lib.output, "EQ_Slider3"), "9")
        self.assertEqual(self.lib.read("MagicVoice_Selection"), "2")
        self.assertEqual(self.lib.read("RFX_ENVIRONMENT"), "2")
        # The chain still plays: the voice reaches the effects microphone.
        self.assertAlmostEqual(kit.peak_hz(kit.record_sound(EFFECTS_SOURCE, 0.4, skip=0.5)[0]), 660, delta=20)
        for switch, _ in switches:
            self.write(switch, 0)
        self.assertEqual(self.ours(), [])
        self.default_sink_becomes("headset_out")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
