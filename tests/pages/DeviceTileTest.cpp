// The selector tile of a device and the device it stands for.

#include "pages/DeviceOptionUI.h"
#include "pages/DevicePageUI.h"

#include <gtest/gtest.h>

namespace {

// The skin frees a page and its tile in either order; whichever goes first unlinks the other, so the
// one left never reaches the freed one.
TEST(DeviceSetup, PageAndTileUnlinkWhicheverIsFreedFirst)
{
    for (const bool pageFirst : {true, false}) {
        SCOPED_TRACE(pageFirst ? "page first" : "tile first");
        auto* page = new CDevicePageUI;
        auto* tile = new CDeviceOptionUI;
        tile->SetDevice(&page->Device());
        ASSERT_EQ(page->GetTile(), tile);
        ASSERT_EQ(CDeviceOptionUI::Of(&page->Device()), tile);
        if (pageFirst) {
            delete page;
            EXPECT_EQ(tile->GetDevice(), nullptr);
            delete tile;
        } else {
            delete tile;
            EXPECT_EQ(page->GetTile(), nullptr);
            delete page;
        }
    }
}

} // namespace
