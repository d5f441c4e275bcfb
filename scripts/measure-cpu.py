#!/usr/bin/env python3
"""Measures what the program costs while the user does nothing with it: the real program under a virtual X
server with a tray of its own (a private session bus with the tests' stand-in tray), against orvant-devsim,
each device in its default profile (its built-in effect), every report paced like a USB endpoint.

For each kind alone and for all four devices (keyboard, mouse, mouse pad, headset) it prints the program's
CPU in percent of one core, total and per thread (threads of one name added up), its resident memory and
its thread count, in these states:
- the window shown on each device's page (target with all four: under 3 %);
- the window hidden in the tray (target under 0.5 %);
and with all four attached:
- lighting in step ("deng_same_mode" from the keyboard in its colour cycle; target under 5 %);
- music playing: the keyboard in its music mode (a second start of the program, with that profile),
  level frames arriving as the capture program sends them (a hundred a second), the other three in their
  built-in effects; also the music frames the keyboard gets a second.

CPU is the program's own time from /proc over the measuring time; the machine's load over the same time is
printed beside it, since other work on the machine makes the figures noisy. Each thread's wake-ups a second
(voluntary context switches) are printed too: they do not grow with the load, so they compare runs taken
under different loads.

Usage: measure-cpu.py [BIN_FOLDER] [SECONDS] [REPORT_INTERVAL_MS] [--only all|keyboard|mouse|mousepad|headset]
                      [--serial-usb]
--serial-usb runs the simulator with its old USB model (see orvant-devsim --serial-reports)."""
import argparse, json, os, shutil, struct, subprocess, sys, tempfile, time

import measuring

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser(description="the program's CPU, memory and threads while idle")
parser.add_argument("bin_dir", nargs="?", default=os.path.join(root, "build", "bin"))
parser.add_argument("seconds", nargs="?", type=float, default=10.0)
parser.add_argument("interval", nargs="?", default="1")
parser.add_argument("--only", choices=("all", "keyboard", "mouse", "mousepad", "headset"))
parser.add_argument("--serial-usb", action="store_true")
args = parser.parse_args()
bin_dir = os.path.abspath(args.bin_dir)
TITLE = "ORVANT X80 PRO"
DEVICES = ("keyboard", "mouse", "mousepad", "headset")
# The program's names of the kinds (its debug lines), by the simulator's.
TYPE_NAMES = {"keyboard": "keyboard", "mouse": "mouse", "mousepad": "MousePad", "headset": "HD"}
KEYS = 112  # the simulated keyboard's keys: K x 3 bytes a frame, 56 bytes a chunk
CHUNKS = (KEYS * 3 + 55) // 56


def fail(text):
    sys.exit(f"measure-cpu: {text}")


measuring.prepare(bin_dir, fail)


# ---- /proc ----------------------------------------------------------------------------------------------

def thread_times(pid):
    """{tid: (name, cpu seconds, wake-ups)} of the process's threads; the main thread is "UI". Wake-ups are
    the times the thread gave up the processor to wait (voluntary context switches): unlike CPU time they
    do not grow with the machine's load, so they compare runs taken under different loads."""
    times = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                wakes = next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches:"))
        except (OSError, StopIteration):
            continue  # ended meanwhile
        name = "UI" if tid == str(pid) else text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        times[tid] = (name, (int(fields[11]) + int(fields[12])) / measuring.TICKS, wakes)
    return times


def memory(pid):
    rss = threads = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss, threads


def machine_busy():
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:]]
    idle = values[3] + values[4]
    return sum(values) - idle, sum(values)


def measure(pid, seconds, during=None):
    """The process's CPU over the time (percent of one core), per thread name, and the machine's load."""
    before_threads, before_total = thread_times(pid), measuring.cpu_seconds(pid)
    busy0, all0 = machine_busy()
    start = time.monotonic()
    if during:
        during(seconds)
    else:
        time.sleep(seconds)
    elapsed = time.monotonic() - start
    after_threads, after_total = thread_times(pid), measuring.cpu_seconds(pid)
    busy1, all1 = machine_busy()
    per_name, wakes = {}, {}
    for tid, (name, used, woken) in after_threads.items():
        _, used0, woken0 = before_threads.get(tid, (name, 0.0, 0))
        per_name[name] = per_name.get(name, 0.0) + used - used0
        wakes[name] = wakes.get(name, 0) + woken - woken0
    rss, threads = memory(pid)
    return {
        "cpu": 100 * (after_total - before_total) / elapsed,
        "threads_cpu": {n: 100 * u / elapsed for n, u in per_name.items()},
        "wakes": {n: w / elapsed for n, w in wakes.items()},
        "rss": rss,
        "threads": threads,
        "machine": 100 * (busy1 - busy0) / max(all1 - all0, 1) * os.cpu_count(),
        "load": os.getloadavg()[0],
    }


