#pragma once
// CSkinWindow: a native window drawn by its own paint manager. On creation it binds the manager (at the
// scale of the window it opens above), takes its control tree from CreateRoot and calls InitWindow. The
// caption buttons "closebtn" (close with result 0), "minbtn", "maxbtn" and "restorebtn" (the system
// commands) work without code; maximising and restoring swap the visibility of "maxbtn" and
// "restorebtn". Messages go to HandleCustomMessage first, then to the paint manager, then to the base.
// Notifications not taken by Notify go through the notification map (CNotifyPump).
//
// Where the tree comes from is the derived class's: WindowImplBase builds it from a layout, a combo's
// drop list makes it in code.

#include "dui/NotifyPump.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "dui/WindowWnd.h"

#include <string>
#include <string_view>

namespace dui {

class CSkinWindow : public CWindowWnd,
                    public CNotifyPump,
                    public INotifyUI,
                    public IMessageFilterUI,
                    public IQueryControlText
{
public:
    CSkinWindow();
    ~CSkinWindow() override;

    CPaintManagerUI& GetPaintManagerUI() { return m_pm; }
    // True when the window has its control tree (false: it is empty; the reason went to the debug output).
    bool IsSkinLoaded() const { return m_bSkinLoaded; }

    virtual void InitWindow() {}
    // Caption buttons, then the notification map.
    void Notify(TNotifyUI& msg) override;
    // Texts the language table lacks: none by default.
    std::string QueryControlText(std::string_view id, std::string_view type) override;
    // The paint manager's message filter: not handled by default.
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Window messages before the paint manager sees them; set handled to keep them.
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    std::string GetWindowClassName() const override = 0;
    // The window's control tree, for the bound manager m_pm (nullptr: the window stays empty; say why on
    // the debug output).
    virtual CControlUI* CreateRoot() = 0;
    void OnFinalMessage(HWND hWnd) override;
    // WM_CREATE: binds the manager, attaches the tree of CreateRoot, calls InitWindow.
    virtual LRESULT OnCreate();
    // WM_SYSCOMMAND after the base has run it: keeps "maxbtn" and "restorebtn" in step.
    void OnSysCommand(WPARAM command);
    // Escape in a window above another: its "closebtn" is pressed (else it closes). False for a window
    // that stands alone.
    bool CloseByEscape();

    CPaintManagerUI m_pm;

private:
    bool m_bSkinLoaded = false;
};

} // namespace dui
