#include "dui/FocusNavigation.h"

#include "dui/Control.h"
#include "dui/IContainer.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace dui {

namespace {

POINT Centre(CControlUI* c)
{
    const RECT& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

std::vector<CControlUI*> ShownItems(CControlUI* control)
{
    std::vector<CControlUI*> items;
    if (auto* box = static_cast<IContainerUI*>(control->GetInterface("IContainer"))) {
        for (int i = 0; i < box->GetCount(); ++i) {
            CControlUI* item = box->GetItemAt(i);
            if (item && item->IsVisible())
                items.push_back(item);
        }
    }
    return items;
}

void SortByRows(std::vector<CControlUI*>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](CControlUI* a, CControlUI* b) { return a->GetPos().top < b->GetPos().top; });
    for (auto row = items.begin(); row != items.end();) {
        const RECT& first = (*row)->GetPos();
        const int middle = (first.top + first.bottom) / 2;
        auto end = std::find_if(row, items.end(), [&](CControlUI* c) { return c->GetPos().top >= middle; });
        if (end == row)
            ++end;
        std::stable_sort(row, end,
                         [](CControlUI* a, CControlUI* b) { return a->GetPos().left < b->GetPos().left; });
        row = end;
    }
}

std::vector<CControlUI*> ArrowGroupOf(CControlUI* control, const OptionGroupOf& optionGroupOf)
{
    std::vector<CControlUI*> group;
    const auto usable = [](CControlUI* c) {
        return c->IsVisible() && c->IsEnabled() && c->IsKeyboardEnabled();
    };
    if (const auto* members = control ? optionGroupOf(control) : nullptr) {
        std::copy_if(members->begin(), members->end(), std::back_inserter(group), usable);
    } else if (control && control->IsFloat() && control->GetParent() &&
               (control->GetControlFlags() & UIFLAG_TABSTOP)) {
        for (CControlUI* item : ShownItems(control->GetParent()))
            if (item->IsFloat() && item->GetClass() == control->GetClass() && usable(item) &&
                (item->GetControlFlags() & UIFLAG_TABSTOP))
                group.push_back(item);
    }
    if (group.size() < 2)
        return {};
    SortByRows(group);
    return group;
}

CControlUI* NextInDirection(const std::vector<CControlUI*>& group, CControlUI* from, ArrowDirection direction)
{
    auto at = std::find(group.begin(), group.end(), from);
    if (at == group.end())
        return nullptr;
    const bool backwards = direction == ArrowDirection::Left || direction == ArrowDirection::Up;
    const bool oneRow = std::all_of(group.begin(), group.end(),
                                    [&](CControlUI* c) { return c->GetPos().top == from->GetPos().top; });
    const bool oneColumn = std::all_of(
        group.begin(), group.end(), [&](CControlUI* c) { return c->GetPos().left == from->GetPos().left; });
    if (oneRow || oneColumn) {
        const size_t i = static_cast<size_t>(at - group.begin());
        return group[backwards ? (i + group.size() - 1) % group.size() : (i + 1) % group.size()];
    }
    // Across a picture: the nearest control in the direction, those overlapping the row (or column)
    // first.
    const bool horizontal = direction == ArrowDirection::Left || direction == ArrowDirection::Right;
    const POINT c0 = Centre(from);
    const RECT& r0 = from->GetPos();
    CControlUI* best = nullptr;
    long bestScore = 0;
    for (CControlUI* c : group) {
        if (c == from)
            continue;
        const POINT c1 = Centre(c);
        const RECT& r1 = c->GetPos();
        long along = horizontal ? c1.x - c0.x : c1.y - c0.y;
        if (backwards)
            along = -along;
        if (along <= 0)
            continue;
        const bool overlaps =
            horizontal ? r1.top < r0.bottom && r1.bottom > r0.top : r1.left < r0.right && r1.right > r0.left;
        const long across = std::labs(horizontal ? c1.y - c0.y : c1.x - c0.x);
        const long score = (overlaps ? 0 : 1000000) + along + 2 * across;
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

CControlUI* NextTabStop(CControlUI* root, CControlUI* focus, bool forward, const OptionGroupOf& optionGroupOf)
{
    if (!root)
        return nullptr;
    std::vector<CControlUI*> all;
    root->FindControl(
        [](CControlUI* control, void* data) -> CControlUI* {
            static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
            return nullptr;
        },
        &all, UIFIND_VISIBLE | UIFIND_ENABLED);
    std::erase_if(all, [](CControlUI* c) {
        return !(c->GetControlFlags() & UIFLAG_TABSTOP) || !c->IsKeyboardEnabled();
    });
    std::erase_if(all, [&](CControlUI* c) {
        const std::vector<CControlUI*> group = ArrowGroupOf(c, optionGroupOf);
        if (group.empty())
            return false;
        auto has = [&](CControlUI* x) { return std::find(group.begin(), group.end(), x) != group.end(); };
        auto chosen = std::find_if(group.begin(), group.end(), [](CControlUI* x) { return x->IsSelected(); });
        CControlUI* stop = has(focus) ? focus : chosen != group.end() ? *chosen : group.front();
        return c != stop;
    });
    if (all.empty())
        return nullptr;
    auto it = std::find(all.begin(), all.end(), focus);
    if (it == all.end())
        return forward ? all.front() : all.back();
    size_t i = static_cast<size_t>(it - all.begin());
    return all[forward ? (i + 1) % all.size() : (i + all.size() - 1) % all.size()];
}

} // namespace dui
