/*
 * Implements the static drawing helpers. Shape and text calls forward to the painter behind hDC
 * after a null check. Images take a longer path: a description string goes through ParseDrawInfo
 * and ParsePairs into a TDrawInfo, then GetImage supplies the decoded bits, then DrawImage handles
 * placement, clipping, nine-grid splitting and tiling. Decoded images live in one process-wide
 * cache, keyed by name, mask and whether the skin HSL adjustment was applied. One mutex guards
 * that cache, the HSL settings and the set of names already reported unreadable. SetHSL drops the
 * adjusted entries and FreeImageCache drops every entry, so a TImageInfo pointer from GetImage
 * must not be kept across either call.
 */
#include "dui/RenderEngine.h"

#include "dui/ControlHost.h"
#include "dui/SkinPaths.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace dui {

namespace {

std::mutex g_cacheLock; // owner: the image cache below
// The key is (image name, mask colour, HSL applied). A plain request and an HSL request for the
// same file therefore hold separate entries.
std::map<std::tuple<std::string, DWORD, bool>, TImageInfo> g_images;
// Keeps a missing file from writing a debug line on every paint until FreeImageCache clears the
// set.
std::set<std::string> g_missing; // names already reported unreadable
// The current skin adjustment, copied under g_cacheLock by GetImage and replaced by SetHSL. It
// stays off until SetHSL turns it on.
struct Hsl
{
    bool use = false;
    int h = 180, s = 100, l = 100;
} g_hsl;

// Keys that are not listed here are ignored. "file" and "res" both set the image name, so
// whichever comes later in the text wins.
void ApplyKey(TDrawInfo& info, std::string_view key, std::string_view value)
{
    if (key == "file" || key == "res") {
        info.sImageName = value;
    } else if (key == "restype") {
        info.sResType = value;
    } else if (key == "dest") {
        // dest is the only rectangle with a "set" flag, because DrawImage needs to tell an
        // explicit dest from "fill the whole control".
        ParseRect(value, info.rcDest);
        info.bDestSet = true;
    } else if (key == "source") {
        ParseRect(value, info.rcSource);
    } else if (key == "corner") {
        ParseRect(value, info.rcCorner);
    } else if (key == "mask") {
        info.dwMask = ParseColor(value);
    } else if (key == "fade") {
        // If from_chars finds no number, v keeps 255, so "fade='abc'" means fully opaque. A value
        // such as "fade='300'" is clamped to 255.
        int v = 255;
        std::from_chars(value.data(), value.data() + value.size(), v);
        info.uFade = std::clamp(v, 0, 255);
    } else if (key == "hole") {
        info.bHole = ParseBool(value);
    } else if (key == "xtiled") {
        info.bTiledX = ParseBool(value);
    } else if (key == "ytiled") {
        info.bTiledY = ParseBool(value);
    } else if (key == "hsl") {
        info.bHSL = ParseBool(value);
    }
}

// Reads key='value' pairs into info; false when the text is not in that form.
bool ParsePairs(std::string_view text, TDrawInfo& info)
{
    // Example: "file='a.png' dest='0,0,10,10'" yields key "file" with value "a.png", then key
    // "dest" with value "0,0,10,10". Leading blanks before a key and trailing spaces after it are
    // dropped.
    size_t pos = 0;
    bool any = false;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size())
            break;
        size_t eq = text.find('=', pos);
        // Parsing stops at the first malformed pair, but the pairs already applied stay in info.
        if (eq == std::string_view::npos)
            return any;
        std::string_view key = text.substr(pos, eq - pos);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        size_t open = eq + 1;
        // The quote must follow the '=' directly; "dest= '…'" ends parsing here.
        if (open >= text.size() || (text[open] != '\'' && text[open] != '"'))
            return any;
        // The closing quote must match the opening one, so a value opened with " may contain ' and
        // the reverse.
        size_t close = text.find(text[open], open + 1);
        if (close == std::string_view::npos)
            return any;
        ApplyKey(info, key, text.substr(open + 1, close - open - 1));
        any = true;
        pos = close + 1;
    }
    return any;
}

} // namespace

bool CRenderEngine::ParseDrawInfo(std::string_view description, TDrawInfo& out)
{
    if (description.empty())
        return false;
    // Text lacking either an '=' or a single quote is taken whole as the image name. For example
    // "a.png" sets sImageName to "a.png". Fields already in out are not reset, so callers pass a
    // fresh TDrawInfo.
    if (description.find('=') == std::string_view::npos || description.find('\'') == std::string_view::npos) {
        out.sImageName = description;
        return true;
    }
    ParsePairs(description, out);
    // Well-formed pairs that never name a file or res still count as failure.
    return !out.sImageName.empty();
}

