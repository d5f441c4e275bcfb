/*
 * Offer keeps two copies of the frame under one lock: the frame last sent and the frame last
 * shown. A frame is sent when it differs from the sent copy or the refresh interval has passed. It
 * is previewed only when a preview is wanted, none is still queued, the preview interval has
 * passed, and the frame changed or was marked stale. PreviewShown and Invalidate only clear the
 * queued flag or set the stale flag.
 */
#include "devices/FrameRelay.h"

#include <algorithm>

CFrameRelay::Decision CFrameRelay::Offer(std::span<const uint32_t> frame, uint32_t nowMs, bool previewWanted)
{
    std::lock_guard guard(lock_);
    Decision d;
    const bool changed = !everSent_ || !std::equal(frame.begin(), frame.end(), sent_.begin(), sent_.end());
    // Unsigned subtraction keeps working across clock wrap. For example, with sentAt_ 4294967000
    // and nowMs 500 the difference is 796, which is under kRefreshMs, so an unchanged frame is not
    // sent.
    if (changed || nowMs - sentAt_ >= kRefreshMs) {
        sent_.assign(frame.begin(), frame.end());
        sentAt_ = nowMs;
        everSent_ = true;
        d.send = true;
    }
    if (previewWanted && !previewQueued_ && (!everShown_ || nowMs - shownAt_ >= kPreviewMs) &&
        (previewStale_ || !std::equal(frame.begin(), frame.end(), shown_.begin(), shown_.end()))) {
        shown_.assign(frame.begin(), frame.end());
        shownAt_ = nowMs;
        everShown_ = true;
        previewQueued_ = true;
        previewStale_ = false;
        d.preview = true;
    }
    return d;
}

void CFrameRelay::PreviewShown()
{
    std::lock_guard guard(lock_);
    previewQueued_ = false;
}

void CFrameRelay::Invalidate()
{
    std::lock_guard guard(lock_);
    previewStale_ = true;
}
