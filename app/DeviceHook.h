#pragma once
// CDeviceHook: the capture hook of key assignment and macro recording. While it is started it sees
// every key and mouse button the program's windows receive (dui's input tap) and sends each, as the
// mode's registered message, synchronously to its window: wParam the key or button message, lParam the
// address of a KeyHookRecord or MouseHookRecord. Keys are swallowed (no control sees them) except
// Caps Lock, Num Lock and Scroll Lock; mouse buttons go on. A key's record comes from the key table:
// the Linux input code the desktop reports gives the virtual key, the set-1 scan code and the extended
// flag; a key the table lacks has scan code 0.
//
// Keys pressed in other programs' windows are not seen: the desktop gives them to those windows.
//
// UI thread only.

#include "dui/InputTap.h"
#include "dui/UIDefine.h"

#include <cstdint>
#include <functional>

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

    // How a message reaches the window (the window's synchronous send unless replaced).
    using Sender =
        std::function<void(dui::HWND window, uint32_t message, dui::WPARAM wParam, dui::LPARAM lParam)>;

    CDeviceHook() = default;
    explicit CDeviceHook(Sender sender) : sender_(std::move(sender)) {}
    ~CDeviceHook();
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // Stops a hook still running, then captures keys (keyboardHook) and mouse buttons (libraryHook)
    // for the window in the mode. Answers 1.
    int Start(int value, int mode, dui::HWND window, bool keyboardHook, bool libraryHook);
    void Stop();
    bool IsRunning() const { return keyboardHook_ || libraryHook_; }
    int Mode() const { return mode_; }
    int Value() const { return value_; }

    // One event as the tap sees it; answers whether it is swallowed.
    bool OnInput(const dui::TRawInput& input);

private:
    bool OnKey(const dui::TRawInput& input);
    void OnButton(const dui::TRawInput& input);

    void Send(uint32_t message, dui::WPARAM wParam, dui::LPARAM lParam) const;

    Sender sender_;
    int value_ = 0;
    int mode_ = 0;
    dui::HWND window_ = nullptr;
    bool keyboardHook_ = false;
    bool libraryHook_ = false;
};
