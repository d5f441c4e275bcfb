#include "app/DeviceHook.h"

#include "panels/KeyFunctionTables.h"
#include "platform/Event.h"
#include "platform/WindowMessages.h"

namespace {

// Keys that pass on to the desktop while the hook is installed: Caps Lock, Num Lock, Scroll Lock.
constexpr uint32_t kPassingKeys[] = {0x14, 0x90, 0x91};

// The registered message a key event is sent as in a mode; 0 for a mode without one.
uint32_t KeyMessageOf(int mode)
{
    switch (mode) {
    case CDeviceHook::kSingleKey:
        return WM_HOOK_KEY_SINGLEKEY_MSG;
    case CDeviceHook::kHitKey:
        return WM_HOOK_KEY_HITKEY_MSG;
    case CDeviceHook::kKeyMacro:
        return WM_HOOK_KEY_KBMACRO_MSG;
    case CDeviceHook::kKeyMacroBefore:
        return WM_HOOK_KEY_KBMACROPREVIOUS_MSG;
    case CDeviceHook::kKeyMacroAfter:
        return WM_HOOK_KEY_KBMACROLATER_MSG;
    case CDeviceHook::kKeyMacroReplace:
        return WM_HOOK_KEY_KBMACROSINGLE_MSG;
    case CDeviceHook::kMouseSingleKey:
        return WM_HOOK_MOU_SINGLEKEY_MSG;
    case CDeviceHook::kMouseHitKey:
        return WM_HOOK_MOU_HITKEY_MSG;
    case CDeviceHook::kMouseKeyMacro:
        return WM_HOOK_MOU_KBMACRO_MSG;
    default:
        return 0;
    }
}

// The registered message a mouse button is sent as in a macro mode; 0 otherwise.
uint32_t ButtonMessageOf(int mode)
{
    switch (mode) {
    case CDeviceHook::kKeyMacro:
        return WM_HOOK_KEY_MSMACRO_MSG;
    case CDeviceHook::kKeyMacroBefore:
        return WM_HOOK_KEY_MSMACROPREVIOUS_MSG;
    case CDeviceHook::kKeyMacroAfter:
        return WM_HOOK_KEY_MSMACROLATER_MSG;
    case CDeviceHook::kKeyMacroReplace:
        return WM_HOOK_KEY_MSMACROSINGLE_MSG;
    default:
        return 0;
    }
}

// The button message of a press or release, and the extra button's number.
uint32_t ButtonMessage(int button, bool down, uint32_t& extra)
{
    extra = 0;
    switch (button) {
    case dui::TRawInput::kLeft:
        return down ? kMsgLeftDown : kMsgLeftUp;
    case dui::TRawInput::kRight:
        return down ? kMsgRightDown : kMsgRightUp;
    case dui::TRawInput::kMiddle:
        return down ? kMsgMiddleDown : kMsgMiddleUp;
    case dui::TRawInput::kBack:
    case dui::TRawInput::kForward:
        extra = button == dui::TRawInput::kBack ? kExtraBack : kExtraForward;
        return down ? kMsgExtraDown : kMsgExtraUp;
    default:
        return 0;
    }
}

} // namespace

CDeviceHook::~CDeviceHook()
{
    Stop();
}

int CDeviceHook::Start(int value, int mode, bool keyboardHook, bool libraryHook)
{
    Stop();
    value_ = value;
    mode_ = mode;
    keyboardHook_ = keyboardHook;
    libraryHook_ = libraryHook;
    dui::SetInputTap([this](const dui::TRawInput& input) { return OnInput(input); });
    return 1;
}

void CDeviceHook::Stop()
{
    if (IsRunning())
        dui::SetInputTap({});
    keyboardHook_ = libraryHook_ = false;
}

bool CDeviceHook::OnInput(const dui::TRawInput& input)
{
    const bool key = input.kind == dui::TRawInput::Kind::KeyDown || input.kind == dui::TRawInput::Kind::KeyUp;
    if (key)
        return keyboardHook_ && OnKey(input);
    if (libraryHook_)
        OnButton(input);
    return false;
}

bool CDeviceHook::OnKey(const dui::TRawInput& input)
{
    HookEvent event;
    KeyHookRecord& record = event.key;
    const int row = keytables::FindInputCodeRow(input.inputCode);
    if (row >= 0) {
        const KeyboardKeyRow& key = keytables::KeyboardKeys()[static_cast<size_t>(row)];
        record.virtualKey = key.virtualKey;
        record.scanCode = key.scanCode;
        record.flags = key.extended ? 1 : 0;
    }
    record.time = platform::GetTickCount();
    event.input = input.kind == dui::TRawInput::Kind::KeyDown ? kMsgKeyDown : kMsgKeyUp;
    event.message = KeyMessageOf(mode_);
    if (event.message != 0)
        Send(event);
    for (const uint32_t passing : kPassingKeys)
        if (record.virtualKey == passing)
            return false;
    return true;
}

void CDeviceHook::OnButton(const dui::TRawInput& input)
{
    HookEvent event;
    event.message = ButtonMessageOf(mode_);
    uint32_t extra = 0;
    event.input = ButtonMessage(input.button, input.kind == dui::TRawInput::Kind::ButtonDown, extra);
    if (event.message == 0 || event.input == 0)
        return;
    event.mouse.x = input.screen.x;
    event.mouse.y = input.screen.y;
    event.mouse.mouseData = extra << 16;
    event.mouse.time = platform::GetTickCount();
    Send(event);
}

void CDeviceHook::Send(const HookEvent& event) const
{
    if (sender_)
        sender_(event);
}
