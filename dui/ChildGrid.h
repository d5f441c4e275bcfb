#pragma once
// CChildGrid: which of a container's children a part of the window reaches, found without testing every
// child. A repaint of many small parts (the lights of a keyboard picture) would otherwise test every
// child of every container on the way down once per part.
//
// The children's rectangles are sorted into the cells of a grid laid over them, and a part looks only in
// the cells it covers. Sync keeps the grid true to the children: it compares their order, rectangles and
// visibility with what it holds and builds the grid again when anything differs. The container calls it
// once per paint pass (see IControlHost::GetPaintPass), so a pass of many parts pays for one comparison.

#include "dui/Geometry.h"

#include <cstdint>
#include <vector>

namespace dui {

class CControlUI;

class CChildGrid
{
public:
    // Fewer children than this are tested one by one: a grid would cost more than it saves.
    static constexpr size_t kMinChildren = 16;

    // Brings the grid up to date with the children (their order, rectangles and visibility).
    void Sync(const std::vector<CControlUI*>& items);
    // The visible children whose rectangle may meet rc, in their order among the items: every one that
    // meets it, and perhaps a few more near it (the caller tests each). Answers into out.
    void Find(const RECT& rc, std::vector<CControlUI*>& out) const;
    // Times the grid was built (tests: a pass that changes nothing builds nothing).
    int Builds() const { return m_builds; }

private:
    struct Child
    {
        CControlUI* control;
        RECT rc;
        bool shown;
        bool operator==(const Child&) const = default;
    };
    void Build();
    // The cells (first and last column and row) that rc covers; false when it covers none.
    bool CellsOf(const RECT& rc, int& col0, int& row0, int& col1, int& row1) const;

    std::vector<Child> m_children;
    RECT m_bounds;
    int m_cellWidth = 1;
    int m_cellHeight = 1;
    int m_cols = 0;
    int m_rows = 0;
    // Cell c (row * m_cols + col) holds the children m_cellChildren[m_cellStart[c] .. m_cellStart[c + 1]),
    // as positions among the items, ascending.
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_cellChildren;
    mutable std::vector<uint32_t> m_found; // scratch of Find
    int m_builds = 0;
};

} // namespace dui
