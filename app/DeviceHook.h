#pragma once
// CDeviceHook: the capture hook of key assignment and macro recording. While it is started it sees
// every key and mouse button the program's windows receive (dui's input tap) and hands each, as a
// HookEvent carried by value, to its sender: the mode's registered message, the key or button message
// and the KeyHookRecord or MouseHookRecord. No record travels as an address in a window message, so
// nothing another process sends under a hook message's name is ever read as one. Keys are swallowed (no
// control sees them) except Caps Lock, Num Lock and Scroll Lock; mouse buttons go on. A key's record comes
// from the key table: the Linux input code the desktop reports gives the virtual key, the set-1 scan code and
// the extended flag; a key the table lacks has scan code 0.
//
// Keys pressed in other programs' windows are not seen: the desktop gives them to those windows.
//
// UI thread only.

#include "dui/InputTap.h"
#include "panels/HookRecords.h"

#include <cstdint>
#include <functional>

// One captured key or mouse button.
struct HookEvent
{
    uint32_t message = 0;  // the mode's registered message
    uint32_t input = 0;    // the key or button message (kMsgKeyDown, kMsgLeftUp, ...)
    KeyHookRecord key;     // for a key
    MouseHookRecord mouse; // for a mouse button
};

class CDeviceHook
{
public:
    // Hook modes.
    static constexpr int kSingleKey = 1;
    static constexpr int kHitKey = 2;
    static constexpr int kKeyMacro = 4;
    static constexpr int kKeyMacroBefore = 8;
    static constexpr int kKeyMacroAfter = 16;
    static constexpr int kKeyMacroReplace = 32;
    static constexpr int kMouseSingleKey = 256;
    static constexpr int kMouseHitKey = 512;
    static constexpr int kMouseKeyMacro = 1024;

    // Where the events go, synchronously on the UI thread.
    using Sender = std::function<void(const HookEvent& event)>;

    explicit CDeviceHook(Sender sender = {}) : sender_(std::move(sender)) {}
    ~CDeviceHook();
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // Stops a hook still running, then captures keys (keyboardHook) and mouse buttons (libraryHook)
    // in the mode. Answers 1.
    int Start(int value, int mode, bool keyboardHook, bool libraryHook);
    void Stop();
    bool IsRunning() const { return keyboardHook_ || libraryHook_; }
    int Mode() const { return mode_; }
    int Value() const { return value_; }

    // One event as the tap sees it; answers whether it is swallowed.
    bool OnInput(const dui::TRawInput& input);

private:
    bool OnKey(const dui::TRawInput& input);
    void OnButton(const dui::TRawInput& input);

    void Send(const HookEvent& event) const;

    Sender sender_;
    int value_ = 0;
    int mode_ = 0;
    bool keyboardHook_ = false;
    bool libraryHook_ = false;
};
