#pragma once
// IContainerUI: the child operations of a container, for code that walks or edits a control's children
// without knowing the container class (CContainerUI and the layouts implement it; a control answers it
// through GetInterface("IContainer")).

namespace dui {

class CControlUI;

class IContainerUI
{
public:
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    // Removes the child and deletes it unless doNotDestroy (then the caller owns it).
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false) = 0;
    virtual bool RemoveAt(int index, bool doNotDestroy = false) = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IContainerUI() = default;
};

} // namespace dui
