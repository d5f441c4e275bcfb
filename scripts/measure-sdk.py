#!/usr/bin/env python3
"""Measures direct lighting through the OpenRGB SDK server: the real program offscreen with --sdk-server
against orvant-devsim's keyboard, every report paced like a USB full-speed interrupt endpoint
(--report-interval), and the npm client "openrgb-sdk" (pinned, tests/e2e/sdk) sending per-key frames to the
keyboard at 60, 200 and 1000 frames per second. The simulator logs each frame that starts
reaching the keyboard (--frame-log).

Prints, for each rate: the frames per second sent and reaching the keyboard, and the program's CPU
meanwhile (percent of one core); and the transport's limit: one frame's command reports (counted by the
simulator) times the report interval.

Usage: measure-sdk.py [BIN_FOLDER] [SECONDS] [REPORT_INTERVAL_MS]"""
import json, os, socket, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measuring import cpu_seconds, end_session, private_session, wait_for as wait_until  # noqa: E402

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bin")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
interval = sys.argv[3] if len(sys.argv) > 3 else "1"
app = os.path.join(bin_dir, "orvant-x80-pro")
sim_bin = os.path.join(bin_dir, "orvant-devsim")
RATES = (60, 200, 1000)


def fail(text):
    sys.exit(f"measure-sdk: {text}")


for tool in (app, sim_bin):
    if not os.access(tool, os.X_OK):
        fail(f"{tool} is not built")
client_dir = subprocess.run(["bash", os.path.join(root, "tests", "e2e", "sdk", "install.sh"),
                             os.path.join(bin_dir, "..", "sdk-client")], capture_output=True, text=True)
if client_dir.returncode != 0:
    fail(f"the SDK client could not be installed: {client_dir.stderr.strip()}")
client_js = os.path.join(client_dir.stdout.strip(), "client.js")

work, env = private_session("measure-sdk-")
frames_path = os.path.join(work, "frames.log")
app_log = os.path.join(work, "app.err")
procs = []


def wait_for(what, check, timeout=30.0):
    wait_until(what, check, fail, timeout)


def log_has(text):
    with open(app_log, encoding="utf-8", errors="replace") as f:
        return text in f.read()


def keyboard_frames():
    with open(frames_path) as f:
        return sum(1 for line in f if " keyboard " in line)


def frame_commands():
    """The keyboard's count of frame command reports (0x12), from the simulator's dump."""
    out = os.path.join(work, "sim.out")
    before = os.path.getsize(out)
    procs[0].stdin.write("dump keyboard\n")
    procs[0].stdin.flush()
    wait_for("the simulator's dump", lambda: os.path.getsize(out) > before, 10)
    time.sleep(0.1)
    with open(out) as f:
        f.seek(before)
        text = f.read()
    start = text.find("{")
    dump = json.loads(text[start:text.rfind("}") + 1])
    return dump["firmware"]["commands"].get("0x12", 0)


with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
results = []
try:
    sim_out = open(os.path.join(work, "sim.out"), "w")
    procs.append(subprocess.Popen([sim_bin, "--folder", env["ORVANT_VIRTUAL_HID"], "--frame-log", frames_path,
                                   "--report-interval", interval, "keyboard"],
                                  stdin=subprocess.PIPE, stdout=sim_out, stderr=subprocess.STDOUT, text=True, env=env))
    wait_for("the simulator's start", lambda: "serving" in open(os.path.join(work, "sim.out")).read())
    procs.append(subprocess.Popen([app, f"--sdk-server=127.0.0.1:{port}"], stderr=open(app_log, "w"),
                                  stdout=subprocess.DEVNULL, env=env))
    wait_for("the keyboard's attach", lambda: log_has("keyboard profile applied"))
    wait_for("the server", lambda: log_has(f"sdk server: listening on 127.0.0.1:{port}"))
    for rate in RATES:
        frames_before, commands_before = keyboard_frames(), frame_commands()
        cpu_before, started = cpu_seconds(procs[1].pid), time.monotonic()
        run = subprocess.run(["node", client_js, "stream", str(port), "5", str(rate), str(seconds)],
                             capture_output=True, text=True, env=env)
        elapsed = time.monotonic() - started
        if run.returncode != 0:
            fail(f"the client failed: {run.stderr.strip()}")
        cpu = cpu_seconds(procs[1].pid) - cpu_before
        sent = json.loads(run.stdout)
        arrived = keyboard_frames() - frames_before
        commands = frame_commands() - commands_before
        results.append((rate, sent["sent"] / sent["seconds"], arrived / sent["seconds"], 100 * cpu / elapsed,
                        commands / max(arrived, 1)))
        # The hold passes and the keyboard's own lighting returns before the next rate.
        wait_for("the hand-back", lambda: open(app_log, encoding="utf-8", errors="replace").read().count(
            "direct lighting of") >= 2 * len(results), 15)
finally:
    end_session(procs, work)

print(f"measure-sdk: {seconds:.0f} s per rate, keyboard reports paced at {interval} ms")
for rate, sent, arrived, cpu, reports in results:
    print(f"  {rate:4d} frames/s asked: {sent:7.1f} sent/s, {arrived:6.1f} reached the keyboard/s, program CPU {cpu:5.1f} % "
          f"of a core, {reports:.1f} reports a frame")
reports = results[0][4]
print(f"  transport limit: {reports:.1f} reports a frame x {interval} ms = "
      f"{1000 / (reports * float(interval)):.1f} frames/s")
