#pragma once
// Which window edges a press resizes: the layout's "sizebox" gives the width of the resize band along
// each edge (left, top, right, bottom; 0 = that edge does not resize). A press in a corner takes both
// of its edges. The host hands the edges to the desktop, which runs the resize (on Wayland only the
// compositor may).

#include "dui/Geometry.h"

namespace dui {

enum SizeEdge : unsigned
{
    kEdgeNone = 0,
    kEdgeLeft = 1,
    kEdgeTop = 2,
    kEdgeRight = 4,
    kEdgeBottom = 8
};

// The edges (a combination of SizeEdge) a press at the client point resizes.
unsigned SizeBoxEdges(const RECT& sizeBox, SIZE client, POINT pt);

} // namespace dui
