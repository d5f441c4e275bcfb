#include "dui/SizeBoxEdges.h"

namespace dui {

unsigned SizeBoxEdges(const RECT& sizeBox, SIZE client, POINT pt)
{
    if (pt.x < 0 || pt.y < 0 || pt.x >= client.cx || pt.y >= client.cy) {
        return kEdgeNone;
    }
    unsigned edges = kEdgeNone;
    if (pt.x < sizeBox.left) {
        edges |= kEdgeLeft;
    } else if (pt.x >= client.cx - sizeBox.right) {
        edges |= kEdgeRight;
    }
    if (pt.y < sizeBox.top) {
        edges |= kEdgeTop;
    } else if (pt.y >= client.cy - sizeBox.bottom) {
        edges |= kEdgeBottom;
    }
    return edges;
}

} // namespace dui
