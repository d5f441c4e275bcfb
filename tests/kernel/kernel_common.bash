# Shared by the scenarios inside the machine (sourced with bin set): the end-to-end helpers, with the
# simulator making USB gadgets and the program finding them through hidraw only (no virtual HID folder
# in its environment), and bounded waits sized for an emulated processor.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/msg_common.bash"
source "$here/../e2e/program_common.bash"
hidtool="$bin/orvant-hidtool"

# start_gadgets DEVICE...: the simulator serving the devices as USB gadgets.
start_gadgets() { start_sim --usb-gadget "$@"; }
start_app() {
    env -u ORVANT_VIRTUAL_HID "$app" 2>"$work/app.err" &
    listener=$!
    until_clock 60 "$msg" find "$title" 2>/dev/null || fail "the main window never appeared"
}
# hid_list: the program's own HID listing (its hidraw back end).
hid_list() { env -u ORVANT_VIRTUAL_HID "$hidtool" list 2>&1; }
# nodes PRODUCT: how many hidraw nodes the product's gadget has (its serial number is DEVSIM-PRODUCT).
nodes() { grep -lx "HID_UNIQ=DEVSIM-$1" /sys/class/hidraw/*/device/uevent 2>/dev/null | wc -l; }
# An emulated processor runs a loop's every command slowly, so the waits here are bounded by the clock,
# not by a number of rounds.
# until_clock SECONDS COMMAND...: until the command succeeds, at most SECONDS.
until_clock() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}
# wait_count LINE N [TENTHS]: until the program wrote the line N times (at most TENTHS tenths of a second).
at_least() { [ "$(count "$1")" -ge "$2" ]; }
wait_count() { until_clock $(((${3:-100} + 9) / 10)) at_least "$1" "$2"; }
has_nodes() { [ "$(nodes "$1")" = "$2" ]; }
# until_nodes PRODUCT N [SECONDS]: until the product has N hidraw nodes (default 60 s).
until_nodes() { until_clock "${3:-60}" has_nodes "$1" "$2"; }
# step TEXT: a progress line with the seconds since the scenario began.
step() { echo "[$SECONDS s] $*"; }
# stop_all: the program and the simulator, so that the next phase starts clean.
stop_all() {
    [ -n "$listener" ] && stop_app
    stop_sim
    rm -f "$work/sim.in"
}
# keyboard_profiles FOLDER_NAME: P1 (custom colours, brightness 3, A plays B), P2 (effect 9) and P3
# (music) for the keyboard, P1 current.
keyboard_profiles() {
    local folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
    mkdir -p "$folder"
    python3 - "$bin/DefaultData/keyboard.Json" "$folder" <<'PY' || fail "the profiles could not be made"
import copy, json, sys
default, folder = sys.argv[1], sys.argv[2]
base = json.load(open(default, encoding="utf-8"))
def profile(uuid, name, change):
    doc = copy.deepcopy(base)
    doc["profilename"], doc["profileUUID"] = name, uuid
    change(doc["Device"][0])
    json.dump(doc, open("%s/%s.Json" % (folder, uuid), "w", encoding="utf-8"), indent=1)
def first(e):
    e["LightInfo"].update(SelectItem=20, Light=3, CustomGroup=1)
    e["KeyList"][64]["Assignment"] = 0x200005
def second(e):
    e["LightInfo"].update(SelectItem=9, Light=2)
def music(e):
    e["LightInfo"].update(SelectItem=29, Light=4, MultiColor=0)
    e["AudioLightInfo"].update({"AudioMode": 0, "7ColorFlags": False, "FgColorR": 0, "FgColorG": 200,
                                "FgColorB": 0, "BkColorR": 200, "BkColorG": 0, "BkColorB": 0})
profile("P1", "Raid", first)
profile("P2", "Quiet", second)
profile("P3", "Music", music)
json.dump({"profilelist": [{"profilename": n, "profileUUID": u, "profileislink": 0, "profilelinkmame": ""}
                           for n, u in (("Raid", "P1"), ("Quiet", "P2"), ("Music", "P3"))],
           "profileselect": 0}, open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
PY
}
# settings_effect: the effect byte of the keyboard's current lighting record.
settings_effect() { local s; s=$(sim_answer memory keyboard settings); echo "${s:2:2}"; }
effect_is() { [ "$(settings_effect)" = "$1" ]; }
# until_effect HEX: until the keyboard's lighting record holds the effect (at most 60 s).
until_effect() { until_clock 60 effect_is "$1"; }
# Level frames of 500 values (little-endian 32 bits), loud or silent, sent as the capture program does.
make_levels() {
    for value in 3000 0; do
        python3 -c "import struct, sys; sys.stdout.buffer.write(struct.pack('<500i', *[$value] * 500))" \
            >"$work/levels$value" || fail "no level frame"
    done
}
levels() { "$msg" copydata "$title" 1 --file "$work/levels$1" >/dev/null 2>&1; }
# frames_past N: loud and silent level frames once, then whether the keyboard has more than N frame
# chunks (command 0x12).
frames_past() {
    levels 3000
    levels 0
    [ "$(sim_number keyboard 0x12)" -gt "$1" ]
}
# feed SECONDS: level frames for that long.
feed() {
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do levels 3000; levels 0; done
}
