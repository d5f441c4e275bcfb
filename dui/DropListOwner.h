#pragma once
// IDropListOwnerUI: what a drop list (CComboWnd) needs of the combo box it belongs to; CComboUI is one.

namespace dui {

class CControlUI;
class CComboWnd;

class IDropListOwnerUI
{
public:
    // The combo box itself: the list opens under it, as wide as it, in its window, and lists its items
    // (IContainerUI).
    virtual CControlUI* GetDropListAnchor() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus, bool sendNotify) = 0;
    // The list tells that it closes.
    virtual void DetachDropList(CComboWnd* list) = 0;

protected:
    ~IDropListOwnerUI() = default;
};

} // namespace dui
