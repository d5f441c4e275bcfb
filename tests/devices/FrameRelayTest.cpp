// CFrameRelay: a frame goes to the device only when it changed (or once a refresh period has passed), and
// the preview shows a changed frame only while it is wanted, at most every kPreviewMs, one at a time.

#include "devices/FrameRelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Frame = std::vector<uint32_t>;
constexpr uint32_t kPreview = CFrameRelay::kPreviewMs;
constexpr uint32_t kRefresh = CFrameRelay::kRefreshMs;

struct Offer
{
    const char* what;
    Frame frame;
    uint32_t at;
    bool previewWanted;
    bool previewShownBefore; // the UI thread took the last preview before this offer
    bool send;
    bool preview;
};

TEST(FrameRelay, SendsAndShowsOnlyWhatChangedAndIsSeen)
{
    const Frame red{0xff, 0xff}, blue{0xff0000, 0xff0000}, green{0xff00, 0xff00};
    const Offer offers[] = {
        {"the first frame goes and shows", red, 1000, true, false, true, true},
        {"the same frame: nothing", red, 1005, true, true, false, false},
        {"a new frame goes; the preview waits for its period", blue, 1010, true, true, true, false},
        {"unchanged since sent, but not yet shown: shows once the period is over", blue, 1000 + kPreview,
         true, true, false, true},
        {"a new frame while the last preview is still queued: sent, not shown", green, 1100, true, false,
         true, false},
        {"shown once the UI thread took the last one", green, 1101, true, true, false, true},
        {"hidden: a new frame is sent, never shown", red, 1200, false, true, true, false},
        {"an unchanged frame is sent again after the refresh period", red, 1200 + kRefresh, false, true, true,
         false},
    };
    CFrameRelay relay;
    for (const Offer& o : offers) {
        if (o.previewShownBefore)
            relay.PreviewShown();
        const CFrameRelay::Decision d = relay.Offer(o.frame, o.at, o.previewWanted);
        EXPECT_EQ(d.send, o.send) << o.what;
        EXPECT_EQ(d.preview, o.preview) << o.what;
    }
}

TEST(FrameRelay, AnInvalidatedPreviewShowsTheUnchangedFrameAgain)
{
    // The page was away (another tile, the tray): coming back it shows the frame even if it is the same.
    const Frame steady{0x80, 0x80, 0x80};
    CFrameRelay relay;
    EXPECT_TRUE(relay.Offer(steady, 0, true).preview);
    relay.PreviewShown();
    EXPECT_FALSE(relay.Offer(steady, kPreview, true).preview);
    relay.Invalidate();
    const CFrameRelay::Decision d = relay.Offer(steady, 2 * kPreview, true);
    EXPECT_TRUE(d.preview);
    EXPECT_FALSE(d.send);
}

TEST(FrameRelay, AFrameOfAnotherLengthIsANewFrame)
{
    CFrameRelay relay;
    EXPECT_TRUE(relay.Offer(Frame{1, 2}, 0, false).send);
    EXPECT_TRUE(relay.Offer(Frame{1, 2, 0}, 1, false).send);
    EXPECT_TRUE(relay.Offer(Frame{}, 2, false).send);
    EXPECT_FALSE(relay.Offer(Frame{}, 3, false).send);
}

} // namespace
