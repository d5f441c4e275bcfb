// The grid a container of many children finds the children a part of the window reaches with: it finds
// every visible child that meets the part (in item order, none hidden), and it follows the children when
// they move, hide, come or go.

#include "dui/ChildGrid.h"
#include "dui/Control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace dui;

namespace {

struct Children
{
    std::vector<std::unique_ptr<CControlUI>> owned;
    std::vector<CControlUI*> items;

    CControlUI* Add(RECT rc, bool visible = true)
    {
        owned.push_back(std::make_unique<CControlUI>());
        owned.back()->SetPos(rc, false);
        owned.back()->SetVisible(visible);
        items.push_back(owned.back().get());
        return items.back();
    }
};

// What the grid must find at least: the visible children meeting rc, in item order.
std::vector<CControlUI*> Meeting(const std::vector<CControlUI*>& items, const RECT& rc)
{
    std::vector<CControlUI*> out;
    RECT overlap;
    for (CControlUI* item : items)
        if (item->IsVisible() && IntersectRect(overlap, rc, item->GetPos()))
            out.push_back(item);
    return out;
}

// Every child met is found, in item order, and nothing hidden: the rest found is near the part.
::testing::AssertionResult FindsWhatMeets(const CChildGrid& grid, const std::vector<CControlUI*>& items,
                                          const RECT& rc)
{
    std::vector<CControlUI*> found;
    grid.Find(rc, found);
    const std::vector<CControlUI*> wanted = Meeting(items, rc);
    auto position = [&](CControlUI* c) { return std::find(items.begin(), items.end(), c) - items.begin(); };
    if (!std::is_sorted(found.begin(), found.end(),
                        [&](auto* a, auto* b) { return position(a) < position(b); }))
        return ::testing::AssertionFailure() << "not in item order";
    if (std::adjacent_find(found.begin(), found.end()) != found.end())
        return ::testing::AssertionFailure() << "a child found twice";
    for (CControlUI* c : found)
        if (position(c) == static_cast<long>(items.size()))
            return ::testing::AssertionFailure() << "a child no longer among the items found";
    for (CControlUI* c : found)
        if (!c->IsVisible())
            return ::testing::AssertionFailure() << "hidden child " << position(c) << " found";
    for (CControlUI* c : wanted)
        if (std::find(found.begin(), found.end(), c) == found.end())
            return ::testing::AssertionFailure() << "child " << position(c) << " missed";
    return ::testing::AssertionSuccess();
}

// Parts of every size across (and beyond) the children, from a fixed sequence.
std::vector<RECT> Parts(RECT area)
{
    std::vector<RECT> parts;
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(std::max(range, 1)));
    };
    const int w = area.Width(), h = area.Height();
    for (int i = 0; i < 400; ++i) {
        const int size = i % 4 == 0 ? next(w) + 1 : next(24) + 1; // mostly small, some large
        const int x = area.left - 20 + next(w + 40), y = area.top - 20 + next(h + 40);
        parts.push_back({x, y, x + size, y + (i % 3 == 0 ? 1 : size)});
    }
    return parts;
}

TEST(ChildGrid, FindsEveryVisibleChildAPartMeets)
{
    struct Layout
    {
        const char* name;
        void (*fill)(Children&);
    } const layouts[] = {
        {"rows of keys with their lights",
         [](Children& c) {
             for (int row = 0; row < 6; ++row)
                 for (int col = 0; col < 17; ++col) {
                     const int x = 10 + col * 32, y = 20 + row * 32;
                     c.Add({x, y, x + 29, y + 29});
                     c.Add({x + 5, y + 21, x + 24, y + 24});
                 }
         }},
        {"a large child under small ones, and one larger than the rest together",
         [](Children& c) {
             c.Add({0, 0, 400, 300});
             for (int i = 0; i < 30; ++i)
                 c.Add({i * 13, (i * 37) % 280, i * 13 + 11, (i * 37) % 280 + 9});
             c.Add({-500, -500, 2000, 2000});
         }},
        {"hidden children, empty ones and some far off",
         [](Children& c) {
             for (int i = 0; i < 40; ++i)
                 c.Add({i * 10, i * 5, i * 10 + 8, i * 5 + 8}, i % 3 != 0);
             c.Add({50, 50, 50, 90});
             c.Add({-3000, 10, -2990, 20});
             c.Add({5000, 5000, 5010, 5003});
         }},
        {"one row, one pixel high",
         [](Children& c) {
             for (int i = 0; i < 20; ++i)
                 c.Add({i * 4, 7, i * 4 + 3, 8});
         }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Children children;
        layout.fill(children);
        CChildGrid grid;
        grid.Sync(children.items);
        RECT area{};
        for (CControlUI* c : children.items)
            area = UnionRect(area, c->GetPos());
        for (const RECT& part : Parts(area))
            ASSERT_TRUE(FindsWhatMeets(grid, children.items, part))
                << "part " << part.left << "," << part.top << "," << part.right << "," << part.bottom;
    }
}

// A small part far from most children finds only those near it: that is what the grid is for.
TEST(ChildGrid, ASmallPartFindsOnlyTheChildrenNearIt)
{
    Children children;
    for (int i = 0; i < 200; ++i)
        children.Add({(i % 20) * 30, (i / 20) * 30, (i % 20) * 30 + 25, (i / 20) * 30 + 25});
    CChildGrid grid;
    grid.Sync(children.items);
    std::vector<CControlUI*> found;
    grid.Find({95, 95, 100, 100}, found);
    EXPECT_LE(found.size(), 4u);
    EXPECT_NE(std::find(found.begin(), found.end(), children.items[63]), found.end());
}

// The grid is built again exactly when the children changed: moved, hidden, shown, added, removed or
// put in another order; a part then finds them where they are now.
TEST(ChildGrid, FollowsTheChildren)
{
    Children children;
    for (int i = 0; i < 30; ++i)
        children.Add({i * 20, 0, i * 20 + 15, 15});
    CChildGrid grid;
    grid.Sync(children.items);
    grid.Sync(children.items);
    EXPECT_EQ(grid.Builds(), 1) << "nothing changed: nothing built";

    struct Change
    {
        const char* name;
        void (*apply)(Children&);
        RECT part; // where the change shows
    } const changes[] = {
        {"moved",
         [](Children& c) {
             c.items[3]->SetPos({300, 200, 315, 215}, false);
         },
         {305, 205, 306, 206}},
        {"hidden", [](Children& c) { c.items[5]->SetVisible(false); }, {100, 0, 115, 15}},
        {"shown again", [](Children& c) { c.items[5]->SetVisible(true); }, {100, 0, 115, 15}},
        {"added",
         [](Children& c) {
             c.Add({700, 300, 720, 320});
         },
         {710, 310, 711, 311}},
        {"removed", [](Children& c) { c.items.erase(c.items.begin() + 7); }, {140, 0, 155, 15}},
        {"reordered", [](Children& c) { std::swap(c.items[0], c.items[1]); }, {0, 0, 40, 15}},
    };
    int builds = 1;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(children);
        grid.Sync(children.items);
        EXPECT_EQ(grid.Builds(), ++builds);
        EXPECT_TRUE(FindsWhatMeets(grid, children.items, change.part));
    }
}

} // namespace
