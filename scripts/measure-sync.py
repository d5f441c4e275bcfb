#!/usr/bin/env python3
"""Measures lighting in step across devices: the real program offscreen against orvant-devsim with a
keyboard, a mouse, a mouse pad and a headset, every report paced like a USB interrupt endpoint. The
keyboard cycles colours at the highest speed (one frame every 7 ticks of 2 ms: 71.4 frames a second);
"deng_same_mode" puts all four in step, and the simulator logs when each frame starts reaching each
device (--frame-log). The simulator models USB full speed (independent IN and OUT endpoints); with
--serial-reports it keeps its older model, where a request and its reply take an interval each.

Prints, over the measuring time:
- the spread in time between the four devices receiving the same frame (targets: median under 5 ms, 95th
  percentile under one frame, 14 ms): for each new colour the keyboard got, the first arrival of that
  colour at each of the four devices;
- the frames per second each device got (new colours only; target: at least 95 % of the effect's own
  71.4, none starved).

Usage: measure-sync.py [BIN_FOLDER] [SECONDS] [REPORT_INTERVAL_MS] [--serial-reports]"""
import json, os, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measuring import end_session  # noqa: E402

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
serial = "--serial-reports" in sys.argv[1:]
positional = [a for a in sys.argv[1:] if a != "--serial-reports"]
bin_dir = positional[0] if positional else os.path.join(root, "build", "bin")
seconds = float(positional[1]) if len(positional) > 1 else 10.0
interval = positional[2] if len(positional) > 2 else "1"
app = os.path.join(bin_dir, "orvant-x80-pro")
sim_bin = os.path.join(bin_dir, "orvant-devsim")
msg = os.path.join(bin_dir, "orvant-msg")
TITLE = "ORVANT X80 PRO"
DEVICES = ("keyboard", "mouse", "mousepad", "headset")
EFFECT_FPS = 1000 / (7 * 2)
MATCH_WINDOW_US = 300_000


def fail(text):
    sys.exit(f"measure-sync: {text}")


for tool in (app, sim_bin, msg):
    if not os.access(tool, os.X_OK):
        fail(f"{tool} is not built")

work = tempfile.mkdtemp(prefix="measure-sync-")
env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "runtime"), XDG_DATA_HOME=os.path.join(work, "data"),
           XDG_CONFIG_HOME=os.path.join(work, "config"), ORVANT_VIRTUAL_HID=os.path.join(work, "hid"),
           QT_QPA_PLATFORM="offscreen", ORVANT_DEBUG="1", ORVANT_AUTOMATION="1")
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(env["ORVANT_VIRTUAL_HID"])
frames_path = os.path.join(work, "frames.log")
app_log = os.path.join(work, "app.err")
procs = []


