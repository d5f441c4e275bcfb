#pragma once
// The main window's handling of the headset panels' notifications: each action goes to the current
// device's headset operation; a custom equaliser whose name exists already is refused with a message, and
// deleting a saved one asks first.
// UI thread only.

#include "app/RouteTarget.h"

#include <functional>
#include <string_view>

class CNimbrelUSBDevice;

// Shows a message: text, whether it is a language key, buttons (as CMsgWnd::ShowMessage).
using HeadsetMessageFn = std::function<int(std::string_view text, bool isKey, int buttons)>;

// The message for a custom equaliser name that is taken.
inline constexpr std::string_view kCustomEqNameTakenKey = "message_text_5";
inline constexpr std::string_view kCustomEqNoNameKey = "message_text_eq_no_name";
inline constexpr std::string_view kCustomEqListFullKey = "message_text_eq_full";
// The question before a saved equaliser is deleted, and the note when none is chosen to delete.
inline constexpr std::string_view kCustomEqDeleteKey = "message_text_eq_delete";
inline constexpr std::string_view kCustomEqNoneChosenKey = "message_text_eq_none_chosen";

// Nothing when the device is not a headset.
void RunHeadsetAction(CNimbrelUSBDevice* device, HeadsetAction action, int argument,
                      const HeadsetMessageFn& message);
