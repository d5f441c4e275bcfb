#pragma once
// CFontTable: the fonts of one window by index, with its default font, over the table every window
// shares. A window's own entry comes before the shared one; -1 or an unknown index gives the default font
// (the window's own when set, else the shared one, else the built-in one). The shared table is
// process-wide, UI thread only.

#include "dui/Painter.h"

#include <map>

namespace dui {

class CFontTable
{
public:
    CFontTable();

    // Sets the font of an index in the window's table (or, shared = true, in the shared one).
    void Add(int id, const TFontInfo& font, bool shared);
    const TFontInfo& Get(int id) const;
    // The window's own table (or, shared = true, the shared one), by index.
    std::map<int, TFontInfo> All(bool shared) const;
    const TFontInfo& Default() const;
    void SetDefault(const TFontInfo& font, bool shared);
    // Forgets the window's fonts and its own default (or, shared = true, the shared ones and the shared
    // default).
    void RemoveAll(bool shared);

private:
    std::map<int, TFontInfo> m_fonts;
    TFontInfo m_default;
    bool m_ownDefault = false;
};

} // namespace dui
