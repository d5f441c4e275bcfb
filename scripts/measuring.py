"""What the measuring scripts that run the real program under a virtual X server share: the re-start under
xvfb-run, the check that the programs are built, the program's CPU time from /proc and a private session
bus with the tests' stand-in tray."""
import os, shutil, subprocess, sys, threading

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
