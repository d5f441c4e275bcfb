/*
 * Holds a control's geometry, look and state, and gives the host (IControlHost) the hooks it
 * drives: scaling, focus, timers, notifications and repaint requests. Setters that change only
 * looks store the value and repaint the item rectangle, while those that change size or placement
 * ask the parent to lay out again. Attributes arrive as name/value text through SetAttribute, and
 * ApplyAttributeList feeds it a whole quoted list. Events pass through Event, where OnEvent may
 * swallow them, to DoEvent, which bubbles unhandled ones to the parent. Painting clips background,
 * status image and text to the rounded corners, then draws the border outside that clip.
 */
#include "dui/Control.h"

#include "dui/AccessibleChange.h"
#include "dui/ControlHost.h"
#include "dui/RenderEngine.h"
#include "dui/ResourceManager.h"

#include <algorithm>
#include <charconv>

namespace dui {

namespace {

// Sizes and offsets beyond this are cut, so layout sums of hostile layouts cannot overflow.
constexpr int kMaxExtent = 1 << 20;

// Clamps to ±kMaxExtent (1048576), e.g. 5000000 becomes 1048576 and -3000000 becomes -1048576.
int Limit(int v)
{
    return std::clamp(v, -kMaxExtent, kMaxExtent);
}

// Leading spaces are skipped because from_chars accepts none. On a failed or out-of-range parse v
// stays 0, and trailing text is ignored: "12px" gives 12, "abc" and "+5" give 0.
int ToInt(std::string_view text)
{
    int v = 0;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

} // namespace

CControlUI::CControlUI() = default;

// Accessibility hears of the destruction first, then the host's ReapObjects gets the control, but
// only while it still has a host.
CControlUI::~CControlUI()
{
    NotifyAccessible(this, AccessibleChange::Destroyed);
    if (m_pHost)
        m_pHost->ReapObjects(this);
}

// An unchanged name returns early, so the host is not asked to rename. Otherwise RenameControl
// receives the previous name along with the control.
void CControlUI::SetName(std::string_view name)
{
    if (name == m_sName)
        return;
    std::string old = m_sName;
    m_sName = name;
    if (m_pHost)
        m_pHost->RenameControl(this, old);
}

std::string CControlUI::GetClass() const
{
    return "Control";
}

void* CControlUI::GetInterface(std::string_view name)
{
    return name == "Control" ? this : nullptr;
}

bool CControlUI::Activate()
{
    return IsVisible() && IsEnabled();
}

// A null host clears both m_pHost and the paint manager. Init runs only with init set and a parent
// given, so a control attached without a parent is not initialized here.
void CControlUI::SetManager(IControlHost* manager, CControlUI* parent, bool init)
{
    m_pHost = manager;
    m_pManager = manager ? manager->GetPaintManager() : nullptr;
    m_pParent = parent;
    if (init && m_pParent)
        Init();
}

// With resource text on, m_sText is a key looked up in the resource manager's "text" group rather
// than the text shown. GetToolTip does the same in the "tooltip" group.
std::string CControlUI::GetText() const
{
    return m_bResourceText ? CResourceManager::GetInstance()->GetText(m_sText, "text") : m_sText;
}

std::string CControlUI::GetToolTip() const
{
    return m_bResourceText ? CResourceManager::GetInstance()->GetText(m_sToolTip, "tooltip") : m_sToolTip;
}

// Switching modes can change the displayed string and so its size, hence a relayout request rather
// than a repaint alone.
void CControlUI::SetResourceText(bool resourceText)
{
    if (m_bResourceText == resourceText)
        return;
    m_bResourceText = resourceText;
    NeedUpdate();
}

// Equal text returns early, so neither a repaint nor an accessibility name event fires.
void CControlUI::SetText(std::string_view text)
{
    if (m_sText == text)
        return;
    m_sText = text;
    Invalidate();
    NotifyAccessible(this, AccessibleChange::Name);
}

// Unlike SetText there is no repaint, as the tooltip is not drawn by DoPaint.
void CControlUI::SetToolTip(std::string_view text)
{
    if (m_sToolTip == text)
        return;
    m_sToolTip = text;
    NotifyAccessible(this, AccessibleChange::Name);
}

// This and the following look setters store without comparing, repaint the item rectangle, and
// never request a relayout.
void CControlUI::SetFont(int index)
{
    m_iFont = index;
    Invalidate();
}

void CControlUI::SetTextColor(DWORD color)
{
    m_dwTextColor = color;
    Invalidate();
}

void CControlUI::SetDisabledTextColor(DWORD color)
{
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CControlUI::SetTextStyle(UINT style)
{
    m_uTextStyle = style;
    Invalidate();
}

void CControlUI::SetTextPadding(RECT rc)
{
    m_rcTextPadding = rc;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD color)
{
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBkColor2(DWORD color)
{
    m_dwBackColor2 = color;
    Invalidate();
}

void CControlUI::SetBkImage(std::string_view image)
{
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetForeImage(std::string_view image)
{
    m_sForeImage = image;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD color)
{
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD color)
{
    m_dwFocusBorderColor = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size)
{
    m_nBorderSize = size;
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE round)
{
    m_cxyBorderRound = round;
    Invalidate();
}

// The image is placed in the item rectangle and clipped to m_rcPaint, which DoPaint sets before
// any painter runs.
bool CControlUI::DrawImage(HDC hDC, std::string_view image, std::string_view modify)
{
    return CRenderEngine::DrawImageString(hDC, m_pHost, m_rcItem, m_rcPaint, image, modify);
}

// An inverted rectangle collapses to zero size, e.g. left 50, right 30 becomes right 50. When the
// rectangle moves, the old area is invalidated before the change and the new one after, so both
// get repainted.
void CControlUI::SetPos(RECT rc, bool needInvalidate)
{
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    if (needInvalidate && !(rc == m_rcItem))
        Invalidate();
    m_rcItem = rc;
    m_bUpdateNeeded = false;
    if (needInvalidate)
        Invalidate();
}

// Padding, offsets and sizes pass through Limit and then ask the parent to lay out again, since
// they change the parent's layout and not this control alone.
void CControlUI::SetPadding(RECT rc)
{
    m_rcPadding = {Limit(rc.left), Limit(rc.top), Limit(rc.right), Limit(rc.bottom)};
    NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy)
{
    m_cXY = {Limit(xy.cx), Limit(xy.cy)};
    NeedParentUpdate();
}

// A negative width is ignored and the previous value kept; the other min/max/fixed setters below
// follow the same rule.
void CControlUI::SetFixedWidth(int cx)
{
    if (cx < 0)
        return;
    m_cxyFixed.cx = Limit(cx);
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy)
{
    if (cy < 0)
        return;
    m_cxyFixed.cy = Limit(cy);
    NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx)
{
    if (cx < 0)
        return;
    m_cxyMin.cx = Limit(cx);
    NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx)
{
    if (cx < 0)
        return;
    m_cxyMax.cx = Limit(cx);
    NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy)
{
    if (cy < 0)
        return;
    m_cxyMin.cy = Limit(cy);
    NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy)
{
    if (cy < 0)
        return;
    m_cxyMax.cy = Limit(cy);
    NeedParentUpdate();
}

// The offered size is ignored: the answer is the fixed size scaled to pixels, so 0 in either axis
// means no fixed size there.
SIZE CControlUI::EstimateSize(SIZE)
{
    return ToPixels(m_cxyFixed);
}

// Without a host every conversion passes the value through unscaled.
int CControlUI::ToPixels(int value) const
{
    return m_pHost ? m_pHost->ScaleValue(value) : value;
}

RECT CControlUI::ToPixels(const RECT& rc) const
{
    return m_pHost ? m_pHost->ScaleRect(rc) : rc;
}

SIZE CControlUI::ToPixels(SIZE size) const
{
    return m_pHost ? m_pHost->ScaleSize(size) : size;
}

int CControlUI::FromPixels(int pixels) const
{
    return m_pHost ? m_pHost->UnscaleValue(pixels) : pixels;
}

// Effective visibility is compared before and after the change, so relayout and the accessibility
// event happen only when IsVisible() actually flips. Hiding drops both the focus flag and the
// host's focus.
void CControlUI::SetVisible(bool visible)
{
    if (m_bVisible == visible)
        return;
    bool wasVisible = IsVisible();
    m_bVisible = visible;
    if (m_bFocused && !visible)
        m_bFocused = false;
    if (!visible && m_pHost && m_pHost->GetFocus() == this)
        m_pHost->SetFocus(nullptr);
    if (IsVisible() != wasVisible) {
        NeedParentUpdate();
        NotifyAccessible(this, AccessibleChange::State);
    }
}

// No relayout and no early return on an equal value; only the host focus is dropped when hiding.
void CControlUI::SetInternVisible(bool visible)
{
    m_bInternVisible = visible;
    if (!visible && m_pHost && m_pHost->GetFocus() == this)
        m_pHost->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    if (!enabled && m_pHost && m_pHost->GetFocus() == this)
        m_pHost->SetFocus(nullptr);
    Invalidate();
    NotifyAccessible(this, AccessibleChange::State);
}

void CControlUI::SetMouseEnabled(bool enabled)
{
    m_bMouseEnabled = enabled;
}

void CControlUI::SetKeyboardEnabled(bool enabled)
{
    m_bKeyboardEnabled = enabled;
}

void CControlUI::SetFocus()
{
    if (m_pHost)
        m_pHost->SetFocus(this);
}

void CControlUI::SetFloat(bool isFloat)
{
    if (m_bFloat == isFloat)
        return;
    m_bFloat = isFloat;
    NeedParentUpdate();
}

// Fails without a host; KillTimer likewise does nothing then.
bool CControlUI::SetTimer(UINT id, UINT elapseMs)
{
    return m_pHost && m_pHost->SetTimer(this, id, elapseMs);
}

void CControlUI::KillTimer(UINT id)
{
    if (m_pHost)
        m_pHost->KillTimer(this, id);
}

// The address of the local name is passed as data for the lambda to compare against. On a plain
// control only the control itself is tested; overrides such as the container's also reach
// children.
CControlUI* CControlUI::FindSubControl(std::string_view name)
{
    return FindControl(
        [](CControlUI* control, void* data) {
            return control->GetName() == *static_cast<std::string_view*>(data) ? control : nullptr;
        },
        &name, UIFIND_ALL);
}

// Each requested flag filters in turn. With UIFIND_HITTEST, data must point to a POINT, and proc
// receives that same pointer.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags)
{
    if ((flags & UIFIND_VISIBLE) && !IsVisible())
        return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled())
        return nullptr;
    if ((flags & UIFIND_HITTEST) && (!m_bMouseEnabled || !PtInRect(m_rcItem, *static_cast<POINT*>(data))))
        return nullptr;
    return proc(this, data);
}

// Hidden or hostless controls request no repaint.
void CControlUI::Invalidate()
{
    if (!IsVisible() || !m_pHost)
        return;
    m_pHost->Invalidate(m_rcItem);
}

// The flag set here is cleared by SetPos once layout has placed the control.
void CControlUI::NeedUpdate()
{
    if (!IsVisible())
        return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pHost)
        m_pHost->NeedUpdate();
}

// A control with a parent marks the parent for layout; a root marks itself. The host is told in
// both cases.
void CControlUI::NeedParentUpdate()
{
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pHost)
        m_pHost->NeedUpdate();
}

void CControlUI::Init()
{
    DoInit();
}

// OnEvent returning false stops the event before DoEvent.
void CControlUI::Event(TEventUI& event)
{
    if (OnEvent && !OnEvent(event))
        return;
    DoEvent(event);
}

// Enter and leave count as handled even on a disabled control, but only an enabled one changes the
// hot bit and repaints.
bool CControlUI::TrackHot(const TEventUI& event, UINT& state)
{
    if (event.Type != UIEVENT_MOUSEENTER && event.Type != UIEVENT_MOUSELEAVE)
        return false;
    if (IsEnabled()) {
        if (event.Type == UIEVENT_MOUSEENTER)
            state |= UISTATE_HOT;
        else
            state &= ~UISTATE_HOT;
        Invalidate();
    }
    return true;
}

// Cursor, focus and timer events stop here, and a timer becomes a host notification carrying
// wParam and lParam. Every other event is passed up to the parent's DoEvent.
void CControlUI::DoEvent(TEventUI& event)
{
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        return;
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        Invalidate();
        return;
    case UIEVENT_TIMER:
        if (m_pHost)
            m_pHost->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam, false);
        return;
    default:
        break;
    }
    if (m_pParent)
        m_pParent->DoEvent(event);
}

