/*
 * Implements the manager's tree registration, name, class and point lookups, layout and partial
 * painting, keyboard focus with its ring, notification delivery, option groups, default attribute
 * lists, font forwarding and display scaling. Every live manager sits in a process-wide list,
 * which SetAllDPI and shared-font changes walk through ForEachManager. A tree enters through
 * AttachDialog or InitControls, which register names. A leaving control goes through ReapObjects,
 * so no pointer the manager holds (event targets, focus, names, timers, queued notices, option
 * groups) outlives it, and AddDelayedCleanup defers its deletion to ProcessDelayedCleanup.
 * Painting runs UpdateLayout first and numbers each pass from a process-wide counter; the first
 * paint after attaching sends windowinit and flushes queued notifications.
 */
#include "dui/PaintManager.h"
#include "dui/AccessibleChange.h"

#include "dui/Control.h"
#include "dui/FocusNavigation.h"
#include "dui/ResourceManager.h"
#include "dui/SkinPaths.h"
#include "dui/WindowMessages.h"

#include <algorithm>

namespace dui {

namespace {

// Process-wide; only stored here and handed back by GetResourceType.
int g_resourceType = CPaintManagerUI::UILIB_FILE;
// Process-wide module handle, stored and returned as given.
void* g_instance = nullptr;

// A window larger than any screen is a broken layout; keep the back buffer sane.
constexpr int kMaxClient = 16384;

// value * to / from, rounded to the nearest integer (halves away from zero).
int Rescale(int value, int from, int to)
{
    // The product is taken in 64 bits so value * to cannot overflow int. Example: Rescale(5, 96,
    // 144) gives 720, plus 48 is 768, divided by 96 is 8, so 7.5 rounds up. For -5 the same steps
    // run on 720 and the sign is restored, giving -8. from must be nonzero; every caller here
    // passes 96 or a supported DPI.
    int64_t scaled = static_cast<int64_t>(value) * to;
    int64_t half = from / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / from : -((-scaled + half) / from));
}

// FindControl callback: appends each visited control to the vector passed in data. It returns
// nullptr so no control counts as a match and the walk collects the whole subtree.
CControlUI* CollectControl(CControlUI* control, void* data)
{
    static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

// Matches a control whose GetPos rectangle holds the point passed in data.
CControlUI* FindFromPoint(CControlUI* control, void* data)
{
    return PtInRect(control->GetPos(), *static_cast<POINT*>(data)) ? control : nullptr;
}

// State for FindFromClass: the class or interface name, and how many matches are still to be
// skipped.
struct ClassSearch
{
    std::string_view className;
    int index;
};

// A control matches when it answers the interface name or its class equals it.
CControlUI* FindFromClass(CControlUI* control, void* data)
{
    auto* search = static_cast<ClassSearch*>(data);
    if (control->GetInterface(search->className) == nullptr && control->GetClass() != search->className)
        return nullptr;
    // Post-decrement: with index 2, the first two matches see 2 and 1 and are skipped, and the
    // third sees 0 and is returned.
    return search->index-- == 0 ? control : nullptr;
}

} // namespace

// The scale new managers start with (SetAllDPI). UI thread only.
static int g_allDpi = 96;

// The last paint pass of any manager: passes are numbered across the process, so that a control moved
// to another window never takes that window's pass for the one it last saw. UI thread only.
static uint64_t g_lastPaintPass = 0;

// Live managers, for the process-wide operations (language reload, scale). UI thread only.
static std::vector<CPaintManagerUI*>& LiveManagers()
{
    // A function-local static, so the list exists before the first manager registers, whatever the
    // order of static initialisation.
    static std::vector<CPaintManagerUI*> managers;
    return managers;
}

// A new manager starts at the process-wide scale and joins the live list. Each construction hands
// the resource manager NeedUpdateAll as its relayout-everything callback.
CPaintManagerUI::CPaintManagerUI() : m_nDPI(g_allDpi)
{
    LiveManagers().push_back(this);
    CResourceManager::GetInstance()->SetRelayoutAll(&NeedUpdateAll);
}

void CPaintManagerUI::NeedUpdateAll()
{
    // Lays out every live manager again on its next paint.
    ForEachManager([](CPaintManagerUI& pm) { pm.NeedUpdate(); });
}

void CPaintManagerUI::ForEachManager(const std::function<void(CPaintManagerUI&)>& fn)
{
    // The loop walks a copy, so fn may create or destroy managers, which edit the list, without
    // breaking the iteration.
    for (CPaintManagerUI* pm : std::vector<CPaintManagerUI*>(LiveManagers()))
        fn(*pm);
}

bool CPaintManagerUI::SetAllDPI(int dpi)
{
    // An unsupported value changes neither the default nor any manager.
    if (!IsSupportedDPI(dpi))
        return false;
    g_allDpi = dpi;
    ForEachManager([dpi](CPaintManagerUI& pm) { pm.SetDPI(dpi); });
    return true;
}

int CPaintManagerUI::GetAllDPI()
{
    return g_allDpi;
}

CPaintManagerUI::~CPaintManagerUI()
{
    // The manager leaves the live list first, so process-wide operations no longer reach it.
    std::erase(LiveManagers(), this);
    if (IWindowTarget* window = WindowTargetFromHandle(m_hWnd)) {
        // The window is detached only when it still points at this manager, since another manager
        // may have been attached since.
        if (window->GetPaintManager() == this)
            window->AttachPaintManager(nullptr);
    }
    // Timers and queued notifications are dropped before the tree is deleted, so none of them can
    // name a deleted control.
    m_timers.KillAll();
    m_asyncNotify.clear();
    // The first drain deletes controls deferred earlier. The root is unhooked before its deletion,
    // so code run during that deletion sees no tree, and the second drain takes whatever was
    // queued meanwhile.
    ProcessDelayedCleanup();
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    ProcessDelayedCleanup();
}

void CPaintManagerUI::Init(HWND hWnd, std::string_view name)
{
    m_hWnd = hWnd;
    m_sName = name;
    if (IWindowTarget* window = WindowTargetFromHandle(hWnd))
        window->AttachPaintManager(this);
}

void CPaintManagerUI::SetHost(IPaintHost* host)
{
    // nullptr just detaches. A new host gets the timer schedule and a full repaint.
    m_pHost = host;
    if (m_pHost) {
        ScheduleTimers();
        m_pHost->HostInvalidate();
    }
}

void CPaintManagerUI::SetInstancePath(std::string_view path)
{
    SetSkinInstancePath(path);
}

std::string CPaintManagerUI::GetInstancePath()
{
    return SkinInstancePath();
}

void CPaintManagerUI::SetResourcePath(std::string_view path)
{
    SetSkinResourcePath(path);
}

std::string CPaintManagerUI::GetResourcePath()
{
    return SkinResourcePath();
}

void CPaintManagerUI::SetInstance(void* instance)
{
    g_instance = instance;
}

void* CPaintManagerUI::GetInstance()
{
    return g_instance;
}

void CPaintManagerUI::SetResourceType(int type)
{
    g_resourceType = type;
}

int CPaintManagerUI::GetResourceType()
{
    return g_resourceType;
}

int CPaintManagerUI::MessageLoop()
{
    return RunMessageLoop();
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    if (!root)
        return false;
    // Clearing the focus first sends kill-focus to the old focused control while it is still
    // valid.
    SetFocus(nullptr);
    m_pEventKey = m_pEventHover = m_pEventClick = nullptr;
    // The old root may be the control handling the current message, so it is queued rather than
    // deleted. Attaching the same root again queues nothing.
    if (m_pRoot && m_pRoot != root)
        AddDelayedCleanup(m_pRoot);
    m_pRoot = root;
    // Both flags make the next paint lay the new tree out and send windowinit.
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    Invalidate();
    return InitControls(root);
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent)
{
    if (!control)
        return false;
    // An explicit parent overrides the control's own. Init runs only for a control that still has
    // no parent afterwards.
    control->SetManager(this, parent ? parent : control->GetParent(), true);
    if (!control->GetParent())
        control->Init();
    std::vector<CControlUI*> all;
    control->FindControl(CollectControl, &all, UIFIND_ALL);
    for (CControlUI* c : all) {
        const std::string name = c->GetName();
        if (name.empty())
            continue;
        bool known = false;
        // Names may repeat across controls (multimap), but each control is entered once per name,
        // so registering a subtree twice adds nothing.
        auto range = m_nameMap.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            known = known || it->second == c;
        if (!known)
            m_nameMap.emplace(name, c);
    }
    return true;
}

void CPaintManagerUI::ReapObjects(CControlUI* control)
{
    std::vector<CControlUI*> all;
    control->FindControl(CollectControl, &all, UIFIND_ALL);
    // The subtree walk may not report the control itself, so it is added when missing.
    if (std::find(all.begin(), all.end(), control) == all.end())
        all.push_back(control);
    for (CControlUI* c : all) {
        if (c == m_pEventKey)
            m_pEventKey = nullptr;
        if (c == m_pEventHover)
            m_pEventHover = nullptr;
        if (c == m_pEventClick)
            m_pEventClick = nullptr;
        if (c == m_pFocus)
            m_pFocus = nullptr;
        for (auto it = m_nameMap.begin(); it != m_nameMap.end();)
            it = it->second == c ? m_nameMap.erase(it) : std::next(it);
        m_timers.KillAll(c);
        std::erase_if(m_asyncNotify, [c](const TNotifyUI& n) { return n.pSender == c; });
        // Membership is removed, but a group left empty stays in the map.
        for (auto& [group, members] : m_optionGroups)
            std::erase(members, c);
    }
}

void CPaintManagerUI::RenameControl(CControlUI* control, std::string_view oldName)
{
    // Only this control's entry under the old name goes. Other controls sharing that name stay
    // registered.
    auto range = m_nameMap.equal_range(oldName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == control) {
            m_nameMap.erase(it);
            break;
        }
    }
    // An empty new name leaves the control unregistered.
    if (!control->GetName().empty())
        m_nameMap.emplace(control->GetName(), control);
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* control)
{
    if (!control)
        return;
    // Reaping first leaves the manager with no pointer to the control. The control is then
    // detached from its parent without init, and held until ProcessDelayedCleanup.
    ReapObjects(control);
    control->SetManager(this, nullptr, false);
    m_delayedCleanup.push_back(control);
}

