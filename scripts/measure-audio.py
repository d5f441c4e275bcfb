#!/usr/bin/env python3
"""Measures music-reactive lighting with a sound server of its own (PulseAudio with null outputs, in a
private runtime folder, as the end-to-end test runs it) and the real program offscreen:

- the capture program's CPU, in percent of one core, while music plays (target under 3 %), and while
  silent (target under 0.5 %): with nothing playing, so that the output goes to sleep as desktops let
  it, and with the output kept awake by a stream playing silence, as a media player's (200 ms of
  buffering) and as a game's (10 ms) would. The server wakes its recording clients as often as its
  lowest-latency stream asks; that sets the last figure.
- the time from a sound starting to the band levels rising at the keyboard (target under 50 ms): a
  1 kHz tone is written into a low-latency playback stream that was playing silence, and the clock
  runs until the program's debug output shows the 1 kHz band's level risen. The figure includes the
  playback stream's own buffering.
- the time a killed capture program takes to be back (target under 2 s): from the kill to the new
  capture program having taken commands 0, 3 and 1.

Usage: measure-audio.py [BIN_FOLDER] [TRIALS]"""
import fcntl, math, os, random, re, signal, statistics, struct, subprocess, sys, tempfile, termios, threading, time, wave

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bin")
trials = int(sys.argv[2]) if len(sys.argv) > 2 else 10
app = os.path.join(bin_dir, "orvant-x80-pro")
server_config = os.path.join(root, "tests", "e2e", "sound-server.pa")
RATE = 48000
BAND_1KHZ = 13
RISEN = 50  # a band level this high has risen
RESTARTS = 5  # kills of the capture program timed
CPU_SECONDS = int(os.environ.get("CPU_SECONDS", "10"))
TICKS = os.sysconf("SC_CLK_TCK")


def fail(text):
    sys.exit(f"measure-audio: {text}")


for tool in (app, os.path.join(bin_dir, "orvant-audio-capture")):
    if not os.access(tool, os.X_OK):
        fail(f"{tool} is not built")


