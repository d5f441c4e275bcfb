#include "dui/ChildGrid.h"

#include "dui/Control.h"

#include <algorithm>
#include <cmath>

namespace dui {

namespace {

// A cell is at least this many pixels on a side, and a grid at most this many cells along an axis.
constexpr int kMinCell = 8;
constexpr int kMaxCells = 128;

int CeilDiv(int value, int by)
{
    return (value + by - 1) / by;
}

} // namespace

void CChildGrid::Sync(const std::vector<CControlUI*>& items)
{
    bool same = items.size() == m_children.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = m_children[i] == Child{items[i], items[i]->GetPos(), items[i]->IsVisible()};
    if (same)
        return;
    m_children.clear();
    m_children.reserve(items.size());
    for (CControlUI* item : items)
        m_children.push_back({item, item->GetPos(), item->IsVisible()});
    Build();
}

void CChildGrid::Build()
{
    ++m_builds;
    m_bounds = {};
    size_t placed = 0;
    for (const Child& child : m_children) {
        if (child.shown && !child.rc.IsEmpty()) {
            m_bounds = UnionRect(m_bounds, child.rc);
            ++placed;
        }
    }
    m_cellStart.clear();
    m_cellChildren.clear();
    m_cols = m_rows = 0;
    if (placed == 0)
        return;
    // About as many cells as children, square, within the limits.
    const double area = static_cast<double>(m_bounds.Width()) * m_bounds.Height();
    const int side =
        std::max(kMinCell, static_cast<int>(std::ceil(std::sqrt(area / static_cast<double>(placed)))));
    m_cellWidth = std::max(side, CeilDiv(m_bounds.Width(), kMaxCells));
    m_cellHeight = std::max(side, CeilDiv(m_bounds.Height(), kMaxCells));
    m_cols = CeilDiv(m_bounds.Width(), m_cellWidth);
    m_rows = CeilDiv(m_bounds.Height(), m_cellHeight);
    // Counted first, then filled: every cell's children lie together, in item order.
    m_cellStart.assign(static_cast<size_t>(m_cols) * m_rows + 1, 0);
    auto forEachCell = [this](const RECT& rc, auto&& fn) {
        int col0, row0, col1, row1;
        if (!CellsOf(rc, col0, row0, col1, row1))
            return;
        for (int row = row0; row <= row1; ++row)
            for (int col = col0; col <= col1; ++col)
                fn(static_cast<size_t>(row) * m_cols + col);
    };
    for (const Child& child : m_children)
        if (child.shown)
            forEachCell(child.rc, [this](size_t cell) { ++m_cellStart[cell + 1]; });
    for (size_t cell = 1; cell < m_cellStart.size(); ++cell)
        m_cellStart[cell] += m_cellStart[cell - 1];
    m_cellChildren.resize(m_cellStart.back());
    std::vector<uint32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].shown)
            forEachCell(m_children[i].rc,
                        [&](size_t cell) { m_cellChildren[next[cell]++] = static_cast<uint32_t>(i); });
}

bool CChildGrid::CellsOf(const RECT& rc, int& col0, int& row0, int& col1, int& row1) const
{
    RECT part;
    if (m_cols == 0 || !IntersectRect(part, rc, m_bounds))
        return false;
    col0 = (part.left - m_bounds.left) / m_cellWidth;
    col1 = (part.right - 1 - m_bounds.left) / m_cellWidth;
    row0 = (part.top - m_bounds.top) / m_cellHeight;
    row1 = (part.bottom - 1 - m_bounds.top) / m_cellHeight;
    return true;
}

void CChildGrid::Find(const RECT& rc, std::vector<CControlUI*>& out) const
{
    out.clear();
    int col0, row0, col1, row1;
    if (!CellsOf(rc, col0, row0, col1, row1))
        return;
    // A part over much of the grid: going through the children is as quick as going through the cells.
    if (static_cast<size_t>(col1 - col0 + 1) * (row1 - row0 + 1) * 2 >= m_cellStart.size()) {
        for (const Child& child : m_children)
            if (child.shown)
                out.push_back(child.control);
        return;
    }
    m_found.clear();
    for (int row = row0; row <= row1; ++row) {
        const size_t first = static_cast<size_t>(row) * m_cols;
        m_found.insert(m_found.end(), m_cellChildren.begin() + m_cellStart[first + col0],
                       m_cellChildren.begin() + m_cellStart[first + col1 + 1]);
    }
    // A child over several cells was found once in each.
    std::sort(m_found.begin(), m_found.end());
    m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
    for (uint32_t i : m_found)
        out.push_back(m_children[i].control);
}

} // namespace dui
