/*
 * Implements the colour palette control, which holds its choice twice: as integer hue (0-359),
 * saturation and value (0-1000), and as the opaque colour built from them. A press in the field or
 * the strip records that part in m_drag, and each later move goes to MoveTo, which turns the point
 * into new HSV numbers and recomputes the colour. Release applies the last point and sends
 * "colorchanged". Painting draws the field one pixel column at a time and the strip as one
 * gradient, then places the markers by turning the HSV numbers back into positions.
 */
#include "dui/ColorPalette.h"

#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"

#include <algorithm>
#include <charconv>

namespace dui {

namespace {

// Hue is in degrees; saturation and value are in thousandths of kScale.
constexpr int kHueRange = 360;
constexpr int kScale = 1000;
// Room between the field and the strip.
constexpr int kBarGap = 6;
constexpr int kMarkerRadius = 5;

// Takes one 8-bit channel of a 0xAARRGGBB colour: shift 16 gives red, 8 gives green and 0 gives
// blue.
int Channel(DWORD colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

} // namespace

std::string CColorPaletteUI::GetClass() const
{
    return "ColorPalette";
}

void* CColorPaletteUI::GetInterface(std::string_view name)
{
    return name == "ColorPalette" ? this : CControlUI::GetInterface(name);
}

UINT CColorPaletteUI::GetControlFlags() const
{
    // Only an enabled palette asks for its cursor, the cross set in the constructor.
    return IsEnabled() ? UIFLAG_SETCURSOR : 0;
}

DWORD CColorPaletteUI::ColourOfHsv(int hue, int saturation, int value)
{
    // Wraps any hue, negative ones too, into 0-359: -30 gives ((-30 % 360) + 360) % 360 = 330, and
    // 725 gives 5.
    hue = ((hue % kHueRange) + kHueRange) % kHueRange;
    saturation = std::clamp(saturation, 0, kScale);
    value = std::clamp(value, 0, kScale);
    // Integer HSV: the sector of the hue and the place within it, in thousandths.
    const int sector = hue / 60;
    // Example: hue 90 gives sector 1, with within = 30 * 1000 / 60 = 500.
    const int within = (hue % 60) * kScale / 60;
    // v is the brightest channel on 0-255, p the dimmest, q falls and t rises across the sector;
    // for hue 90, saturation 1000 and value 1000: v = 255, p = 0, q = 127, t = 127.
    const int v = value * 255 / kScale;
    const int p = v * (kScale - saturation) / kScale;
    const int q = v * (kScale - saturation * within / kScale) / kScale;
    const int t = v * (kScale - saturation * (kScale - within) / kScale) / kScale;
    // Sector 0 (red towards yellow) is the default, because after the wrap above the sector is
    // always 0-5.
    int r = v, g = t, b = p;
    switch (sector) {
    case 1:
        // Worked case from above: sector 1 gives r = 127, g = 255, b = 0.
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break;
    }
    // Alpha is always forced to 0xFF, so every result is opaque.
    return 0xFF000000u | static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b);
}

void CColorPaletteUI::SetSelectColor(DWORD color)
{
    // The incoming alpha is dropped and the colour is stored as given, not rebuilt from the
    // rounded HSV numbers, so reading it back returns the same RGB.
    m_dwSelectColor = 0xFF000000u | (color & 0xFFFFFF);
    const int r = Channel(color, 16), g = Channel(color, 8), b = Channel(color, 0);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    // Value is the largest channel and saturation the spread relative to it; for 0x804020 (r 128,
    // g 64, b 32): value = 128 * 1000 / 255 = 501 and saturation = 96 * 1000 / 128 = 750.
    m_nValue = high * kScale / 255;
    m_nSaturation = high == 0 ? 0 : (high - low) * kScale / high;
    // A grey keeps the hue it had, so the field's marker does not jump.
    if (high != low) {
        const int span = high - low;
        int hue = 0;
        // Worked case: red is highest in 0x804020, so hue = 60 * (64 - 32) / 96 = 20.
        if (high == r)
            hue = 60 * (g - b) / span;
        else if (high == g)
            hue = 120 + 60 * (b - r) / span;
        else
            hue = 240 + 60 * (r - g) / span;
        // The red branch can go negative when blue exceeds green: r 255, g 0, b 128 gives 60 *
        // -128 / 255 = -30, stored as 330.
        m_nHue = (hue + kHueRange) % kHueRange;
    }
    Invalidate();
}

void CColorPaletteUI::SetBarHeight(int height)
{
    // A negative height becomes 0, which means no strip at all.
    m_nBarHeight = std::max(height, 0);
    Invalidate();
}

RECT CColorPaletteUI::FieldRect() const
{
    // The field is the whole item with the strip and the gap taken off the bottom, each scaled to
    // pixels.
    RECT rc = m_rcItem;
    if (m_nBarHeight > 0)
        rc.bottom -= ToPixels(m_nBarHeight) + ToPixels(kBarGap);
    // Keeps the field at least one pixel tall, so the divisions in MoveTo and painting stay
    // defined.
    rc.bottom = std::max(rc.bottom, rc.top + 1);
    return rc;
}

RECT CColorPaletteUI::BarRect() const
{
    // An empty rectangle when there is no strip, so a press never matches it in DoEvent.
    if (m_nBarHeight <= 0)
        return {};
    return {m_rcItem.left, m_rcItem.bottom - ToPixels(m_nBarHeight), m_rcItem.right, m_rcItem.bottom};
}

void CColorPaletteUI::MoveTo(POINT pt)
{
    if (m_drag == Part::Field) {
        const RECT field = FieldRect();
        // Divides by width - 1 so that the rightmost pixel reaches the end of the range; the floor
        // of 1 avoids division by zero on a field one pixel wide.
        const int width = std::max(field.Width() - 1, 1);
        const int height = std::max(field.Height() - 1, 1);
        const int x = std::clamp(static_cast<int>(pt.x - field.left), 0, width);
        const int y = std::clamp(static_cast<int>(pt.y - field.top), 0, height);
        // Example with a field 201 pixels wide (width 200): x = 100 gives hue 180, and x = 200
        // gives 360, which is held to 359.
        m_nHue = std::min(x * kHueRange / width, kHueRange - 1);
        // The top row gives saturation 1000 and the bottom row gives 0, matching the field's fade
        // to white.
        m_nSaturation = kScale - y * kScale / height;
        // Choosing a hue on a black colour would show nothing: the field lights it up.
        if (m_nValue == 0)
            m_nValue = kScale;
    } else if (m_drag == Part::Bar) {
        const RECT bar = BarRect();
        const int width = std::max(bar.Width() - 1, 1);
        const int x = std::clamp(static_cast<int>(pt.x - bar.left), 0, width);
        // The left end of the strip is full brightness (1000) and the right end is black (0).
        m_nValue = kScale - x * kScale / width;
    }
    // The colour is always rebuilt from all three HSV numbers, so a drag in either part keeps the
    // other part's choice.
    m_dwSelectColor = ColourOfHsv(m_nHue, m_nSaturation, m_nValue);
    Invalidate();
}

void CColorPaletteUI::DoEvent(TEventUI& event)
{
    // While the mouse is disabled, mouse events go to the parent, or to the base control when
    // there is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent)
            m_pParent->DoEvent(event);
        else
            CControlUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (!IsEnabled())
            return;
        // The part is fixed when the button goes down; later moves outside it are clamped into
        // that same part, not into the other one.
        if (PtInRect(FieldRect(), event.ptMouse))
            m_drag = Part::Field;
        else if (PtInRect(BarRect(), event.ptMouse))
            m_drag = Part::Bar;
        else
            return;
        MoveTo(event.ptMouse);
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_drag != Part::None)
            MoveTo(event.ptMouse);
        return;
    case UIEVENT_BUTTONUP:
        if (m_drag == Part::None)
            return;
        // The release point is applied before the notification, so a handler reading the colour
        // sees the final choice.
        MoveTo(event.ptMouse);
        m_drag = Part::None;
        if (m_pManager)
            m_pManager->SendNotify(this, "colorchanged");
        return;
    default:
        CControlUI::DoEvent(event);
    }
}

void CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "barheight") {
        int height = 0;
        // from_chars leaves height at 0 when the text is not a number, so such a value removes the
        // strip.
        std::from_chars(value.data(), value.data() + value.size(), height);
        SetBarHeight(height);
    } else if (name == "selectcolor") {
        SetSelectColor(ParseColor(value));
    } else if (name == "markercolor") {
        m_dwMarkerColor = ParseColor(value);
        Invalidate();
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CColorPaletteUI::PaintBkColor(HDC hDC)
{
    const RECT field = FieldRect();
    // The floor of 1 keeps the hue division defined; a zero-width field draws no columns.
    const int width = std::max(field.Width(), 1);
    // One column per pixel: the hue at full saturation fading to white.
    for (int x = 0; x < field.Width(); ++x) {
        // Column x shows hue x * 360 / width, held to 359.
        const int hue = std::min(x * kHueRange / width, kHueRange - 1);
        // Each column is one pixel wide, so the gradient runs down it from the saturated hue to
        // opaque white.
        CRenderEngine::DrawGradient(hDC, {field.left + x, field.top, field.left + x + 1, field.bottom},
                                    ColourOfHsv(hue, kScale, kScale), 0xFFFFFFFF, true);
    }
    // The strip runs from the chosen hue and saturation at full brightness down to opaque black.
    if (m_nBarHeight > 0)
        CRenderEngine::DrawGradient(hDC, BarRect(), ColourOfHsv(m_nHue, m_nSaturation, kScale), 0xFF000000,
                                    false);
}

void CColorPaletteUI::PaintStatusImage(HDC hDC)
{
    const RECT field = FieldRect();
    const int r = ToPixels(kMarkerRadius);
    // The inverse of the mapping in MoveTo: hue 359 lands on the last pixel, and hue 180 on a
    // 201-pixel field lands at x = 180 * 200 / 359 = 100.
    const int x = field.left + m_nHue * std::max(field.Width() - 1, 1) / (kHueRange - 1);
    const int y = field.top + (kScale - m_nSaturation) * std::max(field.Height() - 1, 1) / kScale;
    // A black ring first, then a thinner ring in the marker colour inside it, so the marker shows
    // on both light and dark parts of the field.
    CRenderEngine::DrawEllipse(hDC, {x - r, y - r, x + r, y + r}, 2, 0xFF000000);
    CRenderEngine::DrawEllipse(hDC, {x - r + 1, y - r + 1, x + r - 1, y + r - 1}, 1, m_dwMarkerColor);
    if (m_nBarHeight > 0) {
        const RECT bar = BarRect();
        const int bx = bar.left + (kScale - m_nValue) * std::max(bar.Width() - 1, 1) / kScale;
        // The strip's marker is a 5-pixel-wide frame that reaches 2 pixels beyond the strip at the
        // top and bottom.
        CRenderEngine::DrawRect(hDC, {bx - 2, bar.top - 2, bx + 3, bar.bottom + 2}, 2, m_dwMarkerColor);
    }
    // A disabled palette is covered with a translucent mask over the whole item, after the markers
    // are drawn.
    if (!IsEnabled())
        CRenderEngine::DrawColor(hDC, m_rcItem, 0x9016181E);
}

} // namespace dui
