#pragma once
// The records the capture hook hands the panels with each key or mouse message, laid out as the
// panels read them: the key's virtual-key code, set-1 scan code, flags (bit 0: extended key) and time;
// the pointer's screen position and, in the high half of the sixth value, which extra mouse button.

#include <cstdint>

// Key messages.
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp = 0x0105;
// Mouse button messages.
inline constexpr uint32_t kMsgLeftDown = 0x0201;
inline constexpr uint32_t kMsgLeftUp = 0x0202;
inline constexpr uint32_t kMsgRightDown = 0x0204;
inline constexpr uint32_t kMsgRightUp = 0x0205;
inline constexpr uint32_t kMsgMiddleDown = 0x0207;
inline constexpr uint32_t kMsgMiddleUp = 0x0208;
inline constexpr uint32_t kMsgExtraDown = 0x020B;
inline constexpr uint32_t kMsgExtraUp = 0x020C;
// The extra buttons, as the high half of mouseData tells them.
inline constexpr uint32_t kExtraBack = 1;
inline constexpr uint32_t kExtraForward = 2;

struct KeyHookRecord
{
    uint32_t virtualKey = 0;
    uint32_t scanCode = 0;
    uint32_t flags = 0; // bit 0: extended key
    uint32_t time = 0;  // milliseconds
    uintptr_t extraInfo = 0;
};

struct MouseHookRecord
{
    int32_t x = 0; // screen position
    int32_t y = 0;
    uint32_t reserved[3] = {};
    uint32_t mouseData = 0; // high half: kExtraBack or kExtraForward
    uint32_t time = 0;      // milliseconds
};

// True for a message that presses a key or a button.
inline bool IsPressMessage(uint32_t message)
{
    return message == kMsgKeyDown || message == kMsgSysKeyDown || message == kMsgLeftDown ||
           message == kMsgRightDown || message == kMsgMiddleDown || message == kMsgExtraDown;
}
