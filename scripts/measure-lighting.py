#!/usr/bin/env python3
"""Measures the keyboard's computed lighting in the real program, under a virtual X server with a tray
of its own (a private session bus with the tests' stand-in tray), against orvant-devsim playing a keyboard
that takes 1 ms per report:

- the program's CPU, in percent of one core, with the keyboard in a firmware effect and the window
  hidden in the tray (target under 1 %), and with the keyboard page shown, its preview running (target
  under 5 %);
- with the music mode chosen and level frames arriving as the capture program sends them: music frames
  the keyboard receives per second against the transport limit (1000 / reports per frame; target at
  least 95 %), the program's CPU, and how long the window takes to answer a question meanwhile.

The transport limit follows the simulator's USB model: with independent IN and OUT endpoints (the default,
as a full-speed device has them) a frame's chunks go one per interval while their replies come back
meanwhile, so the limit is 1000 / chunks; with --serial-reports (the simulator's older model) each chunk
and its reply take an interval each, 1000 / (2 x chunks).

Usage: measure-lighting.py [BIN_FOLDER] [SECONDS] [--serial-reports]"""
import json, os, shutil, statistics, struct, subprocess, sys, tempfile, time

import measuring

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
serial = "--serial-reports" in sys.argv[1:]
positional = [a for a in sys.argv[1:] if a != "--serial-reports"]
bin_dir = os.path.abspath(positional[0] if positional else os.path.join(root, "build", "bin"))
seconds = float(positional[1]) if len(positional) > 1 else 10.0
REPORTS_PER_CHUNK = 2 if serial else 1
TITLE = "ORVANT X80 PRO"
KEYS = 112  # the simulated keyboard's keys: K × 3 bytes a frame, 56 bytes a chunk
CHUNKS = (KEYS * 3 + 55) // 56


def fail(text):
    sys.exit(f"measure-lighting: {text}")


measuring.prepare(bin_dir, fail)
cpu_seconds = measuring.cpu_seconds


def cpu_percent(pid, during):
    start, used = time.monotonic(), cpu_seconds(pid)
    during()
    return 100 * (cpu_seconds(pid) - used) / (time.monotonic() - start)


work = tempfile.mkdtemp(prefix="orvant-measure-lighting-")
env = dict(os.environ, XDG_RUNTIME_DIR=f"{work}/runtime", XDG_DATA_HOME=f"{work}/data",
           XDG_CONFIG_HOME=f"{work}/config", ORVANT_VIRTUAL_HID=f"{work}/hid", ORVANT_DEBUG="1",
           ORVANT_AUTOMATION="1", QT_QPA_PLATFORM="xcb")
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(env["ORVANT_VIRTUAL_HID"])
helpers = []


def clean_up():
    for process in reversed(helpers):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
    shutil.rmtree(work, ignore_errors=True)


def wait_for(condition, what, limit=30):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.1)
    fail(f"{what} (see {work})")


