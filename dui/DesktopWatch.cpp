/*
 * Turns the desktop's screen signals into WM_DISPLAYCHANGE and WM_DPICHANGED calls of the send
 * callback. The constructor records the DPI of the window's screen and connects to every screen
 * present, and to screens added later. Each connection uses the widget as its context, so it ends
 * when the widget goes. The geometry and DPI handlers act only for the screen the window is on at
 * that moment. A DPI message goes out only when the value differs from the last one recorded, and
 * its rectangle is held in a member so the pointer stays good through the call.
 */
#include "dui/DesktopWatch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace dui {

namespace {
constexpr WPARAM kBitsPerPixel = 32;
// The DPI in both halves of wParam, as the desktop gives it.
constexpr WPARAM DpiWParam(int dpi)
{
    // The 16-bit DPI is copied into the low and high halves; 144 gives 0x00900090.
    return static_cast<WPARAM>(static_cast<uint32_t>((dpi & 0xFFFF) | (dpi & 0xFFFF) << 16));
}
} // namespace

CDesktopWatch::CDesktopWatch(QWidget* widget, Send send) : widget_(widget), send_(std::move(send))
{
    // The starting value for comparison, so the first DPI signal is measured against the real DPI
    // and not the default 96.
    dpi_ = DpiOf(WindowScreen());
    for (QScreen* screen : QGuiApplication::screens())
        Watch(screen);
    // A new screen is watched first, then both messages are rechecked, because the window may now
    // count as being on it.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, widget_, [this](QScreen* screen) {
        Watch(screen);
        OnScreensChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, widget_,
                     [this](QScreen*) { OnScreensChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, widget_,
                     [this](QScreen*) { OnScreensChanged(); });
}

int CDesktopWatch::DpiOf(const QScreen* screen)
{
    // Logical DPI times the device pixel ratio, rounded; 96 logical at ratio 1.5 gives 144. With
    // no screen the answer is 96.
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()))
                  : 96;
}

const QScreen* CDesktopWatch::WindowScreen() const
{
    // Prefers the native window's screen, then the widget's own screen, then the primary screen.
    if (widget_->windowHandle() && widget_->windowHandle()->screen())
        return widget_->windowHandle()->screen();
    return widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
}

void CDesktopWatch::Watch(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, widget_,
                     [this, screen](const QRect&) { OnScreenGeometry(screen); });
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, widget_,
                     [this, screen](qreal) { OnScreenDpi(screen); });
}

void CDesktopWatch::OnScreenGeometry(const QScreen* screen)
{
    // Signals from screens other than the window's are ignored.
    if (screen != WindowScreen())
        return;
    const QSize size = screen->size();
    send_(WM_DISPLAYCHANGE, kBitsPerPixel, MAKELPARAM(size.width(), size.height()));
}

void CDesktopWatch::OnScreenDpi(const QScreen* screen)
{
    if (screen != WindowScreen())
        return;
    const int dpi = DpiOf(screen);
    if (dpi == dpi_)
        return;
    const QRect at = widget_->frameGeometry();
    // Keeps the top-left corner and scales the width and height by new/old DPI, multiplying first
    // to keep precision: 800x600 going from 96 to 144 becomes 1200x900.
    suggested_ = {at.left(), at.top(), at.left() + at.width() * dpi / dpi_,
                  at.top() + at.height() * dpi / dpi_};
    // Recorded before send_, so a check made during the call finds no change and sends nothing
    // twice.
    dpi_ = dpi;
    send_(WM_DPICHANGED, DpiWParam(dpi), reinterpret_cast<LPARAM>(&suggested_));
}

void CDesktopWatch::OnScreensChanged()
{
    // Rechecks both, since after a screen change the window may sit on another screen with another
    // size or DPI.
    if (const QScreen* screen = WindowScreen()) {
        OnScreenGeometry(screen);
        OnScreenDpi(screen);
    }
}

} // namespace dui
