#include "dui/FontTable.h"

namespace dui {

namespace {

// The fonts shared by every window. UI thread only.
struct SharedFonts
{
    std::map<int, TFontInfo> fonts;
    TFontInfo defaultFont;
    bool hasDefault = false;
};

SharedFonts& Shared()
{
    static SharedFonts shared;
    return shared;
}

} // namespace

CFontTable::CFontTable()
{
    m_default.sFontName = "Sans Serif";
    m_default.iSize = 12;
}

void CFontTable::Add(int id, const TFontInfo& font, bool shared)
{
    (shared ? Shared().fonts : m_fonts)[id] = font;
}

const TFontInfo& CFontTable::Get(int id) const
{
    if (auto it = m_fonts.find(id); it != m_fonts.end())
        return it->second;
    if (auto it = Shared().fonts.find(id); it != Shared().fonts.end())
        return it->second;
    return Default();
}

std::map<int, TFontInfo> CFontTable::All(bool shared) const
{
    return shared ? Shared().fonts : m_fonts;
}

const TFontInfo& CFontTable::Default() const
{
    return m_ownDefault || !Shared().hasDefault ? m_default : Shared().defaultFont;
}

void CFontTable::SetDefault(const TFontInfo& font, bool shared)
{
    if (!shared) {
        m_default = font;
        m_ownDefault = true;
        return;
    }
    Shared().defaultFont = font;
    Shared().hasDefault = true;
}

void CFontTable::RemoveAll(bool shared)
{
    if (!shared) {
        m_fonts.clear();
        m_ownDefault = false;
        return;
    }
    Shared() = SharedFonts{};
}

} // namespace dui
