#!/usr/bin/env bash
# Makes the README's screenshots from the real program: under a virtual X server, orvant-devsim plays
# a keyboard and a mouse, the program starts with a fresh data folder whose keyboard profile lights
# every key in its own colour, and the main window is captured:
#   docs/main-window.png   the main window on the keyboard page (lighting tab)
#   docs/keyboard-page.png the keyboard page's key panel and "System" tab
#   docs/key-page.png      the "Keys" tab while a key is being given a media function (Q already plays
#                          a macro: reassigned keys carry a mark)
#   docs/macro-editor.png  the "Macros" tab with a macro recorded from key presses
#   docs/lighting-preview.png  the key panel's live preview, three moments each of the rainbow wave
#                          and of the music mode fed with level frames
#   docs/lighting-per-key.png the lighting tab in the per-key mode after W, A, S and D were made red
#   docs/lighting-effect.png  the lighting tab with a built-in effect chosen
#   docs/colour-picker.png    the colour picker, opened from the lighting tab's colour display
#   docs/mouse-page.png    the mouse page: its buttons and LEDs, the five DPI stages and the lighting tab
#   docs/mouse-system.png  the mouse page's "System" tab
#   docs/recoil-page.png   the mouse's "Recoil" tab with a bullet of the first gun chosen
#   docs/about-window.png, docs/message-window.png    the about window and a message box, in English
#   docs/skin-frame.png    the background frame under the caption's skin button
#   docs/main-window-zh.png, docs/about-window-zh.png, docs/message-window-zh.png
#                          the same after choosing Chinese in the settings window
# and then docs/settings-window.png through scripts/screenshot-settings.sh (a local update service).
# The pictures of the mouse pad's and the headset's pages come from scripts/review-sheet.sh.
# Usage: scripts/screenshots.sh [BIN_FOLDER]   (default build/bin; build first with scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
bash "$root/scripts/setup.sh"
for tool in xvfb-run xwininfo import convert; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
for program in orvant-x80-pro orvant-devsim orvant-msg; do
    [ -x "$bin/$program" ] || { echo "screenshots: $program is not built in $bin" >&2; exit 1; }
done
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export ORVANT_VIRTUAL_HID="$work/hid" ORVANT_DEBUG=1 ORVANT_AUTOMATION=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$ORVANT_VIRTUAL_HID"

# The keyboard's profile: custom colours, a hue per key column.
folder="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
mkdir -p "$folder"
python3 - "$bin/DefaultData/keyboard.Json" "$folder" <<'EOF'
import colorsys, json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
entry = doc["Device"][0]
entry["LightInfo"].update(SelectItem=20, Light=4)
entry["KeyList"][43]["Assignment"] = 0x700000  # Q plays the first macro
colours = entry["CustomLightMode"]["LightColorInfo"][0]
for position in range(len(colours)):
    r, g, b = colorsys.hsv_to_rgb((position % 21) / 21.0, 0.85, 1.0)
    colours[position] = {"Red": int(r * 255), "Green": int(g * 255), "Blue": int(b * 255), "Alpha": 255}
doc["profilename"], doc["profileUUID"] = "Rainbow", "shot"
json.dump(doc, open(sys.argv[2] + "/shot.Json", "w", encoding="utf-8"))
# Two more profiles for the preview: the rainbow wave, and music bars.
wave = json.loads(json.dumps(doc))
wave["Device"][0]["LightInfo"].update(SelectItem=1, MultiColor=1, Speed=3)
wave["profilename"], wave["profileUUID"] = "Wave", "wave"
json.dump(wave, open(sys.argv[2] + "/wave.Json", "w", encoding="utf-8"))
music = json.loads(json.dumps(doc))
music["Device"][0]["LightInfo"].update(SelectItem=29)
music["Device"][0]["AudioLightInfo"].update({"AudioMode": 0, "7ColorFlags": True, "BkColorR": 0, "BkColorG": 0,
                                             "BkColorB": 60})
music["profilename"], music["profileUUID"] = "Music", "music"
json.dump(music, open(sys.argv[2] + "/music.Json", "w", encoding="utf-8"))
json.dump({"profilelist": [{"profilename": n, "profileUUID": u, "profileislink": 0, "profilelinkmame": ""}
                           for n, u in (("Rainbow", "shot"), ("Wave", "wave"), ("Music", "music"))],
           "profileselect": 0},
          open(sys.argv[2] + "/ProfileList.ini", "w", encoding="utf-8"))
