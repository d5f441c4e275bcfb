"""What the audio library's end-to-end tests and scripts/measure-equaliser.py share: a sound server of
their own (PulseAudio, or PipeWire with its session manager and pulse server, each in a private
runtime folder) with a headset output and a headset microphone fed by a null output that plays the
test's sounds, the library itself through ctypes as the program calls it, and the measurements
(spectrum, levels, interaural level and time) in plain Python."""
import cmath, ctypes, math, os, random, shutil, statistics, struct, subprocess, tempfile, time

RATE = 48000
START_LIMIT = 15  # seconds a server may take to answer

# The headset: an output and a microphone carrying its maker's vendor id, the microphone recording
# what the test plays into "mic_feed"; speakers beside them.
ENDPOINTS = [
    "module-null-sink sink_name=speakers rate=48000",
    "module-null-sink sink_name=headset_out rate=48000 sink_properties=device.vendor.id=0c76",
    "module-null-sink sink_name=mic_feed channels=1 rate=48000",
    "module-remap-source master=mic_feed.monitor source_name=headset_mic channels=1 "
    "source_properties=\"device.vendor.id=0c76 device.description=Headset\"",
]


def wait_for(condition, limit, what):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class SoundServer:
    """kind: "pulseaudio" or "pipewire". The environment of this process points at it while it runs."""

    def __init__(self, kind):
        self.kind = kind
        self.work = tempfile.mkdtemp(prefix="orvant-sound-")
        self.processes = []
        run = os.path.join(self.work, "run")
        home = os.path.join(self.work, "home")
        os.makedirs(run, mode=0o700)
        os.makedirs(home)
        client = os.path.join(self.work, "client.conf")
        with open(client, "w") as f:
            f.write("autospawn = no\n")
        os.environ.update(XDG_RUNTIME_DIR=run, HOME=home, PULSE_CLIENTCONFIG=client,
                          XDG_CONFIG_HOME=os.path.join(home, ".config"),
                          XDG_STATE_HOME=os.path.join(home, ".state"))
        os.environ.pop("PULSE_SERVER", None)
        try:
            if kind == "pulseaudio":
                self._start_pulseaudio()
            else:
                self._start_pipewire()
            wait_for(lambda: subprocess.run(["pactl", "info"], capture_output=True).returncode == 0,
                     START_LIMIT, kind + " to answer")
            if kind == "pipewire":
                for module in ENDPOINTS:
                    self.pactl("load-module " + module)
                wait_for(lambda: "headset_mic" in self.pactl("list short sources"), START_LIMIT, "the endpoints")
            self.pactl("set-default-sink headset_out")
            self.pactl("set-default-source headset_mic")
        except BaseException:
            # What started is ended: a server that did not come up leaves nothing running.
            self.stop()
            raise

    def log(self, name):
        path = os.path.join(self.work, name)
        return open(path, errors="replace").read() if os.path.exists(path) else ""

    def _spawn(self, argv, log):
        out = open(os.path.join(self.work, log), "w")
        self.processes.append(subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT))

    def _start_pulseaudio(self):
        script = os.path.join(self.work, "server.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix auth-anonymous=1\n")
            for module in ENDPOINTS:
                f.write("load-module " + module + "\n")
        self._spawn(["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1",
                     "--use-pid-file=no", "--log-target=stderr"], "pulse.log")

    def _start_pipewire(self):
        # No systemd user session here: a session bus of our own, then the daemon, its session manager
        # and its pulse server, each started directly.
        bus = os.path.join(os.environ["XDG_RUNTIME_DIR"], "bus")
        self._spawn(["dbus-daemon", "--session", "--address=unix:path=" + bus, "--nofork", "--nopidfile"],
                    "dbus.log")
        wait_for(lambda: os.path.exists(bus), START_LIMIT, "the session bus")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        self._spawn(["pipewire"], "pipewire.log")
        # Its clients give up when the daemon does not answer yet: they start once it does.
        wait_for(lambda: subprocess.run(["pw-cli", "info", "0"], capture_output=True, timeout=10).returncode == 0,
                 START_LIMIT, "pipewire to answer")
        self._spawn(["wireplumber"], "wireplumber.log")
        # The pulse server makes its folder after looking for it, and gives up when a client waiting for
        # it made the folder in between: it is there beforehand.
        os.makedirs(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse"), mode=0o700, exist_ok=True)
        self._spawn(["pipewire-pulse"], "pipewire-pulse.log")

    def stop(self):
        # The surround filter of PipeWire is a process the library started in its own session.
        folder = os.path.join(os.environ.get("XDG_RUNTIME_DIR", ""), "orvant-audio")
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                if name.endswith(".pid"):
                    try:
                        os.kill(int(open(os.path.join(folder, name)).read()), 15)
                    except (ValueError, OSError):
                        pass
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    @staticmethod
    def pactl(arguments):
        return subprocess.run("pactl " + arguments, shell=True, capture_output=True, text=True).stdout

    def names(self, what):
        """The names of the server's sinks or sources."""
        return [line.split("\t")[1] for line in self.pactl("list short " + what).splitlines() if "\t" in line]


class Record(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("type", ctypes.c_uint32), ("card", ctypes.c_uint32),
                ("flag", ctypes.c_uint32)]


class AudioLibrary:
    """The audio configuration library as the program calls it."""

    def __init__(self, bin_folder):
        self.lib = ctypes.CDLL(os.path.join(bin_folder, "SDK", "x64", "vista", "osConfLib.so"))
        self.lib.PropertyControl.argtypes = [Record, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p),
                                             ctypes.POINTER(ctypes.c_void_p), ctypes.c_int]
        self.value = ctypes.create_string_buffer(1024)
        self.parameter = ctypes.create_string_buffer(1024)
        self.start()

    def start(self):
        assert self.lib.ConfLibInit() == 0 and self.lib.CreateDeviceList() == 0
        self.output, self.microphone = Record(), Record()
        self.lib.GetDeviceById(0, 0, ctypes.byref(self.output))
        self.lib.GetDeviceById(1, 0, ctypes.byref(self.microphone))

    def restart(self):
        """What a new run of the program sees: the library starts again and takes the chains over."""
        self.lib.ConfLibUnInit()
        self.start()

    def endpoint(self, name):
        return self.microphone if name in MICROPHONE_PROPERTIES else self.output

    def write(self, name, number):
        ctypes.memmove(self.value, ctypes.byref(ctypes.c_int32(number)), 4)
        pointer = ctypes.c_void_p(ctypes.addressof(self.value))
        return self.lib.PropertyControl(self.endpoint(name), name.encode(), ctypes.byref(pointer), None, 1)

    def read(self, name, parameter=None):
        return self.read_on(self.endpoint(name), name, parameter)

    def read_on(self, record, name, parameter=None):
        ctypes.memset(self.value, 0, 1024)
        pointer = ctypes.c_void_p(ctypes.addressof(self.value))
        p = None
        if parameter is not None:
            ctypes.memmove(self.parameter, ctypes.byref(ctypes.c_int32(parameter)), 4)
            p = ctypes.byref(ctypes.c_void_p(ctypes.addressof(self.parameter)))
        if self.lib.PropertyControl(record, name.encode(), ctypes.byref(pointer), p, 0) != 0:
            return None
        return self.value.value.decode()