def write_music(path, seconds):
    """A beat to measure with: kick, snare and hi-hat, a bass line and a chord, 120 beats a minute."""
    rng = random.Random(17)
    frames = bytearray()
    beat = RATE // 2
    bass = [55.0, 55.0, 73.4, 82.4]
    chords = [(220.0, 277.2, 329.6), (293.7, 370.0, 440.0)]
    for i in range(int(seconds * RATE)):
        t = i / RATE
        b, at = divmod(i, beat)
        s = at / RATE
        kick = math.sin(2 * math.pi * 50 * s * (1 + 2 * math.exp(-s * 30))) * math.exp(-s * 12)
        snare = rng.uniform(-1, 1) * math.exp(-s * 25) * 0.5 if b % 2 else 0.0
        hat = rng.uniform(-1, 1) * math.exp(-((i % (beat // 2)) / RATE) * 80) * 0.2
        note = bass[(b // 2) % len(bass)]
        line = 0.3 * math.sin(2 * math.pi * note * t)
        pad = sum(0.08 * math.sin(2 * math.pi * f * t) for f in chords[(b // 8) % 2])
        value = max(-1.0, min(1.0, 0.5 * kick + snare + hat + line + pad))
        frames += struct.pack("<hh", int(value * 24000), int(value * 24000))
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def cpu_percent(pid, seconds):
    start, used = time.monotonic(), cpu_seconds(pid)
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - used) / (time.monotonic() - start)


class Program:
    """The program offscreen, its debug lines stamped with their arrival."""

    def __init__(self, env):
        self.lines = []
        self.changed = threading.Condition()
        self.proc = subprocess.Popen([app], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stderr:
            with self.changed:
                self.lines.append((time.monotonic(), raw.decode(errors="replace").rstrip("\n")))
                self.changed.notify_all()

    def wait_for(self, pattern, after=0.0, timeout=10.0, accept=lambda found: True):
        """The first line after the time that matches (and that accept takes), with its time; fails
        after the time-out."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for stamp, line in self.lines:
                    if stamp >= after and (found := expression.search(line)) and accept(found):
                        return stamp, found
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    fail(f"no line matching '{pattern}'")
                self.changed.wait(remaining)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class SilenceStream:
    """A playback stream that plays silence in real time until told to play a tone."""

    CHUNK = RATE // 200  # 5 ms

    def __init__(self, env, latency_ms):
        self.pacat = subprocess.Popen(["pacat", "--playback", "--device=orvant_null", f"--latency-msec={latency_ms}",
                                       "--rate=48000", "--channels=1", "--format=s16le"],
                                      env=env, stdin=subprocess.PIPE)
        self.tone_left = 0
        self.started = None
        self.running = True
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._feed, daemon=True)
        self.thread.start()

    def _queued(self):
        """Bytes written but not yet taken by pacat."""
        return struct.unpack("i", fcntl.ioctl(self.pacat.stdin.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]

    def _feed(self):
        # Fed as pacat asks, so that no silence queues up in front of the tone.
        silence = bytes(2 * self.CHUNK)
        phase = 0
        while self.running:
            if self._queued() >= len(silence):
                time.sleep(0.0005)
                continue
            with self.lock:
                if self.tone_left > 0:
                    if self.started is None:
                        self.started = time.monotonic()
                    chunk = b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * 1000 * (phase + i) / RATE)))
                                     for i in range(self.CHUNK))
                    phase += self.CHUNK
                    self.tone_left -= self.CHUNK
                else:
                    chunk = silence
            self.pacat.stdin.write(chunk)
            self.pacat.stdin.flush()

    def tone(self, seconds):
        """Starts a tone; answers when its first samples were written."""
        with self.lock:
            self.started = None
            self.tone_left = int(seconds * RATE)
        while True:
            with self.lock:
                if self.started is not None:
                    return self.started
            time.sleep(0.0005)

    def stop(self):
        self.running = False
        self.thread.join()
        self.pacat.terminate()
        self.pacat.wait(timeout=10)


def main():
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ORVANT_DEBUG="1", HOME=os.path.join(work, "home"),
                   XDG_RUNTIME_DIR=os.path.join(work, "rt"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), ORVANT_VIRTUAL_HID=os.path.join(work, "hid"),
                   PULSE_CLIENTCONFIG=os.path.join(work, "client.conf"))
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        os.mkdir(env["ORVANT_VIRTUAL_HID"])
        os.mkdir(env["HOME"])
        with open(env["PULSE_CLIENTCONFIG"], "w") as conf:
            conf.write("autospawn = no\n")
        server = subprocess.Popen(["pulseaudio", "-n", "-F", server_config, "--daemonize=no", "--exit-idle-time=-1",
                                   "--use-pid-file=no", "--log-target=stderr"],
                                  env=env, stderr=subprocess.DEVNULL)
        program = stream = None
        try:
            for _ in range(100):
                if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            else:
                fail("the sound server did not start")
            music = os.path.join(work, "music.wav")
            write_music(music, CPU_SECONDS + 2)

            program = Program(env)
            _, started = program.wait_for(r"^orvant-audio-capture: started \(pid (\d+)\)$")
            capture = int(started.group(1))
            program.wait_for(r"^orvant-audio-capture: recording orvant_null\.monitor$")

            player = subprocess.Popen(["paplay", "--device=orvant_null", music], env=env)
            time.sleep(1)
            playing = cpu_percent(capture, CPU_SECONDS)
            player.wait()
            time.sleep(3)  # the output goes to sleep after a second of silence
            asleep = cpu_percent(capture, CPU_SECONDS)

            awake = {}
            for latency in (200, 10):
                stream = SilenceStream(env, latency)
                time.sleep(1)
                awake[latency] = cpu_percent(capture, CPU_SECONDS)
                if latency != 10:
                    stream.stop()

            latencies = []
            heard = []
            for _ in range(trials):
                start = stream.tone(0.3)
                sound, _ = program.wait_for(r"^orvant-audio-capture: sound$", after=start)
                heard.append((sound - start) * 1000)
                # The first delivery after the start whose 1 kHz level has risen.
                stamp, _ = program.wait_for(r"^audio bands:(?: \d+){%d} (\d+)" % BAND_1KHZ, after=start,
                                            accept=lambda found: int(found.group(1)) >= RISEN)
                latencies.append((stamp - start) * 1000)
                time.sleep(1.2)  # the tone ends and the levels fall back
            # A killed capture program: from the kill to the new one having taken commands 0, 3 and 1.
            restarts = []
            for _ in range(RESTARTS):
                killed = time.monotonic()
                os.kill(capture, signal.SIGKILL)
                _, started = program.wait_for(r"^orvant-audio-capture: started \(pid (\d+)\)$", after=killed)
                capture = int(started.group(1))
                stamp = killed
                for command in ("0", "3", "1"):
                    stamp, _ = program.wait_for(r"^orvant-audio-capture: command %s " % command, after=stamp)
                restarts.append((stamp - killed) * 1000)
                program.wait_for(r"^orvant-audio-capture: recording orvant_null\.monitor$", after=stamp)
            print(f"capture program CPU while music plays: {playing:.2f} % of one core (target < 3 %)")
            print(f"capture program CPU while silent, output asleep: {asleep:.2f} % (target < 0.5 %)")
            for latency, percent in awake.items():
                print(f"capture program CPU while silent, output kept awake by a {latency} ms stream: "
                      f"{percent:.2f} % (target < 0.5 %)")
            print("sound start to the capture program hearing it: " + ", ".join(f"{ms:.0f}" for ms in heard) + " ms")
            print("sound start to band levels risen: " + ", ".join(f"{ms:.0f}" for ms in latencies) + " ms")
            print(f"sound start to band levels risen: median {statistics.median(latencies):.0f} ms, "
                  f"max {max(latencies):.0f} ms over {trials} tones (target < 50 ms)")
            print(f"killed capture program back with commands 0, 3, 1: median {statistics.median(restarts):.0f} ms, "
                  f"max {max(restarts):.0f} ms over {RESTARTS} kills (target < 2000 ms)")
        finally:
            if stream:
                stream.stop()
            if program:
                program.stop()
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=10)


main()