const TImageInfo* CRenderEngine::GetImage(const std::string& name, DWORD mask, bool hsl)
{
    bool useHsl;
    // The settings are copied under the lock so that the decode below, which runs unlocked,
    // adjusts with one consistent set of values.
    Hsl adjust;
    {
        std::lock_guard lock(g_cacheLock);
        adjust = g_hsl;
        // While the global adjustment is off, an hsl request uses the plain cache entry.
        useHsl = hsl && g_hsl.use;
        auto it = g_images.find({name, mask, useHsl});
        if (it != g_images.end())
            return &it->second;
    }
    // The lock is released during the file read and decode, so other threads can keep drawing. Two
    // threads may then decode the same image, and the later insert_or_assign replaces the stored
    // value.
    SIZE size;
    std::shared_ptr<CImageBits> bits = LoadImageFile(SkinResourceFile(name), mask, &size);
    std::lock_guard lock(g_cacheLock);
    if (!bits) {
        if (g_missing.insert(name).second)
            platform::DebugPrintf("dui: cannot read image '%s'\n", name.c_str());
        return nullptr;
    }
    if (useHsl) {
        // If the adjustment fails, the unadjusted bits are cached under the HSL key instead.
        if (auto adjusted = AdjustImageHsl(*bits, adjust.h, adjust.s, adjust.l))
            bits = adjusted;
    }
    TImageInfo info{size.cx, size.cy, mask, bits};
    // The returned pointer stays valid until SetHSL or FreeImageCache erases that entry.
    return &g_images.insert_or_assign({name, mask, useHsl}, info).first->second;
}

void CRenderEngine::FreeImageCache()
{
    std::lock_guard lock(g_cacheLock);
    g_images.clear();
    g_missing.clear();
}

void CRenderEngine::SetHSL(bool use, int h, int s, int l)
{
    std::lock_guard lock(g_cacheLock);
    g_hsl = {use, h, s, l};
    // Only entries stored with the HSL flag are erased; the next GetImage rebuilds them with the
    // new values.
    std::erase_if(g_images, [](const auto& entry) { return std::get<2>(entry.first); });
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color)
{
    // The top byte is the alpha. For example 0x00FF0000 is skipped, while 0xFFFF0000 is filled.
    if (hDC && (color >> 24) != 0)
        hDC->FillRect(rc, color);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD from, DWORD to, bool vertical)
{
    if (hDC)
        hDC->FillGradient(rc, from, to, vertical);
}

void CRenderEngine::DrawLine(HDC hDC, POINT from, POINT to, int size, DWORD color)
{
    if (hDC)
        hDC->DrawLine(from, to, size, color);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int size, DWORD color)
{
    if (hDC)
        hDC->DrawRect(rc, size, color);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int size, int rx, int ry, DWORD color)
{
    if (hDC)
        hDC->DrawRoundRect(rc, size, rx, ry, color);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int rx, int ry, DWORD color)
{
    if (hDC)
        hDC->FillRoundRect(rc, rx, ry, color);
}

void CRenderEngine::DrawEllipse(HDC hDC, const RECT& rc, int size, DWORD color)
{
    if (hDC)
        hDC->DrawEllipse(rc, size, color);
}

void CRenderEngine::FillEllipse(HDC hDC, const RECT& rc, DWORD color)
{
    if (hDC)
        hDC->FillEllipse(rc, color);
}

void CRenderEngine::FillPie(HDC hDC, const RECT& rc, double startDeg, double sweepDeg, DWORD color)
{
    if (hDC)
        hDC->FillPie(rc, startDeg, sweepDeg, color);
}

void CRenderEngine::DrawText(HDC hDC, const IControlHost* window, const RECT& rc, std::string_view text,
                             DWORD color, int font, UINT style)
{
    if (!hDC || text.empty())
        return;
    // Without a host window the text is measured and drawn in this fixed font rather than a table
    // font.
    static const TFontInfo kFallback{"Sans Serif", 12};
    hDC->DrawText(rc, text, color, window ? window->GetScaledFontInfo(font) : kFallback, style);
}

SIZE CRenderEngine::GetTextSize(const IControlHost* window, std::string_view text, int font, UINT style,
                                int width)
{
    static const TFontInfo kFallback{"Sans Serif", 12};
    return MeasureText(text, window ? window->GetScaledFontInfo(font) : kFallback, style, width);
}

bool CRenderEngine::DrawImageString(HDC hDC, const IControlHost* window, const RECT& rcItem,
                                    const RECT& rcPaint, std::string_view image, std::string_view modify)
{
    // Colour 0, brightness 255 and on=false give an untinted draw.
    return DrawImageString(hDC, window, rcItem, rcPaint, image, modify, 0, 255, false);
}

