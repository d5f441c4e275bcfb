/*
 * Implements the base container, which owns an ordered list of child controls and up to two scroll
 * bars. Children are placed in one of three ways: filling the client area, at fixed offsets when
 * floating, or along a line through LayoutLine. Finds and hit tests walk into the children,
 * scrolling moves every visible non-floating child by the change in offset, and layout subtracts
 * the current offset when it places children. New children are initialised through the manager
 * when there is one; removal detaches, defers or deletes them depending on doNotDestroy and
 * m_bAutoDestroy. Painting asks ChildrenNear for candidates, which come from a CChildGrid synced
 * once per paint pass when there are at least 16 children.
 */
#include "dui/Container.h"

#include "dui/ChildGrid.h"
#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"
#include "dui/ScrollBar.h"

#include <algorithm>
#include <charconv>

namespace dui {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    // Children go first, while the container is still whole, and the scroll bars after them.
    RemoveAll();
    delete m_pVerticalScrollBar;
    delete m_pHorizontalScrollBar;
}

std::string CContainerUI::GetClass() const
{
    return "Container";
}

void* CContainerUI::GetInterface(std::string_view name)
{
    if (name == "IContainer")
        return static_cast<IContainerUI*>(this);
    if (name == "Container")
        return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const
{
    // An index out of range, -1 included, gives nullptr rather than failing, and callers such as
    // the combo rely on that.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const
{
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index)
{
    int current = GetItemIndex(control);
    // The target index is checked against the current count and means the final position; the item
    // is taken out first and then inserted there.
    if (current < 0 || index < 0 || index >= GetCount())
        return false;
    m_items.erase(m_items.begin() + current);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

bool CContainerUI::Add(CControlUI* control)
{
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index)
{
    // Only a child of this container can be among its items already: a new one costs no search.
    if (!control || index < 0 || index > GetCount() ||
        (control->GetParent() == this && GetItemIndex(control) >= 0))
        return false;
    // After the insert, a container with a manager initialises the child through it with this as
    // the parent; without one, only the parent is set.
    m_items.insert(m_items.begin() + index, control);
    if (m_pManager)
        m_pManager->InitControls(control, this);
    else
        control->SetManager(nullptr, this, false);
    // A child added to a hidden container is marked internally hidden at once.
    if (IsVisible())
        NeedUpdate();
    else
        control->SetInternVisible(false);
    return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy)
{
    return RemoveAt(GetItemIndex(control), doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy)
{
    CControlUI* control = GetItemAt(index);
    if (!control)
        return false;
    m_items.erase(m_items.begin() + index);
    if (m_pManager)
        m_pManager->ReapObjects(control);
    // Only detached: the container no longer owns it, and the caller does.
    if (doNotDestroy || !m_bAutoDestroy) {
        control->SetManager(nullptr, nullptr, false);
    } else if (m_pManager) {
        // With a manager, deleting the child is handed to its delayed cleanup instead of being
        // done here.
        m_pManager->AddDelayedCleanup(control);
    } else {
        delete control;
    }
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll()
{
    while (!m_items.empty())
        RemoveAt(GetCount() - 1);
}

void CContainerUI::SetInset(RECT rc)
{
    m_rcInset = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding)
{
    m_iChildPadding = padding;
    NeedUpdate();
}

void CContainerUI::SetVisible(bool visible)
{
    // An unchanged flag returns early and does not walk the children.
    if (m_bVisible == visible)
        return;
    CControlUI::SetVisible(visible);
    for (CControlUI* item : m_items)
        item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible)
{
    CControlUI::SetInternVisible(visible);
    for (CControlUI* item : m_items)
        item->SetInternVisible(IsVisible());
}

void CContainerUI::SetManager(IControlHost* manager, CControlUI* parent, bool init)
{
    // The base is set up without init, so Init for this container runs only after its children and
    // bars have the manager, and only when a parent is given.
    CControlUI::SetManager(manager, parent, false);
    for (CControlUI* item : m_items)
        item->SetManager(manager, this, init);
    if (m_pVerticalScrollBar)
        m_pVerticalScrollBar->SetManager(manager, this, init);
    if (m_pHorizontalScrollBar)
        m_pHorizontalScrollBar->SetManager(manager, this, init);
    if (init && parent)
        Init();
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags)
{
    if ((flags & UIFIND_VISIBLE) && !IsVisible())
        return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled())
        return nullptr;
    // For hit tests, data is the point being tested.
    if ((flags & UIFIND_HITTEST) && !PtInRect(m_rcItem, *static_cast<POINT*>(data)))
        return nullptr;
    if ((flags & UIFIND_HITTEST) && !m_bMouseChildEnabled) {
        // Children that take no mouse input stop the hit test here: the container itself answers,
        // or nothing does.
        return m_bMouseEnabled ? proc(this, data) : nullptr;
    }
    if (flags & UIFIND_ME_FIRST) {
        if (CControlUI* found = CControlUI::FindControl(proc, data, flags))
            return found;
    }
    // The scroll bars are tried before the children because they cover the children's edge.
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (!bar)
            continue;
        if (CControlUI* found = bar->FindControl(proc, data, flags))
            return found;
    }
    if (flags & UIFIND_HITTEST) {
        // Only children inside the client area are hit; floating children anywhere in the item.
        POINT pt = *static_cast<POINT*>(data);
        RECT client = ClientRect();
        // From the last child to the first, so a later child, which paints over earlier ones, wins
        // the hit.
        for (int i = GetCount() - 1; i >= 0; --i) {
            CControlUI* item = m_items[i];
            // A point in the inset or scroll-bar area reaches only floating children.
            if (!item->IsFloat() && !PtInRect(client, pt))
                continue;
            if (CControlUI* found = item->FindControl(proc, data, flags))
                return found;
        }
    } else if (flags & UIFIND_TOP_FIRST) {
        for (int i = GetCount() - 1; i >= 0; --i) {
            if (CControlUI* found = m_items[i]->FindControl(proc, data, flags))
                return found;
        }
    } else {
        for (CControlUI* item : m_items) {
            if (CControlUI* found = item->FindControl(proc, data, flags))
                return found;
        }
    }
    // Without UIFIND_ME_FIRST the container itself is tried last.
    if (!(flags & UIFIND_ME_FIRST))
        return CControlUI::FindControl(proc, data, flags);
    return nullptr;
}

RECT CContainerUI::ClientRect() const
{
    // The client area is the item minus the inset, less the visible vertical bar on the right and
    // the visible horizontal bar at the bottom.
    RECT rc = DeflateRect(m_rcItem, ToPixels(m_rcInset));
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
        rc.right -= ToPixels(m_pVerticalScrollBar->GetFixedWidth());
    if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
        rc.bottom -= ToPixels(m_pHorizontalScrollBar->GetFixedHeight());
    return rc;
}

// When min exceeds max, min wins: Clamp(5, 10, 3) gives 10.
int CContainerUI::Clamp(int value, int minValue, int maxValue)
{
    return std::max(minValue, std::min(value, maxValue));
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate)
{
    CControlUI::SetPos(rc, needInvalidate);
    if (m_items.empty())
        return;
    RECT client = ClientRect();
    // Every visible non-floating child gets the whole client area less its own padding, with no
    // repaint of its own.
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = m_items[i];
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        item->SetPos(DeflateRect(client, ToPixels(item->GetPadding())), false);
    }
}

void CContainerUI::SetFloatPos(int index)
{
    CControlUI* item = GetItemAt(index);
    if (!item || !item->IsVisible())
        return;
    SIZE xy = ToPixels(item->GetFixedXY());
    int cx = ToPixels(item->GetFixedWidth());
    int cy = ToPixels(item->GetFixedHeight());
    // A negative offset counts from the far edge: x = -10, width 50 and right = 300 give left =
    // 240, so the child ends 10 pixels from the right.
    int left = xy.cx >= 0 ? m_rcItem.left + xy.cx : m_rcItem.right + xy.cx - cx;
    int top = xy.cy >= 0 ? m_rcItem.top + xy.cy : m_rcItem.bottom + xy.cy - cy;
    item->SetPos({left, top, left + cx, top + cy}, false);
}

void CContainerUI::DoEvent(TEventUI& event)
{
    // The vertical bar takes the wheel first; the horizontal one gets it only when no vertical bar
    // is visible.
    if (event.Type == UIEVENT_SCROLLWHEEL && m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
        if ((event.wParam & 0xFFFF) == SB_LINEUP)
            LineUp();
        else
            LineDown();
        return;
    }
    if (event.Type == UIEVENT_SCROLLWHEEL && m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
        if ((event.wParam & 0xFFFF) == SB_LINEUP)
            LineLeft();
        else
            LineRight();
        return;
    }
    CControlUI::DoEvent(event);
}

SIZE CContainerUI::GetScrollPos() const
{
    // A hidden or missing bar reports position 0, and reports a range of 0 below.
    return {
        m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible() ? m_pHorizontalScrollBar->GetScrollPos()
                                                                      : 0,
        m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() ? m_pVerticalScrollBar->GetScrollPos() : 0};
}

SIZE CContainerUI::GetScrollRange() const
{
    return {m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()
                ? m_pHorizontalScrollBar->GetScrollRange()
                : 0,
            m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() ? m_pVerticalScrollBar->GetScrollRange()
                                                                      : 0};
}

void CContainerUI::SetScrollPos(SIZE pos)
{
    SIZE range = GetScrollRange();
    // The request is clamped to the range, and a clamped position equal to the old one changes
    // nothing and sends nothing.
    pos.cx = Clamp(pos.cx, 0, range.cx);
    pos.cy = Clamp(pos.cy, 0, range.cy);
    SIZE old = GetScrollPos();
    if (pos.cx == old.cx && pos.cy == old.cy)
        return;
    if (m_pVerticalScrollBar)
        m_pVerticalScrollBar->SetScrollPos(pos.cy);
    if (m_pHorizontalScrollBar)
        m_pHorizontalScrollBar->SetScrollPos(pos.cx);
    // Children move by old minus new: scrolling down by 20 gives dy = -20, so the content moves
    // up.
    int dx = old.cx - pos.cx;
    int dy = old.cy - pos.cy;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // Floating children stay where they are while the content scrolls.
        item->SetPos(OffsetRect(item->GetPos(), dx, dy), false);
    }
    Invalidate();
    if (m_pManager)
        m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL);
}

