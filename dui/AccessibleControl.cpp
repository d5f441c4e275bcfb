// The accessible interface of one skin control: role, name, state, value, text and actions read from the
// control as it is now; the interfaces kept by control, and the control changes turned into Qt
// accessibility events.

#include "dui/Accessible.h"
#include "dui/AccessibleChange.h"
#include "dui/AccessibleTree.h"
#include "dui/Control.h"
#include "dui/Edit.h"
#include "dui/HostWidget.h"
#include "dui/PaintManager.h"
#include "dui/Progress.h"
#include "dui/Slider.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <unordered_map>

namespace dui {

namespace {

AccessibleSink g_sink = nullptr; // UI thread only

class CAccessibleControl;
std::unordered_map<CControlUI*, CAccessibleControl*> g_interfaces; // UI thread only

QAccessible::Role QtRole(AccessibleRole role)
{
    static const std::map<AccessibleRole, QAccessible::Role> kRoles = {
        {AccessibleRole::None, QAccessible::NoRole},
        {AccessibleRole::Button, QAccessible::Button},
        {AccessibleRole::CheckBox, QAccessible::CheckBox},
        {AccessibleRole::RadioButton, QAccessible::RadioButton},
        {AccessibleRole::PageTab, QAccessible::PageTab},
        {AccessibleRole::PageTabList, QAccessible::PageTabList},
        {AccessibleRole::Slider, QAccessible::Slider},
        {AccessibleRole::ProgressBar, QAccessible::ProgressBar},
        {AccessibleRole::EditableText, QAccessible::EditableText},
        {AccessibleRole::ComboBox, QAccessible::ComboBox},
        {AccessibleRole::List, QAccessible::List},
        {AccessibleRole::ListItem, QAccessible::ListItem},
        {AccessibleRole::Label, QAccessible::StaticText},
        {AccessibleRole::PopupMenu, QAccessible::PopupMenu},
        {AccessibleRole::MenuItem, QAccessible::MenuItem},
        {AccessibleRole::ColorChooser, QAccessible::ColorChooser},
    };
    auto it = kRoles.find(role);
    return it == kRoles.end() ? QAccessible::NoRole : it->second;
}

bool HasActions(QAccessible::Role role)
{
    return role != QAccessible::StaticText && role != QAccessible::ProgressBar &&
           role != QAccessible::NoRole && role != QAccessible::PageTabList && role != QAccessible::List &&
           role != QAccessible::PopupMenu;
}

class CAccessibleControl final : public QAccessibleInterface,
                                 public QAccessibleActionInterface,
                                 public QAccessibleValueInterface,
                                 public QAccessibleTextInterface
{
public:
    explicit CAccessibleControl(CControlUI* control) : m_control(control) {}

    CControlUI* Control() const { return m_control; }
    void Forget() { m_control = nullptr; }

    // QAccessibleInterface
    bool isValid() const override { return m_control && HostWidgetOf(m_control); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QWidget* host = m_control ? HostWidgetOf(m_control) : nullptr;
        return host ? host->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        CControlUI* focus =
            m_control && m_control->GetManager() ? m_control->GetManager()->GetFocus() : nullptr;
        for (CControlUI* c = focus; c; c = ExposedParent(c))
            if (ExposedParent(c) == m_control)
                return AccessibleInterfaceOf(c);
        return nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (CControlUI* child : ExposedChildren(m_control)) {
            QAccessibleInterface* iface = AccessibleInterfaceOf(child);
            if (iface && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        if (!m_control)
            return nullptr;
        if (CControlUI* p = ExposedParent(m_control))
            return AccessibleInterfaceOf(p);
        return AccessibleWindowOf(m_control);
    }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<CControlUI*> children = ExposedChildren(m_control);
        return index >= 0 && index < static_cast<int>(children.size())
                   ? AccessibleInterfaceOf(children[static_cast<size_t>(index)])
                   : nullptr;
    }
    int childCount() const override { return static_cast<int>(ExposedChildren(m_control).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* mine = dynamic_cast<const CAccessibleControl*>(child);
        if (!mine || !mine->m_control)
            return -1;
        const std::vector<CControlUI*> children = ExposedChildren(m_control);
        auto it = std::find(children.begin(), children.end(), mine->m_control);
        return it == children.end() ? -1 : static_cast<int>(it - children.begin());
    }
    QString text(QAccessible::Text t) const override
    {
        if (!m_control)
            return {};
        switch (t) {
        case QAccessible::Name:
            return QString::fromStdString(AccessibleNameOf(m_control));
        case QAccessible::Value:
            return ValueText();
        case QAccessible::Description:
            return QString::fromStdString(m_control->GetAccessibleDescription());
        case QAccessible::Help:
            return QString::fromStdString(m_control->GetToolTip());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        auto* edit = m_control ? static_cast<CEditUI*>(m_control->GetInterface("Edit")) : nullptr;
        if (t != QAccessible::Value || !edit || edit->IsReadOnly() || !edit->IsEnabled())
            return;
        edit->SetText(text.toStdString());
        if (CPaintManagerUI* pm = edit->GetManager())
            pm->SendNotify(edit, DUI_MSGTYPE_TEXTCHANGED);
    }
    QRect rect() const override
    {
        QWidget* host = m_control ? HostWidgetOf(m_control) : nullptr;
        if (!host)
            return {};
        const RECT& r = m_control->GetPos();
        return QRect(host->mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height()));
    }
    QAccessible::Role role() const override { return QtRole(AccessibleRoleOf(m_control)); }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_control)
            return s;
        const QAccessible::Role r = role();
        const bool shown = m_control->IsVisible();
        s.invisible = !shown;
        s.offscreen = !shown;
        s.disabled = !m_control->IsEnabled();
        s.focusable = (m_control->GetControlFlags() & UIFLAG_TABSTOP) != 0 || r == QAccessible::PageTab ||
                      r == QAccessible::ListItem;
        CPaintManagerUI* pm = m_control->GetManager();
        s.focused = pm && pm->GetFocus() == m_control;
        if (r == QAccessible::CheckBox || r == QAccessible::RadioButton) {
            s.checkable = true;
            s.checked = m_control->IsSelected();
        }
        if (r == QAccessible::PageTab || r == QAccessible::ListItem) {
            s.selectable = true;
            s.selected = m_control->IsSelected();
        }
        if (r == QAccessible::EditableText) {
            auto* edit = static_cast<CEditUI*>(m_control->GetInterface("Edit"));
            s.editable = !edit->IsReadOnly();
            s.readOnly = edit->IsReadOnly();
        }
        s.hasPopup = r == QAccessible::ComboBox;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        const QAccessible::Role r = role();
        if (type == QAccessible::ActionInterface && HasActions(r))
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface &&
            (r == QAccessible::Slider || r == QAccessible::ProgressBar))
            return static_cast<QAccessibleValueInterface*>(this);
        // An edit's text, and the choice a combo box shows, read as text.
        if (type == QAccessible::TextInterface &&
            (r == QAccessible::EditableText || r == QAccessible::ComboBox))
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // QAccessibleActionInterface
    QStringList actionNames() const override
    {
        QStringList names;
        switch (role()) {
        case QAccessible::Slider:
            names << increaseAction() << decreaseAction();
            break;
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            names << pressAction() << toggleAction();
            break;
        case QAccessible::ComboBox:
            names << showMenuAction() << pressAction();
            break;
        case QAccessible::EditableText:
            break;
        default:
            names << pressAction();
            break;
        }
        if (m_control && (m_control->GetControlFlags() & UIFLAG_TABSTOP))
            names << setFocusAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!m_control || !actionNames().contains(name))
            return;
        // Run after the reader's request is answered: a press may open a modal window, whose loop
        // would hold the answer back.
        const QAccessible::Id id = QAccessible::uniqueId(this);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [id, name] { RunAction(id, name); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == increaseAction())
            return {QStringLiteral("Right")};
        if (name == decreaseAction())
            return {QStringLiteral("Left")};
        return {};
    }

