#pragma once
// IControlHost: what a control asks of the paint manager of its window (CPaintManagerUI is the one),
// so that the control classes and the drawing functions build on this and the manager stands above
// them: repaint and relayout, focus, timers, notifications, the scale and the font table at it, and the
// bookkeeping of names and references.

#include "dui/Painter.h"
#include "dui/UIDefine.h"

#include <cstdint>
#include <string_view>

namespace dui {

class CControlUI;
class CPaintManagerUI;

class IControlHost
{
public:
    // The manager itself, for code that knows it (GetManager of the controls).
    virtual CPaintManagerUI* GetPaintManager() = 0;

    // Forgets every reference to a control that leaves the tree or is deleted.
    virtual void ReapObjects(CControlUI* control) = 0;
    virtual void RenameControl(CControlUI* control, std::string_view oldName) = 0;

    virtual void Invalidate(const RECT& rc) = 0;
    virtual void NeedUpdate() = 0;
    // The paint pass under way or last run: it changes with every pass and every layout, so what a
    // control derives from the tree's layout for painting holds while it stays the same (0: never).
    virtual uint64_t GetPaintPass() const = 0;
    virtual CControlUI* GetFocus() const = 0;
    virtual void SetFocus(CControlUI* control) = 0;
    virtual bool SetTimer(CControlUI* control, UINT id, UINT elapseMs) = 0;
    virtual bool KillTimer(CControlUI* control, UINT id) = 0;
    // Sends now, or (async) queues for delivery after the current message.
    virtual void SendNotify(CControlUI* control, std::string_view type, WPARAM wParam, LPARAM lParam,
                            bool async) = 0;

    // The window's text colours.
    virtual DWORD GetDefaultFontColor() const = 0;
    virtual DWORD GetDefaultDisabledColor() const = 0;
    // Layout values in pixels at the window's scale, and back.
    virtual int ScaleValue(int value) const = 0;
    virtual int UnscaleValue(int pixels) const = 0;
    virtual RECT ScaleRect(const RECT& rc) const = 0;
    virtual SIZE ScaleSize(SIZE size) const = 0;
    // The font of the window's table as drawn at its scale.
    virtual TFontInfo GetScaledFontInfo(int id) const = 0;

protected:
    ~IControlHost() = default;
};

} // namespace dui