void CControlUI::SetAttribute(std::string_view name, std::string_view value)
{
    RECT rc;
    SIZE sz;
    // "10,20,110,60" gives offset (10,20), width 100 and height 40; a reversed pair yields 0
    // rather than a negative size.
    if (name == "pos") {
        ParseRect(value, rc);
        SetFixedXY({rc.left, rc.top});
        SetFixedWidth(std::max(0, rc.right - rc.left));
        SetFixedHeight(std::max(0, rc.bottom - rc.top));
    } else if (name == "padding") {
        ParseRect(value, rc);
        SetPadding(rc);
    } else if (name == "bkcolor" || name == "bkcolor1") {
        SetBkColor(ParseColor(value));
    } else if (name == "bkcolor2") {
        SetBkColor2(ParseColor(value));
    } else if (name == "bordercolor") {
        SetBorderColor(ParseColor(value));
    } else if (name == "focusbordercolor") {
        SetFocusBorderColor(ParseColor(value));
    } else if (name == "bordersize") {
        SetBorderSize(ToInt(value));
    } else if (name == "borderround") {
        ParseSize(value, sz);
        SetBorderRound(sz);
    } else if (name == "bkimage") {
        SetBkImage(value);
    } else if (name == "foreimage") {
        SetForeImage(value);
    } else if (name == "width") {
        SetFixedWidth(ToInt(value));
    } else if (name == "height") {
        SetFixedHeight(ToInt(value));
    } else if (name == "minwidth") {
        SetMinWidth(ToInt(value));
    } else if (name == "minheight") {
        SetMinHeight(ToInt(value));
    } else if (name == "maxwidth") {
        SetMaxWidth(ToInt(value));
    } else if (name == "maxheight") {
        SetMaxHeight(ToInt(value));
    } else if (name == "name") {
        SetName(value);
    } else if (name == "text") {
        SetText(value);
    } else if (name == "tooltip") {
        SetToolTip(value);
    } else if (name == "accname") {
        SetAccessibleNameKey(value);
    } else if (name == "accrole") {
        // Unknown names fall through every branch and are ignored.
        m_sAccRole = value;
    } else if (name == "cursor") {
        int cursor = UICURSOR_ARROW;
        ParseCursor(value, cursor);
        SetCursor(cursor);
    } else if (name == "resourcetext") {
        SetResourceText(ParseBool(value));
    } else if (name == "userdata") {
        SetUserData(value);
    } else if (name == "enabled") {
        SetEnabled(ParseBool(value));
    } else if (name == "mouse") {
        SetMouseEnabled(ParseBool(value));
    } else if (name == "keyboard") {
        SetKeyboardEnabled(ParseBool(value));
    } else if (name == "visible") {
        SetVisible(ParseBool(value));
    } else if (name == "float") {
        SetFloat(ParseBool(value));
    } else if (name == "font") {
        SetFont(ToInt(value));
    } else if (name == "textcolor") {
        SetTextColor(ParseColor(value));
    } else if (name == "disabledtextcolor") {
        SetDisabledTextColor(ParseColor(value));
    } else if (name == "textpadding") {
        ParseRect(value, rc);
        SetTextPadding(rc);
    } else if (name == "align") {
        // The horizontal bits are cleared first, so a value with neither word leaves DT_LEFT, and
        // other style bits survive.
        UINT style = m_uTextStyle & ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (value.find("center") != std::string_view::npos)
            style |= DT_CENTER;
        else if (value.find("right") != std::string_view::npos)
            style |= DT_RIGHT;
        SetTextStyle(style);
    } else if (name == "valign") {
        UINT style = m_uTextStyle & ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        // Either spelling gives vertical centering, else "bottom", else the cleared bits leave
        // DT_TOP.
        if (value.find("vcenter") != std::string_view::npos || value.find("center") != std::string_view::npos)
            style |= DT_VCENTER;
        else if (value.find("bottom") != std::string_view::npos)
            style |= DT_BOTTOM;
        SetTextStyle(style);
    } else if (name == "endellipsis") {
        SetTextStyle(ParseBool(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
    } else if (name == "multiline" || name == "wordbreak") {
        // Word break and single line are kept mutually exclusive: turning one on clears the other.
        SetTextStyle(ParseBool(value) ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK)
                                      : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
    }
}

// Pairs look like name="value" or name='value', separated by whitespace. The first malformed pair
// stops parsing, and pairs before it stay applied. There is no escaping: a value ends at the next
// matching quote, so width="40" text='a"b' sets width 40 and text a"b.
void CControlUI::ApplyAttributeList(std::string_view list)
{
    size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() &&
               (list[pos] == ' ' || list[pos] == '\t' || list[pos] == '\n' || list[pos] == '\r'))
            ++pos;
        size_t eq = list.find('=', pos);
        if (eq == std::string_view::npos)
            return;
        std::string_view name = list.substr(pos, eq - pos);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        size_t open = eq + 1;
        while (open < list.size() && list[open] == ' ')
            ++open;
        if (open >= list.size() || (list[open] != '"' && list[open] != '\''))
            return;
        char quote = list[open];
        size_t close = list.find(quote, open + 1);
        if (close == std::string_view::npos)
            return;
        SetAttribute(name, list.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    // m_rcPaint is kept for the painters below; with no overlap nothing is drawn.
    if (!IntersectRect(m_rcPaint, rcPaint, m_rcItem))
        return;
    // The rounded clip matters only where the part painted reaches a corner; elsewhere it costs a path.
    const SIZE round = ToPixels(m_cxyBorderRound);
    const bool rounded = (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) &&
                         !ClearOfCorners(m_rcPaint, m_rcItem, {round.cx / 2 + 1, round.cy / 2 + 1});
    if (rounded) {
        hDC->Save();
        hDC->ClipRoundRect(m_rcItem, round.cx, round.cy);
    }
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    // The border is drawn after the clip is restored, so the rounded clip never cuts it.
    if (rounded)
        hDC->Restore();
    PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC)
{
    // 0 means no background. With a second color the gradient spans the whole item rectangle so it
    // stays aligned; a solid fill needs only the painted part.
    if (m_dwBackColor == 0)
        return;
    if (m_dwBackColor2 != 0)
        CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
    else
        CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC)
{
    if (!m_sBkImage.empty())
        DrawImage(hDC, m_sBkImage);
}

// Draws nothing here; subclasses supply state images.
void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC hDC)
{
    // The emptiness test is on the stored string, but GetText is what gets drawn, so a resource
    // key is drawn as its looked-up text.
    if (m_sText.empty())
        return;
    DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    // A color of 0 falls back to the host's default font or disabled color, matching the enabled
    // state.
    if (color == 0 && m_pHost)
        color = IsEnabled() ? m_pHost->GetDefaultFontColor() : m_pHost->GetDefaultDisabledColor();
    CRenderEngine::DrawText(hDC, m_pHost, DeflateRect(m_rcItem, ToPixels(m_rcTextPadding)), GetText(), color,
                            m_iFont, m_uTextStyle);
}

bool CControlUI::PaintReachesEdge(int width) const
{
    // A line that wide along the edge, its rounded corners and one pixel of antialiasing.
    const SIZE round = ToPixels(m_cxyBorderRound);
    const int reach = std::max({width, round.cx / 2, round.cy / 2}) + 1;
    // Width 2 with a 10x10 round gives reach max(2,5,5)+1 = 6. Item (0,0,100,100) deflates to
    // (6,6,94,94), so a paint rectangle (20,20,50,50) lies within it and the answer is false.
    return !RectWithin(m_rcPaint, DeflateRect(m_rcItem, {reach, reach, reach, reach}));
}

void CControlUI::PaintBorder(HDC hDC)
{
    if (m_nBorderSize <= 0)
        return;
    // The focus color wins only when focused and set; otherwise the plain border color is used,
    // and 0 means no border.
    DWORD color = (IsFocused() && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
    if (color == 0)
        return;
    // A border stays at least one pixel wide at any scale.
    int size = std::max(1, ToPixels(m_nBorderSize));
    SIZE round = ToPixels(m_cxyBorderRound);
    if (!PaintReachesEdge(size))
        return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, size, round.cx, round.cy, color);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, size, color);
}

} // namespace dui