void CContainerUI::ScrollBy(int dx, int dy)
{
    SIZE pos = GetScrollPos();
    pos.cx += dx;
    pos.cy += dy;
    SetScrollPos(pos);
}

int CContainerUI::LineSizeOf(const CScrollBarUI* bar) const
{
    // Without a bar a line is 8 units, scaled to pixels.
    return ToPixels(bar ? bar->GetLineSize() : 8);
}

int CContainerUI::PageSize() const
{
    // At least one pixel, so a page step never stands still.
    return std::max(1, ClientRect().Height());
}

void CContainerUI::LineUp()
{
    ScrollBy(0, -LineSizeOf(m_pVerticalScrollBar));
}
void CContainerUI::LineDown()
{
    ScrollBy(0, LineSizeOf(m_pVerticalScrollBar));
}
void CContainerUI::PageUp()
{
    ScrollBy(0, -PageSize());
}
void CContainerUI::PageDown()
{
    ScrollBy(0, PageSize());
}
void CContainerUI::LineLeft()
{
    ScrollBy(-LineSizeOf(m_pHorizontalScrollBar), 0);
}
void CContainerUI::LineRight()
{
    ScrollBy(LineSizeOf(m_pHorizontalScrollBar), 0);
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal)
{
    // New bars start hidden, and ProcessScrollBar shows them once the content overflows.
    if (vertical && !m_pVerticalScrollBar) {
        m_pVerticalScrollBar = new CScrollBarUI;
        m_pVerticalScrollBar->SetOwner(this);
        m_pVerticalScrollBar->SetManager(m_pManager, this, false);
        m_pVerticalScrollBar->SetVisible(false);
    } else if (!vertical && m_pVerticalScrollBar) {
        delete m_pVerticalScrollBar;
        m_pVerticalScrollBar = nullptr;
    }
    if (horizontal && !m_pHorizontalScrollBar) {
        m_pHorizontalScrollBar = new CScrollBarUI;
        m_pHorizontalScrollBar->SetHorizontal(true);
        m_pHorizontalScrollBar->SetOwner(this);
        m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
        m_pHorizontalScrollBar->SetVisible(false);
    } else if (!horizontal && m_pHorizontalScrollBar) {
        delete m_pHorizontalScrollBar;
        m_pHorizontalScrollBar = nullptr;
    }
    NeedUpdate();
}

