#pragma once
// The functions a key or button takes over the session bus, named as scripts write them: "default" (the
// key's own), "key:NAME" (a keyboard key, B or Page Up), and by category the functions the key
// assignment panel offers: "button:left", "dpi:up", "media:play-pause", "system:sleep",
// "combination:ctrl-c". A keyboard is offered no DPI functions, as in the panel. Letter case, spaces,
// dashes and underscores do not matter; a name that is none of these is refused with a sentence naming
// what the device takes.
//
// Pure functions; any thread.

#include "panels/KeyFunctionTables.h"
#include "service/bus/BusValues.h"

#include <string_view>

namespace busfn {

// The code a function gives the key whose current entry is `current` and own function `ownFunction`
// (the key identifier is the current one's).
bus::Checked<KeyFunctionCode> ParseKeyFunction(std::string_view function, bool keyboard,
                                               const KeyFunctionCode& current,
                                               const KeyFunctionCode& ownFunction);

} // namespace busfn
