#pragma once
// Builds a device page from its shipped layout as the main window's element table does: the device's
// own class, the picture's panel and key buttons, and the sub-layouts named by their elements (the
// panels' classes come from the program's control registry).

#include "panels/DeviceKeyButtonUI.h"
#include "panels/SelectPanelUI.h"

#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvant_test {

using SubLayout = std::pair<std::string_view, const char*>;

class PageFactory : public dui::IDialogBuilderCallback
{
public:
    PageFactory(dui::CPaintManagerUI& pm, std::string_view deviceElement,
                std::function<dui::CControlUI*()> device, std::vector<SubLayout> subLayouts)
        : pm_(pm), deviceElement_(deviceElement), device_(std::move(device)),
          subLayouts_(std::move(subLayouts))
    {
    }
    dui::CControlUI* CreateControl(std::string_view name) override
    {
        if (name == deviceElement_)
            return device_();
        if (name == "SelectPanel")
            return new CSelectPanelUI;
        if (name == "DeviceKeyButton")
            return new CDeviceKeyButtonUI;
        for (const auto& [element, file] : subLayouts_)
            if (name == element)
                return dui::CDialogBuilder().Create(file, {}, nullptr, &pm_);
        return nullptr;
    }

private:
    dui::CPaintManagerUI& pm_;
    std::string_view deviceElement_;
    std::function<dui::CControlUI*()> device_;
    std::vector<SubLayout> subLayouts_;
};

} // namespace orvant_test