    // QAccessibleValueInterface
    QVariant currentValue() const override { return Progress() ? Progress()->GetValue() : 0; }
    void setCurrentValue(const QVariant& value) override
    {
        if (auto* slider = Slider())
            slider->SetValueByUser(value.toInt());
    }
    QVariant maximumValue() const override { return Progress() ? Progress()->GetMaxValue() : 0; }
    QVariant minimumValue() const override { return Progress() ? Progress()->GetMinValue() : 0; }
    QVariant minimumStepSize() const override { return Slider() ? Slider()->GetChangeStep() : 1; }

    // QAccessibleTextInterface (edits, combo boxes): the text, read only through this interface.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = ValueText();
        if (startOffset < 0 || endOffset < startOffset)
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(ValueText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    CProgressUI* Progress() const
    {
        return m_control ? static_cast<CProgressUI*>(m_control->GetInterface("Progress")) : nullptr;
    }
    CSliderUI* Slider() const
    {
        return m_control ? static_cast<CSliderUI*>(m_control->GetInterface("Slider")) : nullptr;
    }
    QString ValueText() const
    {
        switch (role()) {
        case QAccessible::Slider:
        case QAccessible::ProgressBar:
            return QString::number(Progress()->GetValue());
        case QAccessible::EditableText:
            return QString::fromStdString(m_control->GetRawText());
        case QAccessible::ComboBox:
            return QString::fromStdString(m_control->GetText());
        default:
            return {};
        }
    }

    static void RunAction(QAccessible::Id id, const QString& name)
    {
        auto* self = dynamic_cast<CAccessibleControl*>(QAccessible::accessibleInterface(id));
        CControlUI* control = self ? self->m_control : nullptr;
        if (!control)
            return;
        if (name == setFocusAction()) {
            if (QWidget* host = HostWidgetOf(control)) {
                host->activateWindow();
                host->setFocus(Qt::OtherFocusReason);
            }
            control->SetFocus();
        } else if (name == increaseAction() || name == decreaseAction()) {
            if (auto* slider = self->Slider())
                slider->SetValueByUser(slider->GetValue() +
                                       (name == increaseAction() ? 1 : -1) * slider->GetChangeStep());
        } else {
            control->Activate();
        }
        if (CPaintManagerUI* pm = control->GetManager())
            pm->ProcessAsyncNotify();
    }

    CControlUI* m_control;
};

void Post(QAccessibleEvent& event)
{
    QAccessible::updateAccessibility(&event);
}

void OnControlChange(CControlUI* control, AccessibleChange change)
{
    if (change == AccessibleChange::Destroyed) {
        auto it = g_interfaces.find(control);
        if (it == g_interfaces.end())
            return;
        CAccessibleControl* iface = it->second;
        g_interfaces.erase(it);
        iface->Forget();
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        return;
    }
    if (!QAccessible::isActive())
        return;
    if (!control) { // every name (the language changed)
        for (auto& [c, iface] : g_interfaces) {
            QAccessibleEvent event(iface, QAccessible::NameChanged);
            Post(event);
        }
        return;
    }
    auto it = g_interfaces.find(control);
    CAccessibleControl* iface = it == g_interfaces.end() ? nullptr : it->second;
    switch (change) {
    case AccessibleChange::Focus:
        if (QAccessibleInterface* focused = AccessibleInterfaceOf(control)) {
            QAccessibleEvent event(focused, QAccessible::Focus);
            Post(event);
        }
        break;
    case AccessibleChange::Value:
        if (iface) {
            QAccessibleValueChangeEvent event(iface, iface->text(QAccessible::Value));
            if (auto* progress = static_cast<CProgressUI*>(control->GetInterface("Progress")))
                event.setValue(progress->GetValue());
            Post(event);
        }
        break;
    case AccessibleChange::State:
        if (iface) {
            QAccessible::State changed;
            changed.checked = changed.selected = changed.disabled = changed.invisible = changed.focused =
                true;
            QAccessibleStateChangeEvent event(iface, changed);
            Post(event);
            QAccessibleEvent shown(iface,
                                   control->IsVisible() ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            Post(shown);
        }
        break;
    case AccessibleChange::Name:
        if (iface) {
            QAccessibleEvent event(iface, QAccessible::NameChanged);
            Post(event);
        }
        break;
    case AccessibleChange::Destroyed:
        break;
    }
}

} // namespace

void NotifyAccessible(CControlUI* control, AccessibleChange change)
{
    if (g_sink)
        g_sink(control, change);
}

void SetAccessibleSink(AccessibleSink sink)
{
    g_sink = sink;
}

QWidget* HostWidgetOf(CControlUI* control)
{
    return control ? NativeHostWidget(control->GetManager()) : nullptr;
}

QAccessibleInterface* AccessibleInterfaceOf(CControlUI* control)
{
    if (!control)
        return nullptr;
    if (auto it = g_interfaces.find(control); it != g_interfaces.end())
        return it->second;
    if (!IsExposed(control) || !HostWidgetOf(control))
        return nullptr;
    auto* iface = new CAccessibleControl(control);
    QAccessible::registerAccessibleInterface(iface);
    g_interfaces.emplace(control, iface);
    return iface;
}

QAccessibleInterface* AccessibleWindowOf(CControlUI* control)
{
    QWidget* host = HostWidgetOf(control);
    return host ? QAccessible::queryAccessibleInterface(host) : nullptr;
}

void InstallControlChanges()
{
    SetAccessibleSink(&OnControlChange);
}

} // namespace dui