json.dump({"MacroInfo": [{"MacroName": "Copy and paste", "Guid": "copy_paste"}]},
          open(sys.argv[2] + "/macro.config", "w", encoding="utf-8"))
events = [{"Action": a, "Type": t, "Button": b, "Delay": "30"}
          for a, t, b in (("down", 9, 1), ("down", 10, 6), ("up", 10, 6), ("up", 9, 1),
                          ("down", 9, 1), ("down", 10, 25), ("up", 10, 25), ("up", 9, 1))]
json.dump({"Events": events, "MacroName": "Copy and paste", "Guid": "copy_paste", "Version": 64},
          open(sys.argv[2] + "/copy_paste.mac", "w", encoding="utf-8"))
EOF

# Inside the X session: the simulator (the mouse plugged in once the keyboard's tile is shown, so the
# keyboard stays selected), the program, bounded waits on its debug lines, the captures.
cat >"$work/session.sh" <<'EOF'
set -u
bin=$1 docs=$2 work=$3
title="ORVANT X80 PRO"
name=screenshots
. "$4"
mkfifo "$work/sim.in"
"$bin/orvant-devsim" --folder "$ORVANT_VIRTUAL_HID" --report-interval 1 keyboard mouse <"$work/sim.in" >"$work/sim.out" 2>&1 &
sim=$!
exec 3>"$work/sim.in"
echo "unplug mouse" >&3
for _ in $(seq 100); do grep -q "^ok" "$work/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ok" "$work/sim.out" || { echo "screenshots: the simulator did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$bin/orvant-x80-pro" 2>"$work/app.err" &
app=$!
trap 'kill $app $sim 2>/dev/null; wait $app $sim 2>/dev/null' EXIT
wait_line "device tiles shown 1, No_device_Link hidden" 1
wait_line "keyboard profile applied" 1
echo "plug mouse" >&3
wait_line "device tiles shown 2, No_device_Link hidden" 1
window=$(xwininfo -name "$title" | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
[ -n "$window" ] || { echo "screenshots: no window titled $title" >&2; exit 1; }
# The last relayout and paint after the mouse's tile came; the frame pump repaints every few ms.
sleep 0.5
import -window "$window" "$docs/main-window.png"
# Per-key colours: the red preset, then W, A, S and D clicked on the keyboard picture.
drive click color_option_0
for key in 44 64 65 66; do
    drive click key_$key
done
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/lighting-per-key.png"
# A built-in effect: breathing in blue.
drive select light_combo_modeSelect 5
drive click color_option_5
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/lighting-effect.png"
drive select light_combo_modeSelect 20
drive click system_Op_tab
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/keyboard-page.png"
# A key being reassigned: A gets a media key.
drive click key_Op_tab
drive click key_64
drive select keyset_function_combo 7
drive select keyset_media_combo 1
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/key-page.png"
# A macro recorded from the keyboard: W, A, S, D pressed and released (Linux key codes 17, 30, 31, 32).
drive click key_butt_keycancel
drive click macro_Op_tab
drive click macro_btn_name_add
drive click macro_btn_starredio
for code in 17 30 31 32; do
    drive input key $code down
    sleep 0.12
    drive input key $code up
    sleep 0.05
done
drive click macro_btn_stopredio
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/macro-editor.png"
# The live preview: three moments of the rainbow wave, then of music bars fed with level frames as the
# capture program sends them (loud and quiet bands).
drive click deng_Op_tab
applied=$(grep -cxF "keyboard profile applied" "$work/app.err")
drive select device_profile_combo 1
wait_line "keyboard profile applied" $((applied + 1))
crop=800x262+190+150
for n in 1 2 3; do
    sleep 0.25
    import -window "$window" -crop $crop +repage "$work/wave$n.png"
done
drive select device_profile_combo 2
wait_line "keyboard profile applied" $((applied + 2))
python3 - "$work" <<'PY'
import struct, sys
for n in range(6):
    values = [(band * 700 + n * 900) % 4000 if (band // 5) % 2 == 0 else 0 for band in range(125)]
    open("%s/levels%d" % (sys.argv[1], n), "wb").write(struct.pack("<500i", *(values + [0] * 375)))
open("%s/levels_zero" % sys.argv[1], "wb").write(struct.pack("<500i", *[0] * 500))
PY
for n in 1 2 3; do
    for k in 0 1 2 3 4 5; do
        "$bin/orvant-msg" copydata "$title" 1 --file "$work/levels$(( (k + n) % 6 ))" >/dev/null
        "$bin/orvant-msg" copydata "$title" 1 --file "$work/levels_zero" >/dev/null
    done
    import -window "$window" -crop $crop +repage "$work/music$n.png"
done
convert \( "$work/wave1.png" "$work/wave2.png" "$work/wave3.png" -append \) \
    \( "$work/music1.png" "$work/music2.png" "$work/music3.png" -append \) +append \
    -resize 50% "$docs/lighting-preview.png"
drive select device_profile_combo 0
wait_line "keyboard profile applied" $((applied + 3))
# capture NAME FILE: the top-level window titled NAME, once it is there (about 10 s at most).
capture() {
    local id
    id=$(window_id "$1")
    sleep 0.4
    import -window "$id" "$2"
}
# The about window and a message box (resetting a profile asks first; the answer is no), in the
# language shown: SUFFIX "" for English, "-zh" for Chinese.
windows() {
    send menu about_menu
    capture "  " "$docs/about-window$1.png"
    drive click closebtn
    send click device_reset_btn
    capture msgwnd "$docs/message-window$1.png"
    drive click cancel_btn
}
windows ""
# The background frame under the skin button; a second click closes it.
drive click skinbtn
capture skinframe "$docs/skin-frame.png"
drive click skinbtn
language 0
drive click deng_Op_tab
sleep 0.5
import -window "$window" "$docs/main-window-zh.png"
windows "-zh"
language 1
# The colour picker is modal: the command that opens it finishes when it closes, so it is not waited
# for; the picker's own window is captured once it is there.
drive click deng_Op_tab
printf '%s' "click deng_colordp_btn" >"$work/command"
"$bin/orvant-msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null
picker=""
for _ in $(seq 100); do
    picker=$(xwininfo -name "PalletDialog" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$picker" ] && break
    sleep 0.1
done
[ -n "$picker" ] || { echo "screenshots: the colour picker did not open" >&2; exit 1; }
sleep 0.5
import -window "$picker" "$docs/colour-picker.png"
drive click okbtn
wait_line "automation: ok click deng_colordp_btn" 1
# The mouse page: a stage switched off, another colour for stage 4 typed into the colour picker (which
# takes the commands while it is open; the command that opened it finishes when it closes), the
# lighting tab with breathing in green, then the "System" and "Recoil" tabs.
drive click device_select
drive click DPI_enable_check_4
printf '%s' "click DPI_color_option_3" >"$work/command"
"$bin/orvant-msg" copydata "$title" 0x4F41 --file "$work/command" >/dev/null
for _ in $(seq 100); do
    xwininfo -name "PalletDialog" >/dev/null 2>&1 && break
    sleep 0.1
done
drive text color_edit_r 34
drive text color_edit_g 211
drive text color_edit_b 238
drive click okbtn
wait_line "automation: ok click DPI_color_option_3" 1
drive select light_combo_modeSelect 2
drive click color_option_3
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/mouse-page.png"
drive click system_Op_tab
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/mouse-system.png"
drive click magic_Op_tab
drive click bullet_op_6
sleep 0.3
import -window "$window" -crop 800x448+190+150 +repage "$docs/recoil-page.png"
EOF
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$bin" "$root/docs" "$work" "$root/scripts/session-helpers.sh"
echo "screenshots: wrote docs/main-window.png, docs/keyboard-page.png, docs/key-page.png, docs/macro-editor.png," \
    "docs/lighting-per-key.png, docs/lighting-effect.png, docs/lighting-preview.png, docs/colour-picker.png," \
    "docs/about-window.png, docs/message-window.png, docs/skin-frame.png, the Chinese pictures (-zh)," \
    "docs/mouse-page.png, docs/mouse-system.png and docs/recoil-page.png"
bash "$root/scripts/screenshot-settings.sh" "$bin" "$root/docs/settings-window.png"
echo "screenshots: wrote docs/settings-window.png"
