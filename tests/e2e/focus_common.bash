# Shared by the focus end-to-end scripts (sourced after program_common.bash): the keyboard's profiles,
# one chosen by hand and others linked to programs, each with its own effect; reading the effect the
# keyboard's memory holds; waiting (bounded) for it; and the flapping check.

# make_profiles LINKS...: profiles H (chosen, effect 2), then one per "PROGRAM:EFFECT" linked to the
# program, then U (effect 4, not linked) for the hand-choice check.
make_profiles() {
    local folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
    mkdir -p "$folder"
    python3 - "$bin/DefaultData/keyboard.Json" "$folder" "$@" <<'PY' || fail "the profiles could not be made"
import copy, json, sys
default, folder, links = sys.argv[1], sys.argv[2], sys.argv[3:]
base = json.load(open(default, encoding="utf-8"))
entries = []
def profile(uuid, effect, program):
    doc = copy.deepcopy(base)
    doc["profilename"], doc["profileUUID"] = uuid, uuid
    doc["Device"][0]["LightInfo"].update(SelectItem=effect, Light=3)
    json.dump(doc, open("%s/%s.Json" % (folder, uuid), "w", encoding="utf-8"), indent=1)
    entries.append({"profilename": uuid, "profileUUID": uuid, "profileislink": 1 if program else 0,
                    "profilelinkmame": program})
profile("H", 2, "")
for i, link in enumerate(links):
    program, effect = link.split(":")
    profile("L%d" % i, int(effect), program)
profile("U", 4, "")
json.dump({"profilelist": entries, "profileselect": 0}, open(folder + "/ProfileList.ini", "w", encoding="utf-8"))
PY
}

# effect: the effect (byte 1 of the lighting record) the keyboard holds, in decimal.
effect() {
    local settings
    settings=$(sim_answer memory keyboard settings)
    echo $((16#${settings:2:2}))
}
# shows EFFECT WHAT: within a second the keyboard holds the effect; prints how long it took.
shows() {
    local start now
    start=$(date +%s%N)
    for _ in $(seq 50); do
        if [ "$(effect)" = "$1" ]; then
            now=$(date +%s%N)
            echo "$me: $2: effect $1 after $(((now - start) / 1000000)) ms"
            return 0
        fi
        now=$(date +%s%N)
        [ $(((now - start) / 1000000)) -gt 1000 ] && break
        sleep 0.02
    done
    fail "$2: the keyboard holds effect $(effect), not $1, a second later"
}
