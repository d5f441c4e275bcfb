#pragma once
// CDesktopWatch: turns the desktop's screen changes into the window messages a skinned window expects.
// A change of the resolution of the screen the window is on (or a screen added or removed) becomes
// WM_DISPLAYCHANGE (wParam 32 bits per pixel, lParam the new width and height); a change of that
// screen's dots per inch, or a move of the window to a screen with other dots per inch, becomes
// WM_DPICHANGED (wParam the new DPI in both halves, lParam a RECT*: the window's rectangle scaled by the
// change, valid during the call).
//
// UI thread only; lives as long as its widget.

#include "dui/UIDefine.h"

#include <functional>

class QScreen;
class QWidget;

namespace dui {

class CDesktopWatch
{
public:
    using Send = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;

    CDesktopWatch(QWidget* widget, Send send);

    // The DPI a screen stands for (96 at 100 %).
    static int DpiOf(const QScreen* screen);

    // What the signals run (public, so that a change can be played without a desktop).
    void OnScreenGeometry(const QScreen* screen);
    void OnScreenDpi(const QScreen* screen);
    void OnScreensChanged();

private:
    void Watch(QScreen* screen);
    const QScreen* WindowScreen() const;

    QWidget* widget_;
    Send send_;
    int dpi_ = 96;
    RECT suggested_{};
};

} // namespace dui