MICROPHONE_PROPERTIES = {"Enable_MAGICVOICE", "MagicVoice_Selection", "Enable_ENC_LFX"}

# Sounds ---------------------------------------------------------------------------------------------------


def pcm(samples):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(32767 * s)))) for s in samples)


def tone(freq, seconds, level=0.3, pulsed=False):
    """A sine; pulsed: 300 ms on, 300 ms off, as syllables come and go."""
    period = int(0.6 * RATE)
    return [level * math.sin(2 * math.pi * freq * i / RATE) * (1 if not pulsed or i % period < period // 2 else 0)
            for i in range(int(seconds * RATE))]


def noise(seconds, level, seed=7):
    rng = random.Random(seed)
    return [level * rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def clicks(seconds, every=1.0, width=48):
    """A short burst every second: its decay shows a reverb or an echo."""
    rng = random.Random(3)
    period = int(every * RATE)
    return [(0.6 * rng.uniform(-1, 1) if i % period < width else 0.0) for i in range(int(seconds * RATE))]


def play(samples, device, channels=1, channel_map=None, folder=None):
    """Starts playing raw samples (interleaved when channels > 1) to a sink; returns the process."""
    path = os.path.join(folder or tempfile.gettempdir(), "orvant-play-%d-%d.raw" % (os.getpid(), time.monotonic_ns()))
    with open(path, "wb") as f:
        f.write(pcm(samples))
    argv = ["pacat", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=%d" % channels,
            "--latency-msec=20"]
    if device:
        argv.append("--device=" + device)
    if channel_map:
        argv.append("--channel-map=" + channel_map)
    process = subprocess.Popen(argv + [path])
    process.file = path
    return process


def stop(process):
    process.terminate()
    process.wait()
    os.unlink(process.file)


def record(device, seconds, channels=1, skip=0.0):
    """Records seconds of sound from a source, the first skip seconds dropped; a list per channel."""
    wanted = int((seconds + skip) * RATE) * channels * 2
    process = subprocess.Popen(["parec", "--raw", "--format=s16le", "--rate=%d" % RATE,
                                "--channels=%d" % channels, "--latency-msec=20", "--device=" + device],
                               stdout=subprocess.PIPE)
    data = b""
    end = time.monotonic() + seconds + skip + 10
    while len(data) < wanted and time.monotonic() < end:
        chunk = process.stdout.read1(65536)
        if not chunk:
            break
        data += chunk
    process.terminate()
    process.wait()
    assert len(data) >= wanted, "recorded %d of %d bytes from %s" % (len(data), wanted, device)
    values = struct.unpack("<%dh" % (wanted // 2), data[:wanted])
    first = int(skip * RATE) * channels
    return [[v / 32768.0 for v in values[first + c::channels]] for c in range(channels)]


# Measurements ---------------------------------------------------------------------------------------------


def fft(values):
    """Iterative radix-2 FFT of a list whose length is a power of two."""
    n = len(values)
    a = [complex(v) for v in values]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        w = cmath.exp(-2j * math.pi / size)
        for start in range(0, n, size):
            k = 1
            for m in range(size // 2):
                u = a[start + m]
                v = a[start + m + size // 2] * k
                a[start + m] = u + v
                a[start + m + size // 2] = u - v
                k *= w
        size *= 2
    return a


def spectrum(samples, n=16384):
    """Magnitudes of a Hann-windowed stretch of n samples, bin k at k * RATE / n Hz."""
    part = samples[:n]
    windowed = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i, v in enumerate(part)]
    return [abs(c) for c in fft(windowed)[: n // 2]]


def mean_spectrum(samples, n=16384):
    """Magnitudes averaged (in power) over the consecutive stretches of n samples: a sound that comes
    and goes is measured over its whole rhythm."""
    stretches = [spectrum(samples[i:i + n], n) for i in range(0, len(samples) - n + 1, n)]
    return [math.sqrt(sum(s[k] ** 2 for s in stretches) / len(stretches)) for k in range(n // 2)]


def record_sound(device, seconds, limit=5.0, **options):
    """Records until what comes is sound, not the silence of a chain still being linked (bounded)."""
    end = time.monotonic() + limit
    while True:
        channels = record(device, seconds, **options)
        if level_db(channels[0]) > -50 or time.monotonic() > end:
            return channels


def peak_hz(samples, n=16384):
    s = spectrum(samples, n)
    k = max(range(1, len(s)), key=lambda i: s[i])
    return k * RATE / n


def band_db(magnitudes, low, high, n=16384):
    lo, hi = int(low * n / RATE), int(high * n / RATE)
    energy = sum(m * m for m in magnitudes[lo:hi + 1])
    return 10 * math.log10(energy + 1e-20)


def level_db(samples):
    return 10 * math.log10(sum(v * v for v in samples) / max(1, len(samples)) + 1e-20)


def tail_db(samples, start=0.08, end=0.5, every=1.0):
    """How loud a click's decay is, from start to end seconds after the click, against the click: the
    median over the clicks recorded, each found by itself (a loaded machine plays them late now and then)."""
    period = int(every * RATE)
    ratios = []
    for begin in range(0, len(samples) - period + 1, period):
        chunk = samples[begin:begin + period]
        onset = max(range(len(chunk)), key=lambda i: abs(chunk[i]))
        # The click a little before its loudest sample, its decay after.
        first = max(0, onset - int(0.002 * RATE))
        if onset + int(end * RATE) > len(chunk):
            chunk = samples[begin:begin + onset + int(end * RATE)]
            if len(chunk) < onset + int(end * RATE):
                continue
        click = chunk[first:onset + int(0.003 * RATE)]
        tail = chunk[onset + int(start * RATE):onset + int(end * RATE)]
        ratios.append(level_db(tail) - level_db(click))
    assert ratios, "no click recorded"
    return statistics.median(ratios)


def interaural(left, right, limit=64):
    """The level of the left ear over the right in dB, and how many samples the right ear hears later."""
    ild = level_db(left) - level_db(right)
    n = min(len(left), 24000)

    def correlation(lag):
        return sum(left[i] * right[i + lag] for i in range(limit, n - limit))

    itd = max(range(-limit, limit + 1), key=correlation)
    return ild, itd
