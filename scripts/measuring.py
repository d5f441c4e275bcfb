"""What the measuring scripts that run the real program under a virtual X server share: the re-start under
xvfb-run, the check that the programs are built, the program's CPU time from /proc and a private session
bus with the tests' stand-in tray."""
import os, shutil, subprocess, sys, tempfile, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")
PROGRAMS = ("orvant-x80-pro", "orvant-devsim", "orvant-msg")


def prepare(bin_dir, fail):
    """Starts the script again under a virtual X server when there is no display (the tray needs a desktop
    platform), then fails unless the programs are built in bin_dir."""
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            fail("xvfb-run is missing (scripts/setup.sh installs it)")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    for program in PROGRAMS:
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            fail(f"{program} is not built in {bin_dir}")


def cpu_seconds(pid):
    """The process's CPU time, user and system, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_tray(env, helpers):
    """A session bus of its own (its address put in env) with the stand-in tray; both are added to helpers.
    Answers the list the tray's lines are collected in ("watching", then "registered SERVICE" for each
    icon)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    helpers.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    tray = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "e2e", "tray_watcher.py")], env=env,
                            stdout=subprocess.PIPE, text=True)
    helpers.append(tray)
    lines = []
    threading.Thread(target=lambda: [lines.append(l.strip()) for l in tray.stdout], daemon=True).start()
    return lines


def private_session(prefix):
    """A scratch folder and the environment of a program run in it: private runtime, data, settings and
    virtual-HID folders, offscreen, with its debug output. Answers (folder, environment)."""
    work = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "runtime"), XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CONFIG_HOME=os.path.join(work, "config"), ORVANT_VIRTUAL_HID=os.path.join(work, "hid"),
               QT_QPA_PLATFORM="offscreen", ORVANT_DEBUG="1")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(env["ORVANT_VIRTUAL_HID"])
    return work, env


def end_session(procs, work):
    """Stops the programs started for a measurement, the last started first (killed when one does not end
    within 10 s), and removes its scratch folder."""
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)


def wait_for(what, check, fail, timeout=30.0):
    """Waits until check() is true, at most timeout seconds; fail(text) otherwise."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    fail(f"{what} did not happen within {timeout:.0f} s")
