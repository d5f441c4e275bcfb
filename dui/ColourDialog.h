#pragma once
// The desktop's colour dialog, modal to the program: the user picks a colour starting from the given
// one. Tests put a provider in place of the real dialog with SetColourDialogProvider.

#include "dui/UIDefine.h"

#include <cstdint>

namespace dui {

// Runs a colour dialog: true with the chosen colour (0xRRGGBB), false when cancelled.
class IColourDialogProvider
{
public:
    virtual bool RunColourDialog(HWND owner, uint32_t initial, uint32_t& chosen) = 0;

protected:
    ~IColourDialogProvider() = default;
};

// False (colour untouched) when the user cancels.
bool ShowColourDialog(HWND owner, uint32_t initial, uint32_t& chosen);
// Replaces the real dialog (nullptr: the real one again).
void SetColourDialogProvider(IColourDialogProvider* provider);

} // namespace dui
