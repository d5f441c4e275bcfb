#pragma once
// IKeyWrites: the part of a device controller whose keys are programmable (the keyboard's keys, the
// mouse's buttons): the macros they play and the key table, written when a profile is applied. A
// controller without the part (GetInterface(kInterfaceName) answers nullptr) writes no keys.
//
// Threads: the device worker, inside the profile apply's command sequence.

#include "profiles/ProfileRecords.h"

#include <string_view>
#include <vector>

class IKeyWrites
{
public:
    static constexpr std::string_view kInterfaceName = "KeyWrites";
    // The numbers of the library's macros that the profile's present keys play, each once.
    virtual std::vector<int> UsedMacroIndexes() = 0;
    // Writes those macros as the device's macro block: 0 sent, or nothing to send (no library, no macro
    // used); by how much the block is too long (then it is not sent).
    virtual int WriteMacros(const std::vector<int>& macroNumbers) = 0;
    // Writes the key table of a bank from a key list.
    virtual int WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys) = 0;

protected:
    ~IKeyWrites() = default;
};