def report(label, m, target=None):
    busiest = sorted(m["threads_cpu"].items(), key=lambda kv: -kv[1])
    threads = ", ".join(f"{n} {c:.2f}" for n, c in busiest[:5] if c >= 0.005) or "none above 0.005"
    goal = f" (target under {target} %)" if target is not None else ""
    print(f"  {label:34s} CPU {m['cpu']:5.2f} %{goal}; RSS {m['rss']:.1f} MB, {m['threads']} threads; "
          f"machine busy {m['machine']:.0f} % of {os.cpu_count()} cores, load {m['load']:.1f}")
    print(f"  {'':34s} by thread: {threads}")
    woken = sorted(m["wakes"].items(), key=lambda kv: -kv[1])
    print(f"  {'':34s} wake-ups a second: {sum(m['wakes'].values()):.0f}; "
          + ", ".join(f"{n} {w:.0f}" for n, w in woken[:6] if w >= 0.5))
    sys.stdout.flush()


# ---- one run: the program and the simulator with a set of devices ---------------------------------------

class Run:
    def __init__(self, devices, music=False):
        self.devices = devices
        self.music = music
        self.work = tempfile.mkdtemp(prefix="orvant-measure-cpu-")
        w = self.work
        self.env = dict(os.environ, XDG_RUNTIME_DIR=f"{w}/runtime", XDG_DATA_HOME=f"{w}/data",
                        XDG_CONFIG_HOME=f"{w}/config", ORVANT_VIRTUAL_HID=f"{w}/hid", ORVANT_DEBUG="1",
                        ORVANT_AUTOMATION="1", QT_QPA_PLATFORM="xcb")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["ORVANT_VIRTUAL_HID"])
        self.helpers = []
        self.tray_lines = []

    def wait_for(self, condition, what, limit=30):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.05)
        fail(f"{what} (see {self.work})")

    def log(self):
        with open(f"{self.work}/app.err", encoding="utf-8", errors="replace") as f:
            return f.read()

    def count(self, line):
        return sum(1 for l in self.log().splitlines() if l == line)

    def msg(self, *words, **kw):
        return subprocess.run([os.path.join(bin_dir, "orvant-msg"), *words], env=self.env,
                              capture_output=True, text=True, **kw)

    def drive(self, command):
        """One automation command; waits until the program reports it done."""
        before = self.count(f"automation: ok {command}")
        with open(f"{self.work}/command", "w") as f:
            f.write(command)
        self.msg("copydata", TITLE, "0x4F41", "--file", f"{self.work}/command")
        self.wait_for(lambda: self.count(f"automation: ok {command}") > before, f"'{command}' was not done")

    def sim(self, line):
        self.sim_proc.stdin.write(line + "\n")
        self.sim_proc.stdin.flush()
        return self.sim_proc.stdout.readline()

    def start(self):
        self.write_keyboard_profiles()
        self.tray_lines = measuring.start_tray(self.env, self.helpers)
        self.wait_for(lambda: "watching" in self.tray_lines, "the stand-in tray did not start")

        # The receivers (with nothing online) come before the mouse pad: its placeholder ids are theirs too.
        named = [d for d in DEVICES if d in self.devices and d != "mousepad"]
        named += ["keyboard-receiver", "mouse-receiver"] + (["mousepad"] if "mousepad" in self.devices else [])
        model = ["--serial-reports"] if args.serial_usb else []
        self.sim_proc = subprocess.Popen([os.path.join(bin_dir, "orvant-devsim"), "--folder",
                                          self.env["ORVANT_VIRTUAL_HID"], "--report-interval", args.interval,
                                          *model, *named], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True, env=self.env)
        self.helpers.append(self.sim_proc)
        if not self.sim_proc.stdout.readline().startswith("orvant-devsim: serving"):
            fail("the simulator did not start")

        self.app = subprocess.Popen([os.path.join(bin_dir, "orvant-x80-pro")], env=self.env,
                                    stderr=open(f"{self.work}/app.err", "w"), stdout=subprocess.DEVNULL)
        self.helpers.append(self.app)
        self.wait_for(lambda: f"device tiles shown {len(self.devices)}," in self.log(),
                      f"the program did not show {len(self.devices)} devices", 60)
        for kind in ("keyboard", "mouse"):
            if kind in self.devices:
                self.wait_for(lambda: f"{kind} profile applied" in self.log(), f"the {kind} got no profile", 60)
        time.sleep(3)  # attach work done, effects running

    def write_keyboard_profiles(self):
        """The keyboard's profile: the colour cycle (which has a form in step), or music."""
        folder = f"{self.env['XDG_DATA_HOME']}/ORVANT X80 PRO/keyboard"
        os.makedirs(folder)
        base = json.load(open(os.path.join(bin_dir, "DefaultData", "keyboard.Json"), encoding="utf-8"))
        uuid, mode = ("music", 29) if self.music else ("cycle", 4)
        doc = json.loads(json.dumps(base))
        doc["profilename"], doc["profileUUID"] = uuid, uuid
        doc["Device"][0]["LightInfo"].update(SelectItem=mode, MultiColor=1, Light=4, Speed=4)
        json.dump(doc, open(f"{folder}/{uuid}.Json", "w", encoding="utf-8"))
        json.dump({"profilelist": [{"profilename": uuid, "profileUUID": uuid, "profileislink": 0,
                                    "profilelinkmame": ""}], "profileselect": 0},
                  open(f"{folder}/ProfileList.ini", "w", encoding="utf-8"))

    def show_page(self, device):
        """Steps through the tiles until the device's page shows; false when the program does not say which
        page shows (an older build: only the first device's page is measured then)."""
        line = f"device page shown: {TYPE_NAMES[device]}"
        for step in ["prev"] * 4 + ["next"] * 4:
            shown = [l for l in self.log().splitlines() if l.startswith("device page shown: ")]
            if shown and shown[-1] == line:
                return True
            if not shown and step == "next":
                return device == self.devices[0]
            self.drive(f"notify click device_select_{step}")
        fail(f"the {device}'s page did not show")

    def toggle_tray(self):
        """The tray icon's activation hides a shown window and shows a hidden one."""
        self.wait_for(lambda: any(l.startswith("registered ") for l in self.tray_lines),
                      "the program's icon did not register")
        item = next(l for l in self.tray_lines if l.startswith("registered ")).split()[1]
        subprocess.run(["dbus-send", "--session", "--type=method_call", f"--dest={item}", "/StatusNotifierItem",
                        "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"], env=self.env, check=True)

    def music_chunks(self):
        answer = self.sim("dump keyboard")
        return json.loads(answer[answer.index("{"):])["firmware"]["commands"].get("0x12", 0)

    def stop(self, keep=False):
        for process in reversed(self.helpers):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        if keep:
            print(f"measure-cpu: the run's files stay in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def measure_set(devices):
    run = Run(devices)
    try:
        run.start()
        name = "all four" if len(devices) > 1 else devices[0]
        print(f"{name}:")
        targets = len(devices) > 1
        for device in devices:
            if not run.show_page(device):
                continue
            time.sleep(2)
            report(f"window shown, {device} page", measure(run.app.pid, args.seconds), 3 if targets else None)
        run.toggle_tray()
        time.sleep(2)
        report("window hidden in the tray", measure(run.app.pid, args.seconds), 0.5 if targets else None)
        if len(devices) == 1:
            return
        run.toggle_tray()
        time.sleep(1)
        run.show_page("keyboard")
        run.drive("notify click deng_same_mode")
        run.wait_for(lambda: "synchronised lighting: effect 3 on 4 devices" in run.log(), "no lighting in step")
        time.sleep(2)
        report("lighting in step, keyboard page", measure(run.app.pid, args.seconds), 5)
    finally:
        run.stop(keep=sys.exc_info()[0] is not None)
    if len(devices) > 1:
        measure_music(devices)


def measure_music(devices):
    run = Run(devices, music=True)
    try:
        run.start()
        run.show_page("keyboard")
        run.wait_for(lambda: "keyboard frames streaming" in run.log(), "the music mode did not stream")
        levels = []
        for n in range(4):
            path = f"{run.work}/levels{n}"
            with open(path, "wb") as out:
                out.write(struct.pack("<500i", *[((i * 37 + n * 911) % 3000) for i in range(500)]))
            levels.append(path)

        def music(seconds):
            end, n = time.monotonic() + seconds, 0
            while time.monotonic() < end:
                run.msg("copydata", TITLE, "1", "--file", levels[n % 4])
                n += 1
                time.sleep(0.01)

        before, start = run.music_chunks(), time.monotonic()
        report("music playing, keyboard page", measure(run.app.pid, args.seconds, music))
        rate = (run.music_chunks() - before) / CHUNKS / (time.monotonic() - start)
        print(f"  {'':34s} keyboard music frames {rate:.1f} per second")
    finally:
        run.stop(keep=sys.exc_info()[0] is not None)


print(f"measure-cpu: {args.seconds:.0f} s a state, reports paced at {args.interval} ms "
      f"({'serial' if args.serial_usb else 'independent'} IN and OUT endpoints), {os.cpu_count()} cores")
sets = [[d] for d in DEVICES] + [list(DEVICES)]
if args.only:
    sets = [list(DEVICES)] if args.only == "all" else [[args.only]]
for s in sets:
    measure_set(s)
