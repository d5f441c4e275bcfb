#pragma once
// The Qt widgets that host skinned windows, for the parts of the skin library that work with Qt
// directly (native editors, accessibility).

class QObject;
class QWidget;

namespace dui {

class CPaintManagerUI;
class CWindowWnd;

// The widget showing the manager's tree; nullptr when it has none (no window, or not shown yet).
QWidget* NativeHostWidget(const CPaintManagerUI* manager);
// The window a host widget shows; nullptr for any other object, and once the window is destroyed.
CWindowWnd* WindowOfHostWidget(const QObject* object);

} // namespace dui
