#pragma once
// The skin library's accessibility objects: the Qt accessible interface of each exposed control
// (AccessibleControl.cpp) and of each window's host widget, whose children are the window's controls
// (AccessibleWindow.cpp). Installed once with the first window; every layout gets them unchanged.

class QAccessibleInterface;
class QWidget;

namespace dui {

class CControlUI;

// Installs the interface factory for host widgets and the receiver of control changes (UI thread; once).
void InstallAccessibility();
// Has control changes reach the accessibility clients (part of InstallAccessibility).
void InstallControlChanges();
// The interface of an exposed control, made on first use and kept until the control goes; nullptr when
// the control is not exposed (AccessibleTree.h) and has none yet.
QAccessibleInterface* AccessibleInterfaceOf(CControlUI* control);
// The interface of the window showing the control (its host widget's); nullptr without a window.
QAccessibleInterface* AccessibleWindowOf(CControlUI* control);
// The host widget showing the control; nullptr without one.
QWidget* HostWidgetOf(CControlUI* control);

} // namespace dui