bool CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired)
{
    bool changed = false;
    if (m_pVerticalScrollBar) {
        // The bar is needed when the content is longer than the room, and the excess becomes its
        // range: 450 needed in 300 gives a range of 150.
        bool need = cyRequired > rc.Height();
        if (need != m_pVerticalScrollBar->IsVisible()) {
            m_pVerticalScrollBar->SetVisible(need);
            changed = true;
        }
        if (need) {
            m_pVerticalScrollBar->SetScrollRange(cyRequired - rc.Height());
            int w = ToPixels(m_pVerticalScrollBar->GetFixedWidth());
            // The vertical bar takes a strip on the right, as wide as its fixed width, for the
            // full height of rc.
            m_pVerticalScrollBar->SetPos({rc.right - w, rc.top, rc.right, rc.bottom}, false);
        } else {
            m_pVerticalScrollBar->SetScrollRange(0);
            // A bar that is no longer needed is reset to range 0 and position 0.
            m_pVerticalScrollBar->SetScrollPos(0);
        }
    }
    if (m_pHorizontalScrollBar) {
        bool need = cxRequired > rc.Width();
        if (need != m_pHorizontalScrollBar->IsVisible()) {
            m_pHorizontalScrollBar->SetVisible(need);
            changed = true;
        }
        if (need) {
            m_pHorizontalScrollBar->SetScrollRange(cxRequired - rc.Width());
            int h = ToPixels(m_pHorizontalScrollBar->GetFixedHeight());
            int right = rc.right;
            // The horizontal bar stops short of a visible vertical bar, so the two do not overlap
            // in the corner.
            if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
                right -= ToPixels(m_pVerticalScrollBar->GetFixedWidth());
            m_pHorizontalScrollBar->SetPos({rc.left, rc.bottom - h, right, rc.bottom}, false);
        } else {
            m_pHorizontalScrollBar->SetScrollRange(0);
            m_pHorizontalScrollBar->SetScrollPos(0);
        }
    }
    // True when a bar appeared or disappeared, which changes the client area and calls for another
    // layout.
    return changed;
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value)
{
    int v = 0;
    if (name == "inset") {
        RECT rc;
        ParseRect(value, rc);
        SetInset(rc);
    } else if (name == "childpadding") {
        // v stays 0 when the text is not a number.
        std::from_chars(value.data(), value.data() + value.size(), v);
        SetChildPadding(v);
    } else if (name == "disabledmaskcolor") {
        m_dwDisabledMaskColor = ParseColor(value);
        Invalidate();
    } else if (name == "mousechild") {
        SetMouseChildEnabled(ParseBool(value));
    } else if (name == "vscrollbar") {
        EnableScrollBar(ParseBool(value), m_pHorizontalScrollBar != nullptr);
    } else if (name == "hscrollbar") {
        EnableScrollBar(m_pVerticalScrollBar != nullptr, ParseBool(value));
    } else if (name == "vscrollbarstyle") {
        // A style creates its bar first if there is none, so the attribute list always has a bar
        // to apply to.
        EnableScrollBar(true, m_pHorizontalScrollBar != nullptr);
        m_pVerticalScrollBar->ApplyAttributeList(value);
    } else if (name == "hscrollbarstyle") {
        EnableScrollBar(m_pVerticalScrollBar != nullptr, true);
        m_pHorizontalScrollBar->ApplyAttributeList(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

namespace {

// Narrows the painter's clip from `current` to `part` for its lifetime; nothing when they are the same.
class ScopedClip
{
public:
    // When the part equals the current clip, m_hDC stays null and neither a save nor a restore
    // happens.
    ScopedClip(HDC hDC, const RECT& part, const RECT& current) : m_hDC(part == current ? nullptr : hDC)
    {
        if (m_hDC) {
            m_hDC->Save();
            m_hDC->ClipRect(part);
        }
    }
    ~ScopedClip()
    {
        if (m_hDC)
            m_hDC->Restore();
    }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    HDC m_hDC;
};

} // namespace

const std::vector<CControlUI*>& CContainerUI::ChildrenNear(const RECT& rc)
{
    // Below 16 children any grid is dropped and every child is returned.
    if (m_items.size() < CChildGrid::kMinChildren) {
        m_pGrid.reset();
        return m_items;
    }
    if (!m_pGrid)
        m_pGrid = std::make_unique<CChildGrid>();
    // Once a pass: nothing moves while a pass paints its parts (without a window, every time).
    const uint64_t pass = m_pManager ? m_pManager->GetPaintPass() : 0;
    // A pass of 0 (no manager) syncs on every call; otherwise the grid is synced only on the first
    // call of each paint pass.
    if (pass == 0 || pass != m_gridPass) {
        m_pGrid->Sync(m_items);
        m_gridPass = pass;
    }
    // The result lives in m_near and is valid only until the next call.
    m_pGrid->Find(rc, m_near);
    return m_near;
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    RECT rcTemp;
    // A container outside the painted part paints nothing, its bars and mask included.
    if (!IntersectRect(rcTemp, rcPaint, m_rcItem))
        return;
    CControlUI::DoPaint(hDC, rcPaint);
    if (!m_items.empty()) {
        // The painter already clips to rcPaint (the manager and every container clip to the part they
        // hand on), so only a narrower part takes a clip of its own: a save and a clip for every
        // container of every small repaint add up.
        const ScopedClip own(hDC, rcTemp, rcPaint);
        // Children outside the part are not even looked at (a container of many children looks them up
        // in a grid of their rectangles).
        const std::vector<CControlUI*>& near = ChildrenNear(rcTemp);
        RECT client = ClientRect();
        RECT clip;
        // Non-floating children are clipped to the client area, so they never paint over the inset
        // or the bars.
        if (IntersectRect(clip, rcTemp, client)) {
            const ScopedClip inner(hDC, clip, rcTemp);
            for (CControlUI* item : near) {
                if (!item->IsVisible() || item->IsFloat())
                    continue;
                RECT itemClip;
                if (!IntersectRect(itemClip, clip, item->GetPos()))
                    continue;
                // Each child is given the clipped part as its paint rectangle, and the grid's
                // extra candidates are dropped by the test above.
                item->DoPaint(hDC, clip);
            }
        }
        // Floating children paint after the others and over the whole item part, inset and bar
        // areas included.
        for (CControlUI* item : near) {
            if (!item->IsVisible() || !item->IsFloat())
                continue;
            RECT itemClip;
            if (!IntersectRect(itemClip, rcTemp, item->GetPos()))
                continue;
            item->DoPaint(hDC, rcTemp);
        }
    }
    // The bars paint after the children, so they are drawn on top of them.
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (bar && bar->IsVisible())
            bar->DoPaint(hDC, rcPaint);
    }
    // A disabled container with a mask colour covers itself and its children with that colour,
    // rounded like its border and clipped to the part.
    if (!IsEnabled() && m_dwDisabledMaskColor != 0) {
        hDC->Save();
        hDC->ClipRect(rcTemp);
        const SIZE round = ToPixels(m_cxyBorderRound);
        CRenderEngine::FillRoundRect(hDC, m_rcItem, round.cx, round.cy, m_dwDisabledMaskColor);
        hDC->Restore();
    }
}

} // namespace dui

namespace dui {

namespace {

// Reads and writes a size along the line (main) or across it (cross); limits in pixels of the owner's scale.
struct Axis
{
    // True makes the main axis vertical (y), and false makes it horizontal (x).
    bool vertical;
    const CControlUI* owner;
    int Main(SIZE s) const { return vertical ? s.cy : s.cx; }
    int Cross(SIZE s) const { return vertical ? s.cx : s.cy; }
    int Before(const RECT& r) const { return vertical ? r.top : r.left; }
    int After(const RECT& r) const { return vertical ? r.bottom : r.right; }
    int CrossBefore(const RECT& r) const { return vertical ? r.left : r.top; }
    int CrossAfter(const RECT& r) const { return vertical ? r.right : r.bottom; }
    int MinMain(const CControlUI* c) const
    {
        return owner->ToPixels(vertical ? c->GetMinHeight() : c->GetMinWidth());
    }
    int MaxMain(const CControlUI* c) const
    {
        return owner->ToPixels(vertical ? c->GetMaxHeight() : c->GetMaxWidth());
    }
    int MinCross(const CControlUI* c) const
    {
        return owner->ToPixels(vertical ? c->GetMinWidth() : c->GetMinHeight());
    }
    int MaxCross(const CControlUI* c) const
    {
        return owner->ToPixels(vertical ? c->GetMaxWidth() : c->GetMaxHeight());
    }
    SIZE Make(int main, int cross) const { return vertical ? SIZE{cross, main} : SIZE{main, cross}; }
    // Turns positions and sizes along and across the line back into a rectangle in x and y.
    RECT MakeRect(int mainPos, int crossPos, int main, int cross) const
    {
        return vertical ? RECT{crossPos, mainPos, crossPos + cross, mainPos + main}
                        : RECT{mainPos, crossPos, mainPos + main, crossPos + cross};
    }
};

} // namespace

// Lays the children out in a row or a column in two passes and returns the length they use along
// the line. The first pass sums the fixed sizes, paddings and gaps and counts the children whose
// estimated size along the line is 0. The second pass places each child and gives those children
// equal shares of what is left.
int CContainerUI::LayoutLine(RECT rc, bool vertical)
{
    Axis ax{vertical, this};
    const int childPadding = ToPixels(m_iChildPadding);
    SIZE available{rc.Width(), rc.Height()};
    int room = ax.Main(available);
    int crossRoom = ax.Cross(available);

    int adjustables = 0, fixedTotal = 0, estimated = 0;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        SIZE sz = item->EstimateSize(available);
        RECT pad = ToPixels(item->GetPadding());
        int main = ax.Main(sz);
        if (main == 0)
            ++adjustables;
        else
            main = Clamp(main, ax.MinMain(item), ax.MaxMain(item));
        fixedTotal += main + ax.Before(pad) + ax.After(pad);
        ++estimated;
    }
    if (estimated > 1)
        fixedTotal += (estimated - 1) * childPadding;
    // The share is the leftover divided evenly and rounded down, never below 0: 300 of room with
    // 100 fixed and 3 such children gives 66 each.
    int expand = adjustables > 0 ? std::max(0, (room - fixedTotal) / adjustables) : 0;

    SIZE scroll = GetScrollPos();
    // Placing starts before the edge by the scroll offset, so scrolled content is laid out already
    // shifted.
    int pos = ax.Before(rc) - ax.Main(scroll);
    int crossPos = ax.CrossBefore(rc) - ax.Cross(scroll);
    int needed = 0;
    int adjustable = 0;
    int remainingFixed = fixedTotal;
    int remaining = room;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = m_items[i];
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT pad = ToPixels(item->GetPadding());
        SIZE sz = item->EstimateSize(available);
        int main = ax.Main(sz);
        if (main == 0) {
            ++adjustable;
            main = expand;
            if (adjustable == adjustables)
                main = std::max(0, remaining - remainingFixed);
            main = Clamp(main, ax.MinMain(item), ax.MaxMain(item));
        } else {
            main = Clamp(main, ax.MinMain(item), ax.MaxMain(item));
            remainingFixed -= main + ax.Before(pad) + ax.After(pad) + childPadding;
        }
        int cross = ax.Cross(sz);
        if (cross == 0)
            cross = crossRoom - ax.CrossBefore(pad) - ax.CrossAfter(pad);
        cross = Clamp(cross, ax.MinCross(item), ax.MaxCross(item));
        // A size across that comes out negative is raised to 0.
        cross = std::max(0, cross);
        item->SetPos(ax.MakeRect(pos + ax.Before(pad), crossPos + ax.CrossBefore(pad), main, cross), false);
        int step = main + ax.Before(pad) + ax.After(pad);
        pos += step + childPadding;
        needed += step + childPadding;
        remaining -= step + childPadding;
    }
    // The gap after the last child is taken off, so needed is the true length of the content.
    if (needed > 0)
        needed -= childPadding;
    return needed;
}

void CContainerUI::SetLinePos(RECT rc, bool needInvalidate, bool vertical)
{
    CControlUI::SetPos(rc, needInvalidate);
    // Again when a scroll bar came or went, or when the shorter range moved the offset the children
    // were placed at (rows taken from the end of a list scrolled to its end).
    for (int pass = 0; pass < 2; ++pass) {
        const SIZE scrolled = GetScrollPos();
        // The children are placed in the client area left by the current bars, and the bars are
        // judged against the full area inside the inset.
        int needed = LayoutLine(ClientRect(), vertical);
        RECT full = DeflateRect(m_rcItem, ToPixels(m_rcInset));
        // The length across the line is passed as 0, so only the bar along the line can appear.
        const bool barsChanged = ProcessScrollBar(full, vertical ? 0 : needed, vertical ? needed : 0);
        const SIZE now = GetScrollPos();
        // A second pass runs only when a bar came or went or the offset moved, and there are never
        // more than two passes.
        if (!barsChanged && now.cx == scrolled.cx && now.cy == scrolled.cy)
            break;
    }
}

} // namespace dui