def wait_for(what, check, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    fail(f"{what} did not happen within {timeout:.0f} s")


def log_has(text):
    with open(app_log, encoding="utf-8", errors="replace") as f:
        return text in f.read()


def sim(line):
    procs[0].stdin.write(line + "\n")
    procs[0].stdin.flush()


try:
    # The keyboard's profile: colour cycle (mode 4), brightness 4, speed 4.
    folder = os.path.join(env["XDG_DATA_HOME"], "ORVANT X80 PRO", "keyboard")
    os.makedirs(folder)
    doc = json.load(open(os.path.join(bin_dir, "DefaultData", "keyboard.Json"), encoding="utf-8"))
    doc["profilename"], doc["profileUUID"] = "Cycle", "P1"
    doc["Device"][0]["LightInfo"].update(SelectItem=4, Light=4, Speed=4, MultiColor=0)
    json.dump(doc, open(os.path.join(folder, "P1.Json"), "w", encoding="utf-8"))
    json.dump({"profilelist": [{"profilename": "Cycle", "profileUUID": "P1", "profileislink": 0,
                                "profilelinkmame": ""}], "profileselect": 0},
              open(os.path.join(folder, "ProfileList.ini"), "w", encoding="utf-8"))

    sim_out = open(os.path.join(work, "sim.out"), "w")
    receivers = ("keyboard-receiver", "mouse-receiver")
    procs.append(subprocess.Popen([sim_bin, "--folder", env["ORVANT_VIRTUAL_HID"], "--frame-log", frames_path,
                                   "--report-interval", interval,
                                   *(["--serial-reports"] if serial else []), *DEVICES, *receivers],
                                  stdin=subprocess.PIPE, stdout=sim_out, stderr=subprocess.STDOUT, text=True, env=env))
    wait_for("the simulator's start", lambda: "serving" in open(os.path.join(work, "sim.out")).read())
    # The keyboard first, so that it is the device the window shows. The mouse pad's placeholder ids are
    # the receivers' too: the receivers come before it and take their own slots.
    for d in (*DEVICES[1:], *receivers):
        sim(f"unplug {d}")
    procs.append(subprocess.Popen([app], stderr=open(app_log, "w"), stdout=subprocess.DEVNULL, env=env))
    wait_for("the keyboard's attach", lambda: log_has("keyboard profile applied"), 30)
    sim("plug mouse")
    wait_for("the mouse shown", lambda: log_has("device tiles shown 2,"), 30)
    for receiver, line in zip(receivers, ("添加一个键盘设备", "添加一个鼠标设备")):
        before = open(app_log, encoding="utf-8", errors="replace").read().count(line)
        sim(f"plug {receiver}")
        wait_for(receiver, lambda: open(app_log, encoding="utf-8", errors="replace").read().count(line) >= before + 2)
    sim("plug mousepad")
    sim("plug headset")
    wait_for("all four devices shown", lambda: log_has("device tiles shown 4,"), 30)

    command = os.path.join(work, "command")
    with open(command, "w") as f:
        f.write("notify click deng_same_mode")
    subprocess.run([msg, "copydata", TITLE, "0x4F41", "--file", command], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    wait_for("the copy step", lambda: log_has("synchronised lighting: effect 3 on 4 devices"))
    time.sleep(1.0)  # the devices' first frames
    start = os.path.getsize(frames_path)
    time.sleep(seconds)
    with open(frames_path) as f:
        f.seek(start)
        lines = f.read().splitlines()
finally:
    end_session(procs, work)

# Per device: the arrival of each new colour (a frame repeated by the frame pump is not a new one).
arrivals = {d: [] for d in DEVICES}
last = {}
for line in lines:
    parts = line.split()
    if len(parts) != 3 or parts[1] not in arrivals:
        continue
    t, device, colour = int(parts[0]), parts[1], parts[2]
    # The headset limits each component to 247, so colours are compared as it shows them.
    c = tuple(min(int(colour[i:i + 2], 16), 247) for i in (0, 2, 4))
    if last.get(device) != c:
        arrivals[device].append((t, c))
        last[device] = c

spreads = []
for t, c in arrivals["keyboard"]:
    times = [t]
    for d in DEVICES[1:]:
        near = [u for u, k in arrivals[d] if k == c and abs(u - t) <= MATCH_WINDOW_US]
        if not near:
            break
        times.append(min(near, key=lambda u: abs(u - t)))
    else:
        spreads.append((max(times) - min(times)) / 1000)

print(f"measure-sync: {seconds:.0f} s, reports paced at {interval} ms ({'serial' if serial else 'independent'} USB "
      f"endpoints), the effect's own rate {EFFECT_FPS:.1f} frames/s")
for d in DEVICES:
    rate = len(arrivals[d]) / seconds
    print(f"  {d:9s} {rate:6.1f} frames/s, {100 * rate / EFFECT_FPS:5.1f} % of the effect's rate (target at least 95 %)")
if not spreads:
    fail("no frame reached all four devices")
spreads.sort()
p95 = spreads[min(len(spreads) - 1, int(len(spreads) * 0.95))]
print(f"  spread between the four devices over {len(spreads)} frames seen by all four: "
      f"median {statistics.median(spreads):.2f} ms, 95th percentile {p95:.2f} ms, max {spreads[-1]:.2f} ms "
      f"(targets: median under 5 ms, 95th percentile under 14 ms)")
