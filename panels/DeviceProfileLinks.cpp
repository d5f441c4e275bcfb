// CDeviceProfileUI: the chosen profile's program links (the rest of the panel is DeviceProfileUI.cpp).

#include "panels/DeviceProfileUI.h"

#include "dui/ResourceManager.h"
#include "dui/TabLayout.h"

namespace {

constexpr const char* kNotLinkedKey = "profile_not_linked";
constexpr const char* kLinkedToKey = "profile_linked_to";

} // namespace

int CDeviceProfileUI::MenuPage() const
{
    dui::CControlUI* pages = Find(kMenuPagesName);
    auto* tabs = pages ? static_cast<dui::CTabLayoutUI*>(pages->GetInterface("TabLayout")) : nullptr;
    return tabs ? tabs->GetCurSel() : kToolsPage;
}

void CDeviceProfileUI::ToggleMenuPage(int page)
{
    if (IsMenuShown() && MenuPage() == page) {
        ShowMenu(false);
        return;
    }
    dui::CControlUI* pages = Find(kMenuPagesName);
    if (auto* tabs = pages ? static_cast<dui::CTabLayoutUI*>(pages->GetInterface("TabLayout")) : nullptr)
        tabs->SelectItem(page);
    ShowMenu(true);
}

std::vector<std::string> CDeviceProfileUI::ChosenLinks() const
{
    const int position = GetSelectedIndex();
    if (position < 0 || position >= list_.Count())
        return {};
    return list_.Entries()[static_cast<size_t>(position)].links;
}

bool CDeviceProfileUI::LinkProgram(std::string_view program)
{
    const bool linked = list_.LinkProgram(GetSelectedIndex(), program);
    if (linked) {
        if (dui::CControlUI* edit = Find(kLinkEditName))
            edit->SetText("");
    }
    ShowLinks();
    return linked;
}

bool CDeviceProfileUI::UnlinkProgram(std::string_view program)
{
    const bool unlinked = list_.UnlinkProgram(GetSelectedIndex(), program);
    ShowLinks();
    return unlinked;
}

std::string CDeviceProfileUI::GetLinkEditText() const
{
    const dui::CControlUI* edit = Find(kLinkEditName);
    return edit ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetFocusNote(std::string note)
{
    focusNote_ = std::move(note);
    ShowLinks();
}

void CDeviceProfileUI::ShowLinks()
{
    dui::CControlUI* label = Find(kLinksLabelName);
    if (!label)
        return;
    const std::vector<std::string> links = ChosenLinks();
    std::string text;
    if (links.empty()) {
        text = dui::CResourceManager::GetInstance()->GetText(kNotLinkedKey, "text");
    } else {
        text = dui::CResourceManager::GetInstance()->GetText(kLinkedToKey, "text");
        for (size_t i = 0; i < links.size(); ++i)
            text += (i == 0 ? " " : ", ") + links[i];
    }
    if (!focusNote_.empty())
        text += " (" + focusNote_ + ")";
    label->SetText(text);
    label->SetToolTip(text);
}
