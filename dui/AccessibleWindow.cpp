// The accessible interface of a skinned window: its host widget is a window (a dialog when it stands
// above another window) named by its title, whose children are the window's exposed controls in reading
// order, followed by the native widgets shown over them (an edit's line editor while it has the focus).

#include "dui/Accessible.h"
#include "dui/AccessibleTree.h"
#include "dui/Control.h"
#include "dui/HostWidget.h"
#include "dui/PaintManager.h"
#include "dui/WindowWnd.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <QWidget>
#include <algorithm>

namespace dui {

namespace {

class CAccessibleWindow final : public QAccessibleWidget
{
public:
    explicit CAccessibleWindow(QWidget* host) : QAccessibleWidget(host, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        CWindowWnd* wnd = WindowOfHostWidget(widget());
        return wnd && wnd->GetOwnerHWND() ? QAccessible::Dialog : QAccessible::Window;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // A window standing alone is named by its title; a dialog by its heading (its first text),
            // its title being the name other programs find it by.
            CWindowWnd* wnd = WindowOfHostWidget(widget());
            QString title = wnd ? QString::fromStdString(wnd->GetTitle()).trimmed() : QString();
            if (role() == QAccessible::Dialog || title.isEmpty()) {
                const std::vector<CControlUI*> controls = Controls();
                auto heading = std::find_if(controls.begin(), controls.end(), [](CControlUI* c) {
                    return AccessibleRoleOf(c) == AccessibleRole::Label;
                });
                if (heading != controls.end())
                    title = QString::fromStdString(AccessibleNameOf(*heading));
            }
            return title;
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(Controls().size() + NativeChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<CControlUI*> controls = Controls();
        if (index < 0)
            return nullptr;
        if (index < static_cast<int>(controls.size()))
            return AccessibleInterfaceOf(controls[static_cast<size_t>(index)]);
        const QList<QWidget*> natives = NativeChildren();
        index -= static_cast<int>(controls.size());
        return index < natives.size() ? QAccessible::queryAccessibleInterface(natives[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const std::vector<CControlUI*> controls = Controls();
        for (size_t i = 0; i < controls.size(); ++i)
            if (AccessibleInterfaceOf(controls[i]) == child)
                return static_cast<int>(i);
        const QList<QWidget*> natives = NativeChildren();
        const int at = child->object() ? natives.indexOf(qobject_cast<QWidget*>(child->object())) : -1;
        return at < 0 ? -1 : static_cast<int>(controls.size()) + at;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        for (QWidget* native : NativeChildren())
            if (native->hasFocus())
                return QAccessible::queryAccessibleInterface(native);
        CPaintManagerUI* pm = Manager();
        CControlUI* focus = pm ? pm->GetFocus() : nullptr;
        if (!focus || !IsExposed(focus))
            return nullptr;
        return AccessibleInterfaceOf(focus);
    }

private:
    CPaintManagerUI* Manager() const
    {
        CWindowWnd* wnd = WindowOfHostWidget(widget());
        return wnd ? wnd->GetPaintManager() : nullptr;
    }
    std::vector<CControlUI*> Controls() const
    {
        CPaintManagerUI* pm = Manager();
        return pm ? ExposedWindowChildren(pm->GetRoot()) : std::vector<CControlUI*>{};
    }
    QList<QWidget*> NativeChildren() const
    {
        QList<QWidget*> shown;
        for (QWidget* w : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->isWindow())
                shown.push_back(w);
        return shown;
    }
};

QAccessibleInterface* MakeWindowInterface(const QString&, QObject* object)
{
    if (!WindowOfHostWidget(object))
        return nullptr;
    return new CAccessibleWindow(static_cast<QWidget*>(object));
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&MakeWindowInterface);
    InstallControlChanges();
}

} // namespace dui
