#!/usr/bin/env python3
"""Prints how long the headset's audio library takes to apply an equaliser preset (the equaliser
switched on and ten band gains written, as the program does), against a sound server of its own whose
headset output carries the headset's vendor id, and how long one band change takes.

    python3 scripts/measure-equaliser.py [BIN_FOLDER] [PRESETS]

Needs pulseaudio and the LADSPA equaliser of caps (scripts/setup.sh installs them)."""
import ctypes, os, shutil, statistics, subprocess, sys, tempfile, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
bin_folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bin")
presets = int(sys.argv[2]) if len(sys.argv) > 2 else 20
library_path = os.path.join(bin_folder, "SDK", "x64", "vista", "osConfLib.so")

work = tempfile.mkdtemp()
os.environ.update(XDG_RUNTIME_DIR=os.path.join(work, "run"), HOME=os.path.join(work, "home"),
                  PULSE_CLIENTCONFIG=os.path.join(work, "client.conf"))
os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(os.environ["HOME"])
open(os.environ["PULSE_CLIENTCONFIG"], "w").write("autospawn = no\n")
server = subprocess.Popen(["pulseaudio", "-n", "-F", os.path.join(root, "tests", "e2e", "headset-sound-server.pa"),
                           "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                           "--log-target=file:" + os.path.join(work, "pulse.log")])
try:
    for _ in range(100):
        if subprocess.run(["pactl", "info"], capture_output=True).returncode == 0:
            break
        time.sleep(0.1)

    class Record(ctypes.Structure):
        _fields_ = [("id", ctypes.c_uint32), ("type", ctypes.c_uint32), ("card", ctypes.c_uint32),
                    ("flag", ctypes.c_uint32)]

    lib = ctypes.CDLL(library_path)
    lib.PropertyControl.argtypes = [Record, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p),
                                    ctypes.POINTER(ctypes.c_void_p), ctypes.c_int]
    assert lib.ConfLibInit() == 0 and lib.CreateDeviceList() == 0
    output = Record()
    lib.GetDeviceById(0, 0, ctypes.byref(output))
    value = ctypes.create_string_buffer(1024)
    pointer = ctypes.c_void_p(ctypes.addressof(value))

    def write(name, number):
        ctypes.memmove(value, ctypes.byref(ctypes.c_int32(number)), 4)
        assert lib.PropertyControl(output, name.encode(), ctypes.byref(pointer), None, 1) == 0, name

    table = [[7, 11, 2, -3, -1, 4, 9, 12, 9, 5], [10, 4, 0, -3, -4, -3, -2, -1, 0, 0]]
    preset_ms, band_ms = [], []
    for n in range(presets):
        start = time.perf_counter()
        write("Enable_EQ_GFX", 1)
        for band, gain in enumerate(table[n % 2]):
            write("EQ_Slider%d" % (band + 1), gain)
        preset_ms.append((time.perf_counter() - start) * 1000)
        start = time.perf_counter()
        write("EQ_Slider1", 1 + n % 5)
        band_ms.append((time.perf_counter() - start) * 1000)
    print("equaliser preset applied: median %.1f ms, max %.1f ms (%d presets)"
          % (statistics.median(preset_ms), max(preset_ms), presets))
    print("one band changed: median %.1f ms, max %.1f ms" % (statistics.median(band_ms), max(band_ms)))
finally:
    server.terminate()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
