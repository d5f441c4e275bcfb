#include "dui/InputTap.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

#include <memory>

namespace dui {

namespace {

// X11 and Wayland key codes are the Linux input event codes plus 8.
constexpr uint32_t kXKeyCodeOffset = 8;

int ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TRawInput::kLeft;
    case Qt::RightButton:
        return TRawInput::kRight;
    case Qt::MiddleButton:
        return TRawInput::kMiddle;
    case Qt::BackButton:
        return TRawInput::kBack;
    case Qt::ForwardButton:
        return TRawInput::kForward;
    default:
        return 0;
    }
}

uint16_t InputCodeOf(const QKeyEvent& e)
{
    const QString platform = QGuiApplication::platformName();
    const uint32_t native = e.nativeScanCode();
    if ((platform == "xcb" || platform == "wayland") && native > kXKeyCodeOffset)
        return static_cast<uint16_t>(native - kXKeyCodeOffset);
    return 0;
}

// Sees the events on their way to a window: each reaches the window first, then the widget inside it,
// so only the window's delivery is looked at, and swallowing it there stops it for good.
class CInputFilter final : public QObject
{
public:
    InputTap tap;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!tap || !target->isWindowType())
            return false;
        TRawInput input;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* e = static_cast<QKeyEvent*>(event);
            input.kind =
                event->type() == QEvent::KeyPress ? TRawInput::Kind::KeyDown : TRawInput::Kind::KeyUp;
            input.inputCode = InputCodeOf(*e);
            input.autoRepeat = e->isAutoRepeat();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            input.kind = event->type() == QEvent::MouseButtonPress ? TRawInput::Kind::ButtonDown
                                                                   : TRawInput::Kind::ButtonUp;
            input.button = ButtonOf(e->button());
            const QPoint at = e->globalPosition().toPoint();
            input.screen = {at.x(), at.y()};
            if (input.button == 0)
                return false;
            break;
        }
        default:
            return false;
        }
        // The tap may remove itself: it runs from a copy.
        const InputTap run = tap;
        return run(input);
    }
};

std::unique_ptr<CInputFilter> g_filter; // UI thread only

} // namespace

void SetInputTap(InputTap tap)
{
    if (!g_filter && tap && QCoreApplication::instance()) {
        g_filter = std::make_unique<CInputFilter>();
        QCoreApplication::instance()->installEventFilter(g_filter.get());
    }
    if (g_filter)
        g_filter->tap = std::move(tap);
}

bool HasInputTap()
{
    return g_filter && g_filter->tap;
}

bool FeedRawInput(const TRawInput& input)
{
    if (!HasInputTap())
        return false;
    const InputTap run = g_filter->tap;
    return run(input);
}

} // namespace dui