void CPaintManagerUI::ProcessDelayedCleanup()
{
    // Deleting a control may queue more. The swap moves the current batch out, so additions land
    // in the empty member and are handled in the next round, until none remain.
    while (!m_delayedCleanup.empty()) {
        std::vector<CControlUI*> batch;
        batch.swap(m_delayedCleanup);
        for (CControlUI* c : batch)
            delete c;
    }
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const
{
    // With several controls of one name, the one registered first.
    auto range = m_nameMap.equal_range(name);
    return range.first == range.second ? nullptr : range.first->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    return m_pRoot ? FindSubControlByPoint(m_pRoot, pt) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const
{
    // A null parent searches from the root; with no root there is nothing to find.
    if (!parent)
        parent = m_pRoot;
    if (!parent)
        return nullptr;
    return parent->FindSubControl(name);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* parent, std::string_view className,
                                                   int index) const
{
    if (!parent)
        parent = m_pRoot;
    if (!parent)
        return nullptr;
    // index 0 returns the first match in walk order, and index 1 the second.
    ClassSearch search{className, index};
    return parent->FindControl(FindFromClass, &search, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const
{
    if (!parent)
        return nullptr;
    // Only visible, hit-testable controls count, with the topmost tested first.
    return parent->FindControl(FindFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

SIZE CPaintManagerUI::GetClientSize() const
{
    // A host's size always wins. m_szClient is used only while there is no host.
    return m_pHost ? m_pHost->HostClientSize() : m_szClient;
}

void CPaintManagerUI::SetClientSize(SIZE size)
{
    m_szClient = size;
    NeedUpdate();
}

void CPaintManagerUI::SetInitSize(int cx, int cy)
{
    // The layout size is clamped to 0..kMaxClient at 96, then scaled. Example: 800x600 at 144
    // gives a 1200x900 client.
    m_szInitWindowSize = {std::clamp(cx, 0, kMaxClient), std::clamp(cy, 0, kMaxClient)};
    if (m_pHost)
        m_pHost->HostResize(ClientSizeFor(m_szInitWindowSize));
    else
        m_szClient = ClientSizeFor(m_szInitWindowSize);
    NeedUpdate();
}

SIZE CPaintManagerUI::ClientSizeFor(SIZE layoutSize) const
{
    // The clamp follows the scaling: 16384 at 192 scales to 32768 and is cut back to 16384.
    SIZE s = ScaleSize(layoutSize);
    return {std::clamp(s.cx, 0, kMaxClient), std::clamp(s.cy, 0, kMaxClient)};
}

bool CPaintManagerUI::IsCaptionPoint(POINT pt) const
{
    // The caption is in layout units. Its right member is an inset from the right edge, so with
    // {0,0,0,30} at 96 in an 800-wide window the area is x 0..800, y 0..30.
    RECT caption = ScaleRect(m_rcCaption);
    SIZE client = GetClientSize();
    // A caption with no height means no point drags the window.
    if (caption.bottom <= 0)
        return false;
    RECT area{caption.left, caption.top, client.cx - caption.right, caption.bottom};
    if (!PtInRect(area, pt))
        return false;
    CControlUI* control = FindControl(pt);
    // A point over a control answering any of these interfaces belongs to that control. A point
    // over no control, or over any other control, drags.
    static const char* kActive[] = {"Button", "Option", "Edit",     "RichEdit", "Slider",
                                    "List",   "Combo",  "ListItem", "ScrollBar"};
    for (const char* name : kActive) {
        if (control && control->GetInterface(name))
            return false;
    }
    return true;
}

void CPaintManagerUI::Invalidate()
{
    // The flag is set even without a host, so a windowless manager can be polled with IsInvalid.
    m_bInvalid = true;
    if (m_pHost)
        m_pHost->HostInvalidate();
}

void CPaintManagerUI::Invalidate(const RECT& rc)
{
    m_bInvalid = true;
    if (m_pHost)
        m_pHost->HostInvalidateRect(rc);
}

void CPaintManagerUI::UpdateLayout()
{
    if (!m_pRoot)
        return;
    SIZE size = GetClientSize();
    RECT rc{0, 0, size.cx, size.cy};
    // Layout runs when the manager or the root asks for it, or when the client size no longer
    // matches the root's rectangle, as after a resize.
    if (m_bUpdateNeeded || m_pRoot->IsUpdateNeeded() || !(m_pRoot->GetPos() == rc)) {
        m_bUpdateNeeded = false;
        m_pRoot->SetPos(rc, false);
        // Each layout takes a new process-wide pass number.
        m_paintPass = ++g_lastPaintPass;
    }
}

void CPaintManagerUI::PaintTo(HDC hDC)
{
    const SIZE size = GetClientSize();
    PaintTo(hDC, RECT{0, 0, size.cx, size.cy});
}

void CPaintManagerUI::PaintTo(HDC hDC, const RECT& rcPaint)
{
    PaintTo(hDC, std::span<const RECT>(&rcPaint, 1));
}

void CPaintManagerUI::PaintTo(HDC hDC, std::span<const RECT> parts)
{
    UpdateLayout();
    // The flag is cleared before painting, so an Invalidate raised while painting marks the
    // manager again.
    m_bInvalid = false;
    if (!m_pRoot)
        return;
    // Nothing moves while the parts are painted: what the containers look up holds for all of them.
    m_paintPass = ++g_lastPaintPass;
    const SIZE size = GetClientSize();
    for (const RECT& part : parts) {
        RECT rc{};
        // Parts outside the client area are skipped, and the rest are cut to it.
        if (!IntersectRect(rc, RECT{0, 0, size.cx, size.cy}, part))
            continue;
        // The clip is saved and restored per part, so one part's clip never narrows the next.
        hDC->Save();
        hDC->ClipRect(rc);
        m_pRoot->DoPaint(hDC, rc);
        m_pRoot->DoPostPaint(hDC, rc);
        // The ring goes on last, over the controls of that part.
        PaintFocusRing(hDC);
        hDC->Restore();
    }
    // Only the first paint after AttachDialog announces the window, then flushes notifications
    // queued so far. Without a root the flag stays set.
    if (m_bFirstLayout) {
        m_bFirstLayout = false;
        SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
        ProcessAsyncNotify();
    }
}

void CPaintManagerUI::Paint(CRenderSurface& surface)
{
    const SIZE size = GetClientSize();
    Paint(surface, RECT{0, 0, size.cx, size.cy});
}

void CPaintManagerUI::Paint(CRenderSurface& surface, const RECT& rcPaint)
{
    Paint(surface, std::span<const RECT>(&rcPaint, 1));
}

void CPaintManagerUI::Paint(CRenderSurface& surface, std::span<const RECT> parts)
{
    SIZE size = GetClientSize();
    // A size mismatch resizes the surface and paints it whole, ignoring the parts.
    if (surface.Width() != size.cx || surface.Height() != size.cy) {
        surface.Resize(size.cx, size.cy);
        PaintTo(&surface.Painter());
        return;
    }
    PaintTo(&surface.Painter(), parts);
}

void CPaintManagerUI::SetFocus(CControlUI* control)
{
    if (control == m_pFocus)
        return;
    // The old ring is invalidated while m_pFocus still names its owner.
    InvalidateFocusRing();
    if (m_pFocus) {
        CControlUI* old = m_pFocus;
        // Focus is cleared before kill-focus is sent, so handlers see nothing focused.
        m_pFocus = nullptr;
        SendEvent(old, UIEVENT_KILLFOCUS, m_ptLastMousePos, 0, 0, 0);
        NotifyAccessible(old, AccessibleChange::State);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    }
    // A control of another manager, or a hidden or disabled one, is refused, and the focus stays
    // empty.
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
        m_pFocus = control;
        SendEvent(control, UIEVENT_SETFOCUS, m_ptLastMousePos, 0, 0, 0);
        SendNotify(control, DUI_MSGTYPE_SETFOCUS);
        // A set-focus handler may have moved the focus again. Only the control that keeps it is
        // announced and gets its ring drawn.
        if (m_pFocus == control) {
            NotifyAccessible(control, AccessibleChange::Focus);
            InvalidateFocusRing();
        }
    }
}

RECT CPaintManagerUI::FocusRingRect() const
{
    // An empty rectangle means there is no ring to draw or invalidate.
    if (!m_pFocus || !m_bFocusRing || !m_pFocus->IsVisible())
        return {};
    // Outset in pixels: at 96, 1 + 2 = 3. At 144, Rescale(3, 96, 144) = (432 + 48) / 96 = 5.
    const int out = ScaleValue(kFocusRingGap + kFocusRingWidth);
    RECT rc = m_pFocus->GetPos();
    return {rc.left - out, rc.top - out, rc.right + out, rc.bottom + out};
}

void CPaintManagerUI::InvalidateFocusRing()
{
    const RECT rc = FocusRingRect();
    if (rc.right > rc.left)
        Invalidate(rc);
}

void CPaintManagerUI::ShowFocusRing(bool show)
{
    if (show == m_bFocusRing)
        return;
    // One call invalidates the ring's area while shown, the other after it appears. Whichever runs
    // while the ring is hidden sees an empty rectangle and does nothing.
    InvalidateFocusRing();
    m_bFocusRing = show;
    InvalidateFocusRing();
}

void CPaintManagerUI::PaintFocusRing(HDC hDC)
{
    const RECT rc = FocusRingRect();
    if (rc.right <= rc.left)
        return;
    // The frame is inset by half its width. At 96 the width is 2, so its edges lie 1 pixel inside
    // FocusRingRect.
    const int width = ScaleValue(kFocusRingWidth);
    const int in = width / 2;
    hDC->DrawRect({rc.left + in, rc.top + in, rc.right - in, rc.bottom - in}, width, kFocusRingColor);
}

bool CPaintManagerUI::MoveFocusInArrowGroup(UINT key)
{
    static const std::map<UINT, ArrowDirection> kDirections = {{VK_LEFT, ArrowDirection::Left},
                                                               {VK_RIGHT, ArrowDirection::Right},
                                                               {VK_UP, ArrowDirection::Up},
                                                               {VK_DOWN, ArrowDirection::Down}};
    auto direction = kDirections.find(key);
    // Keys other than the four arrows, or nothing focused, pass through.
    if (direction == kDirections.end() || !m_pFocus)
        return false;
    // Controls that take the arrows themselves.
    for (const char* own : {"Edit", "Combo", "List", "Slider"})
        if (m_pFocus->GetInterface(own))
            return false;
    // Option groups shape the arrow groups through GetOptionGroupOf.
    const std::vector<CControlUI*> group =
        ArrowGroupOf(m_pFocus, [this](CControlUI* c) { return GetOptionGroupOf(c); });
    CControlUI* next = NextInDirection(group, m_pFocus, direction->second);
    if (!next)
        return !group.empty(); // at the edge of a group the key does nothing else
    // A keyboard move shows the ring before the focus changes, so the new control is drawn with
    // it.
    ShowFocusRing(true);
    SetFocus(next);
    // In a group of options the choice follows the focus, as with radio buttons.
    if (m_pFocus == next && next->GetInterface("Option") && !next->IsSelected())
        next->Activate();
    return true;
}

bool CPaintManagerUI::SetNextTabControl(bool forward)
{
    CControlUI* next =
        NextTabStop(m_pRoot, m_pFocus, forward, [this](CControlUI* c) { return GetOptionGroupOf(c); });
    // false when there is no tab stop at all.
    if (!next)
        return false;
    SetFocus(next);
    return true;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    // A null or already registered receiver is refused.
    if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end())
        return false;
    m_notifiers.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
    if (it == m_notifiers.end())
        return false;
    m_notifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async)
{
    // The caller's message is stamped in place, so it carries the mouse position and time
    // afterwards.
    msg.ptMouse = m_ptLastMousePos;
    msg.dwTimestamp = Now();
    if (async) {
        // A copy is queued. ProcessAsyncNotify delivers it later, after any already queued.
        m_asyncNotify.push_back(msg);
        if (m_pHost)
            m_pHost->HostInvalidate();
        return;
    }
    // A receiver may remove itself or others while being told.
    std::vector<INotifyUI*> receivers = m_notifiers;
    for (INotifyUI* n : receivers) {
        // A receiver removed by an earlier one in this round is skipped.
        if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end())
            n->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WPARAM wParam, LPARAM lParam,
                                 bool async)
{
    TNotifyUI msg;
    msg.pSender = control;
    msg.sType = type;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::ProcessAsyncNotify()
{
    // Receivers may queue more while being told. The loop runs until the queue is empty, so those
    // arrive in this same call, in order.
    while (!m_asyncNotify.empty()) {
        // The message is copied before pop_front, since a reference into the deque would dangle.
        TNotifyUI msg = m_asyncNotify.front();
        m_asyncNotify.pop_front();
        std::vector<INotifyUI*> receivers = m_notifiers;
        for (INotifyUI* n : receivers) {
            if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end())
                n->Notify(msg);
        }
    }
}

bool CPaintManagerUI::AddOptionGroup(std::string_view group, CControlUI* control)
{
    // A group is created by its first member. A control already in the group is refused, though
    // the code does not stop it from joining other groups.
    auto it = m_optionGroups.find(group);
    if (it == m_optionGroups.end())
        it = m_optionGroups.emplace(std::string(group), std::vector<CControlUI*>{}).first;
    if (std::find(it->second.begin(), it->second.end(), control) != it->second.end())
        return false;
    it->second.push_back(control);
    return true;
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(std::string_view group) const
{
    auto it = m_optionGroups.find(group);
    // The pointer is invalidated when RemoveOptionGroup erases the group.
    return it == m_optionGroups.end() ? nullptr : &it->second;
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroupOf(CControlUI* control) const
{
    // A linear scan over all groups. When a control sits in several, the one first in name order
    // is answered.
    for (const auto& [group, members] : m_optionGroups) {
        if (std::find(members.begin(), members.end(), control) != members.end())
            return &members;
    }
    return nullptr;
}

void CPaintManagerUI::RemoveOptionGroup(std::string_view group, CControlUI* control)
{
    auto it = m_optionGroups.find(group);
    if (it == m_optionGroups.end())
        return;
    std::erase(it->second, control);
    // An emptied group is erased, so GetOptionGroup then answers nullptr.
    if (it->second.empty())
        m_optionGroups.erase(it);
}

void CPaintManagerUI::AddDefaultAttributeList(std::string_view name, std::string_view list)
{
    // Keys are lower-cased, so "Button" and "button" share one entry. A later list replaces the
    // earlier one.
    m_defaultAttributes[ToLower(name)] = std::string(list);
}

std::string CPaintManagerUI::GetDefaultAttributeList(std::string_view name) const
{
    auto it = m_defaultAttributes.find(ToLower(name));
    return it == m_defaultAttributes.end() ? std::string() : it->second;
}

void CPaintManagerUI::AddFont(int id, std::string_view name, int size, bool bold, bool underline, bool italic,
                              bool shared)
{
    m_fonts.Add(id, TFontInfo{std::string(name), size, bold, underline, italic}, shared);
    // A shared font can change every window's text, so all managers lay out again; a window's own
    // font affects only this one.
    if (shared)
        NeedUpdateAll();
    else
        NeedUpdate();
}

const TFontInfo& CPaintManagerUI::GetFontInfo(int id) const
{
    return m_fonts.Get(id);
}

std::map<int, TFontInfo> CPaintManagerUI::GetFonts(bool shared) const
{
    return m_fonts.All(shared);
}

const TFontInfo& CPaintManagerUI::GetDefaultFontInfo() const
{
    return m_fonts.Default();
}

void CPaintManagerUI::SetDefaultFont(std::string_view name, int size, bool bold, bool underline, bool italic,
                                     bool shared)
{
    m_fonts.SetDefault(TFontInfo{std::string(name), size, bold, underline, italic}, shared);
    if (shared)
        NeedUpdateAll();
    else
        NeedUpdate();
}

void CPaintManagerUI::RemoveAllFonts(bool shared)
{
    m_fonts.RemoveAll(shared);
    if (shared)
        NeedUpdateAll();
    else
        NeedUpdate();
}

bool CPaintManagerUI::IsSupportedDPI(int dpi)
{
    // Multiples of 24 from 48 to 192 only.
    static constexpr int kSupported[] = {48, 72, 96, 120, 144, 168, 192};
    return std::find(std::begin(kSupported), std::end(kSupported), dpi) != std::end(kSupported);
}

bool CPaintManagerUI::SetDPI(int dpi)
{
    if (!IsSupportedDPI(dpi))
        return false;
    // The same scale counts as success and triggers no relayout.
    if (dpi == m_nDPI)
        return true;
    // A window at its layout size keeps it exactly; one the user resized keeps its proportion.
    SIZE client = GetClientSize();
    // The check runs before m_nDPI changes, because ClientSizeFor scales at the current DPI.
    // Without a layout size the window always rescales in proportion.
    bool atLayoutSize = m_szInitWindowSize.cx > 0 && client == ClientSizeFor(m_szInitWindowSize);
    int old = m_nDPI;
    m_nDPI = dpi;
    // Example, 96 to 144: an 800x600 layout shown at 800x600 becomes 1200x900, while a window
    // resized to 1000x700 becomes 1500x1050.
    SIZE resized = atLayoutSize ? ClientSizeFor(m_szInitWindowSize)
                                : SIZE{std::clamp(Rescale(client.cx, old, dpi), 0, kMaxClient),
                                       std::clamp(Rescale(client.cy, old, dpi), 0, kMaxClient)};
    if (m_pHost)
        m_pHost->HostResize(resized);
    else
        m_szClient = resized;
    NeedUpdate();
    return true;
}

int CPaintManagerUI::ScaleValue(int value) const
{
    // Example: 10 at 120 gives (1200 + 48) / 96 = 13.
    return Rescale(value, 96, m_nDPI);
}

int CPaintManagerUI::UnscaleValue(int pixels) const
{
    // Inverse of ScaleValue: 13 at 120 gives (1560 + 60) / 120 = 13, which rounds up from 12.5.
    return Rescale(pixels, m_nDPI, 96);
}

RECT CPaintManagerUI::ScaleRect(const RECT& rc) const
{
    return {ScaleValue(rc.left), ScaleValue(rc.top), ScaleValue(rc.right), ScaleValue(rc.bottom)};
}

SIZE CPaintManagerUI::ScaleSize(SIZE size) const
{
    return {ScaleValue(size.cx), ScaleValue(size.cy)};
}

TFontInfo CPaintManagerUI::GetScaledFontInfo(int id) const
{
    TFontInfo info = GetFontInfo(id);
    // Scaled sizes under 1, including 0 and negatives, become 1.
    info.iSize = std::max(1, ScaleValue(info.iSize));
    return info;
}

} // namespace dui
