#pragma once
// CFrameRelay: decides what becomes of a lighting frame once a thread has finished painting it. A frame
// goes to the device only when it differs from the last one sent (and again after kRefreshMs, so that a
// frame the device missed is not missing for good); the page's picture shows it only while someone sees
// the preview, only when it changed since it was last shown, and at most every kPreviewMs. So a steady
// colour costs nothing, and a fast effect costs one send per new frame and a repaint at the screen's
// useful rate.
//
// Threads: Offer from the painting thread (a device's lighting thread or the synchronised-lighting
// worker), PreviewShown from the UI thread, Invalidate from any. lock_ (owner: this relay) guards the
// state; no call is made under it.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class CFrameRelay
{
public:
    static constexpr uint32_t kPreviewMs = 30;
    static constexpr uint32_t kRefreshMs = 1000;

    struct Decision
    {
        bool send = false;
        bool preview = false;
    };

    // A finished frame at the clock value nowMs (milliseconds); previewWanted: the picture is seen.
    Decision Offer(std::span<const uint32_t> frame, uint32_t nowMs, bool previewWanted);
    // The picture has taken the newest frame (UI thread): the next change may be shown.
    void PreviewShown();
    // The picture must show the next frame offered even when it did not change (it was hidden, or
    // another page stood in its place).
    void Invalidate();

private:
    std::mutex lock_;
    std::vector<uint32_t> sent_;
    std::vector<uint32_t> shown_;
    uint32_t sentAt_ = 0;
    uint32_t shownAt_ = 0;
    bool everSent_ = false;
    bool everShown_ = false;
    bool previewQueued_ = false;
    bool previewStale_ = true;
};