try:
    # The keyboard's profiles: a firmware effect (the wave) and music.
    folder = f"{env['XDG_DATA_HOME']}/ORVANT X80 PRO/keyboard"
    os.makedirs(folder)
    base = json.load(open(os.path.join(bin_dir, "DefaultData", "keyboard.Json"), encoding="utf-8"))
    for uuid, mode in (("wave", 1), ("music", 29)):
        doc = json.loads(json.dumps(base))
        doc["profilename"], doc["profileUUID"] = uuid, uuid
        doc["Device"][0]["LightInfo"].update(SelectItem=mode, MultiColor=1)
        json.dump(doc, open(f"{folder}/{uuid}.Json", "w", encoding="utf-8"))
    json.dump({"profilelist": [{"profilename": u, "profileUUID": u, "profileislink": 0, "profilelinkmame": ""}
                               for u in ("wave", "music")], "profileselect": 0},
              open(f"{folder}/ProfileList.ini", "w", encoding="utf-8"))

    # A session bus with the stand-in tray, so that the program can wait hidden in it.
    tray_lines = measuring.start_tray(env, helpers)
    wait_for(lambda: "watching" in tray_lines, "the stand-in tray did not start")

    sim = subprocess.Popen([os.path.join(bin_dir, "orvant-devsim"), "--folder", env["ORVANT_VIRTUAL_HID"],
                            "--report-interval", "1",
                            *(["--serial-reports"] if serial else []), "keyboard"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    helpers.append(sim)
    if not sim.stdout.readline().startswith("orvant-devsim: serving"):
        fail("the simulator did not start")

    def frame_chunks():
        sim.stdin.write("dump keyboard\n")
        sim.stdin.flush()
        text = sim.stdout.readline()
        return json.loads(text[text.index("{"):])["firmware"]["commands"].get("0x12", 0)

    log = open(f"{work}/app.err", "w")
    app = subprocess.Popen([os.path.join(bin_dir, "orvant-x80-pro"), "--hidden"], env=env, stderr=log)
    helpers.append(app)

    def lines(text):
        with open(f"{work}/app.err", encoding="utf-8", errors="replace") as f:
            return sum(1 for line in f if line.rstrip("\n") == text)

    def msg(*args, **kw):
        return subprocess.run([os.path.join(bin_dir, "orvant-msg")] + list(args), env=env, capture_output=True,
                              text=True, **kw)

    wait_for(lambda: lines("main window waits in the tray") >= 1, "the program did not wait in the tray")
    wait_for(lambda: lines("keyboard profile applied") >= 1, "the keyboard did not get its profile")
    time.sleep(2)
    hidden = cpu_percent(app.pid, lambda: time.sleep(seconds))

    # Shown: the tray icon's activation brings the window, on the keyboard page with its preview.
    wait_for(lambda: any(l.startswith("registered ") for l in tray_lines), "the program's icon did not register")
    item = next(l for l in tray_lines if l.startswith("registered ")).split()[1]
    subprocess.run(["dbus-send", "--session", "--type=method_call", f"--dest={item}", "/StatusNotifierItem",
                    "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"], env=env, check=True)
    wait_for(lambda: any(l.startswith("main window shown") for l in open(f"{work}/app.err", errors="replace")),
             "activating the tray icon did not show the window")
    time.sleep(2)
    shown = cpu_percent(app.pid, lambda: time.sleep(seconds))

    # Music: the second profile, with level frames as the capture program sends them (a hundred a second).
    with open(f"{work}/command", "w") as command:
        command.write("select device_profile_combo 1")
    msg("copydata", TITLE, "0x4F41", "--file", f"{work}/command")
    wait_for(lambda: lines("keyboard frames streaming") >= 1, "the music mode did not stream")
    frames = []
    for n in range(4):
        path = f"{work}/levels{n}"
        with open(path, "wb") as out:
            out.write(struct.pack("<500i", *[((i * 37 + n * 911) % 3000) for i in range(500)]))
        frames.append(path)
    replies = []

    def music():
        end = time.monotonic() + seconds
        n = 0
        while time.monotonic() < end:
            msg("copydata", TITLE, "1", "--file", frames[n % 4])
            n += 1
            if n % 10 == 0:
                out = msg("ask", TITLE, "UWM_WORKTOOL_QUERY_MSG", "0", "0", "--reply-to", "WorkTool",
                          "--timeout", "2000").stdout
                for line in out.splitlines():
                    if line.startswith("replied in "):
                        replies.append(float(line.split()[2]))

    before, start = frame_chunks(), time.monotonic()
    streaming = cpu_percent(app.pid, music)
    rate = (frame_chunks() - before) / CHUNKS / (time.monotonic() - start)
    limit = 1000 / (REPORTS_PER_CHUNK * CHUNKS)

    print(f"CPU, firmware effect, window hidden: {hidden:.2f} % of one core (target under 1 %)")
    print(f"CPU, keyboard page shown, preview running: {shown:.2f} % (target under 5 %)")
    print(f"music frames: {rate:.1f} per second, transport limit {limit:.1f} ({REPORTS_PER_CHUNK * CHUNKS} report intervals a frame, {'serial' if serial else 'independent'} USB endpoints): "
          f"{100 * rate / limit:.1f} % (target at least 95 %); CPU while streaming {streaming:.2f} %")
    if replies:
        print(f"window answers while streaming: median {statistics.median(replies):.1f} ms, "
              f"worst {max(replies):.1f} ms over {len(replies)} questions")
    else:
        print("window answers while streaming: no answer")
finally:
    clean_up()