bool CRenderEngine::DrawImageString(HDC hDC, const IControlHost* window, const RECT& rcItem,
                                    const RECT& rcPaint, std::string_view image, std::string_view modify,
                                    DWORD colorRef, int bright, bool on)
{
    TDrawInfo info;
    if (!ParseDrawInfo(image, info))
        return false;
    // The description's rectangles inside the control are layout values; a modification comes from
    // the control's own layout, in pixels already.
    if (window) {
        info.rcDest = window->ScaleRect(info.rcDest);
        info.rcCorner = window->ScaleRect(info.rcCorner);
    }
    if (!modify.empty())
        ParsePairs(modify, info);
    const TImageInfo* loaded = GetImage(info.sImageName, info.dwMask, info.bHSL);
    if (!loaded || !loaded->bits)
        return false;
    // A null hDC still loads the image, so callers can check that a description resolves without
    // painting.
    if (!hDC)
        return true;
    // The tint is built in any case but passed only when on is true.
    TImageTint tint{colorRef, std::clamp(bright, 0, 255)};
    DrawImage(hDC, *loaded->bits, {loaded->nX, loaded->nY}, rcItem, rcPaint, info, on ? &tint : nullptr);
    return true;
}

void CRenderEngine::DrawImage(HDC hDC, const CImageBits& bits, SIZE imageSize, const RECT& rcItem,
                              const RECT& rcPaint, const TDrawInfo& info, const TImageTint* tint)
{
    RECT dest = rcItem;
    if (info.bDestSet) {
        // dest is an offset inside rcItem. Example: rcItem {100,50,200,90} with rcDest
        // {10,5,60,30} gives {110,55,160,80}. Only the right and bottom edges are then clamped to
        // rcItem.
        dest = {rcItem.left + info.rcDest.left, rcItem.top + info.rcDest.top, rcItem.left + info.rcDest.right,
                rcItem.top + info.rcDest.bottom};
        dest.right = std::min(dest.right, rcItem.right);
        dest.bottom = std::min(dest.bottom, rcItem.bottom);
    }
    RECT visible;
    if (dest.IsEmpty() || !IntersectRect(visible, dest, rcPaint))
        return;
    RECT source = info.rcSource;
    // An all-zero source means the whole image. Any other source is cut back to the image's size.
    if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0)
        source = {0, 0, imageSize.cx, imageSize.cy};
    source.right = std::min(source.right, imageSize.cx);
    source.bottom = std::min(source.bottom, imageSize.cy);
    if (source.IsEmpty())
        return;
    // Save and Restore bracket the clip, so the clip to the visible area does not leak into later
    // drawing on hDC.
    hDC->Save();
    hDC->ClipRect(visible);
    const RECT& c = info.rcCorner;
    int alpha = info.uFade;
    auto draw = [&](const RECT& d, const RECT& s) {
        if (tint)
            hDC->DrawTintedImage(bits, d, s, alpha, *tint);
        else
            hDC->DrawImage(bits, d, s, alpha);
    };
    // Example for one part: d is 50 wide, s is 20 wide, and xtiled is set. Tiles start at x
    // offsets 0, 20 and 40. The last tile is 10 wide and takes only the left 10 source pixels
    // instead of scaling. An axis that is not tiled uses one full-size step, so it stretches as
    // usual.
    auto part = [&](RECT d, RECT s) {
        // Parts with an empty rectangle are skipped here, including edges made empty by corners
        // larger than the destination.
        if (d.IsEmpty() || s.IsEmpty())
            return;
        if (!info.bTiledX && !info.bTiledY) {
            draw(d, s);
            return;
        }
        int tw = info.bTiledX ? s.Width() : d.Width();
        int th = info.bTiledY ? s.Height() : d.Height();
        for (int y = d.top; y < d.bottom; y += th) {
            for (int x = d.left; x < d.right; x += tw) {
                RECT td{x, y, std::min(x + tw, d.right), std::min(y + th, d.bottom)};
                RECT ts = s;
                if (info.bTiledX)
                    ts.right = ts.left + td.Width();
                if (info.bTiledY)
                    ts.bottom = ts.top + td.Height();
                draw(td, ts);
            }
        }
    };
    bool hasCorner = c.left || c.top || c.right || c.bottom;
    if (!hasCorner) {
        // With no corners, hole='true' leaves nothing to draw.
        if (!info.bHole)
            part(dest, source);
    } else {
        // Nine parts: the corners keep their size, the edges stretch along one axis, the middle both.
        int dx[4] = {dest.left, dest.left + c.left, dest.right - c.right, dest.right};
        // Example: dest {0,0,100,40}, source {0,0,20,20} and corner {4,4,4,4} give dx {0,4,96,100}
        // and sx {0,4,16,20}. The middle column therefore stretches 12 source pixels to 92.
        int dy[4] = {dest.top, dest.top + c.top, dest.bottom - c.bottom, dest.bottom};
        int sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
        int sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (row == 1 && col == 1 && info.bHole)
                    continue;
                part({dx[col], dy[row], dx[col + 1], dy[row + 1]},
                     {sx[col], sy[row], sx[col + 1], sy[row + 1]});
            }
        }
    }
    hDC->Restore();
}

} // namespace dui
