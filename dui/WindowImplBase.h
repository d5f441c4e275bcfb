#pragma once
// WindowImplBase: a skinned window (CSkinWindow) whose control tree is built from a layout: the one that
// GetSkinFile names (a resource name of the resource map, such as "XML_MAIN", a layout file relative to
// the resource path, or the layout text), with itself as the builder callback.

#include "dui/DialogBuilder.h"
#include "dui/SkinWindow.h"

#include <string>
#include <string_view>

namespace dui {

class WindowImplBase : public CSkinWindow, public IDialogBuilderCallback
{
public:
    // Elements the library does not know: none by default.
    CControlUI* CreateControl(std::string_view className) override;

protected:
    // The layout: a resource name, a layout file or the layout text.
    virtual std::string GetSkinFile() = 0;
    // A folder under the resource path that holds the layout (empty: the resource path itself).
    virtual std::string GetSkinFolder() { return {}; }
    // The layout of GetSkinFile.
    CControlUI* CreateRoot() override;
};

} // namespace dui
