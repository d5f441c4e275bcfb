#!/usr/bin/env python3
"""Turns the plain English texts of the skin's layouts into language keys.

Every "text" and "tooltip" of a layout under skin/XML is shown through the language table. A layout
written with plain English is converted here: a text whose English is a key's text in
skin/Language/lan_en.xml becomes that key; brand names, units and colour channel letters are marked
resourcetext="false" (shown as written); the legends printed on the keyboard's keys stay as they are.
Texts no key has are listed: add them to every language file (tests: LanguageFilesTest), then run
again.

Run from anywhere: python3 tools/lang/layout_keys.py [skin folder]
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# Shown as written in every language.
LITERAL = re.compile(r"^(ORVANT X80 PRO|ORVANT|X80 PRO|DPI|[RGB]|Ctrl \+ [-=]|\d+ ?(Hz|ms|dB|k))$")
# Words whose sense differs by place: (layout file, control name, English) -> key.
PLACES = {
    ("setwnd.xml", "", "New"): "update_column_new",
    ("MacroControl.xml", "macro_btn_up", "Up"): "macro_move_up",
    ("MacroControl.xml", "macro_btn_down", "Down"): "macro_move_down",
    ("MacroControl.xml", "macro_btn_delete", "Del"): "macro_delete_event",
    ("MacroControl.xml", "macro_btn_stopredio", "Stop"): "macro_stop_recording",
    ("MacroControl.xml", "macro_btn_uptop", "Top"): "macro_move_top",
    ("MacroControl.xml", "macro_btn_downbottom", "End"): "macro_move_end",
}
ELEMENT = re.compile(r"<(\w+)\s([^>]*?)(/?>)")
ATTRIBUTE = re.compile(r'\s(\w+)="([^"]*)"')


def slug(text):
    words = re.sub(r"[^a-z0-9]+", "_", text.lower().replace("'", "")).strip("_").split("_")
    return "_".join(words[:8])


def unescape(text):
    return text.replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")


def main():
    skin = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "skin")
    english = {t.get("id"): t.get("value") for t in ElementTree.parse(
        os.path.join(skin, "Language", "lan_en.xml")).getroot().iter("Text")}
    by_text = {}
    for key, text in english.items():
        by_text.setdefault(text, []).append(key)
    missing = []

    for folder, _, files in os.walk(os.path.join(skin, "XML")):
        for name in sorted(f for f in files if f.endswith(".xml")):
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                layout = f.read()

            def element(match):
                tag, attributes, end = match.groups()
                values = dict(ATTRIBUTE.findall(" " + attributes))
                if values.get("resourcetext") == "false":
                    return match.group(0)
                control = values.get("name", "")
                literal = False

                def attribute(found):
                    nonlocal literal
                    attr, value = found.groups()
                    text = unescape(value)
                    if attr not in ("text", "tooltip") or not re.search(r"[^\W\d_]", text) or text in english:
                        return found.group(0)
                    if tag == "DeviceKeyButton" and attr == "text" and control.startswith("key_"):
                        return found.group(0)  # the legend printed on the key
                    if LITERAL.match(text):
                        literal = True
                        return found.group(0)
                    keys = by_text.get(text, [])
                    key = PLACES.get((name, control, text)) or (slug(text) if slug(text) in keys else None) or \
                        (keys[0] if keys else None)
                    if not key:
                        missing.append("%s: \"%s\" %s=\"%s\"" % (name, control, attr, text))
                        return found.group(0)
                    return ' %s="%s"' % (attr, key)

                converted = ATTRIBUTE.sub(attribute, " " + attributes)[1:]
                if literal and "resourcetext=" not in converted:
                    converted = 'resourcetext="false" ' + converted
                return "<%s %s%s" % (tag, converted, end)

            converted = ELEMENT.sub(element, layout)
            if converted != layout:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(converted)
                print("converted", os.path.relpath(path, skin))
    for line in missing:
        print("no key for", line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
