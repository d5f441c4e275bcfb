#pragma once
// CDeviceProfileUI: the profile panel of a device page ("DeviceProfileItem"; its children come from
// "XML\CustomControlXML\DeviceProfile.xml"). It shows the device's profiles in "device_profile_combo",
// carries out the profile operations on the device's profile list (CProfileList: the list file is the
// truth, the combo box shows it), keeps the name edit "device_profile_name_edit" and the fold-out
// "profile_menu_layout", and hides the function tabs the device kind lacks. It never talks to the
// device: the main window applies the chosen profile.
//
// UI thread only. A missing combo box makes every operation do nothing.

#include "devices/DevicePageViews.h"
#include "dui/HorizontalLayout.h"
#include "profiles/ProfileList.h"

#include <string>
#include <string_view>
#include <vector>

namespace dui {
class CComboUI;
}

class CDeviceProfileUI : public dui::CHorizontalLayoutUI, public IProfilePanelView
{
public:
    static constexpr std::string_view kClassName = "DeviceProfile";
    // The name the device page knows the panel by.
    static constexpr std::string_view kItemName = "DeviceProfileItem";
    static constexpr std::string_view kComboName = "device_profile_combo";
    static constexpr std::string_view kNameEditName = "device_profile_name_edit";
    static constexpr std::string_view kMenuName = "profile_menu_layout";
    // Program links (DeviceProfileLinks.cpp).
    static constexpr std::string_view kLinkEditName = "device_link_edit";
    static constexpr std::string_view kLinksLabelName = "device_links_label";
    static constexpr int kItemHeight = 30;
    // Function tabs 1-8.
    static constexpr std::string_view kTabNames[] = {"deng_Op_tab",   "key_Op_tab",       "macro_Op_tab",
                                                     "system_Op_tab", "cursor_Op_tab",    "6533_voice_Op_tab",
                                                     "magic_Op_tab",  "Virtual7.1_Op_tab"};

    CDeviceProfileUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // IProfilePanelView: SetDeviceKind, SetFolders, LoadList and function tab 1, in this order;
    // answers the current profile's identifier.
    std::string SetUpProfiles(int kind, const std::string& deviceFolder,
                              const std::string& defaultProfile) override;

    // Set-up steps.
    void SetDeviceKind(int kind);
    void SetFolders(const std::string& deviceFolder, const std::string& defaultProfile);
    // Reads the list (a fresh "profile1" on first start), fills the combo box, selects the stored
    // profile quietly and hides the tabs the kind lacks.
    void LoadList();

    // Selection: the combo item and the name edit, "profileselect" and the current identifier.
    void SelectProfile(int position, bool notify);
    // The combo box's choice made by the user: its name shows in the edit at once; storing it (and
    // applying it) waits for the choice to settle, and must then leave a name typed meanwhile alone.
    void ShowChosenName();
    // False when nothing is chosen or the list could not be written.
    bool StoreChosen();
    int GetSelectedIndex() const;
    std::string GetCurrentProfileId() const { return list_.CurrentId(); }
    std::string GetEditedName() const;
    void SetEditedName(std::string_view name);
    void ShowMenu(bool show);
    bool IsMenuShown() const;
    // The fold-out's pages: the profile tools, the profile's programs. Toggling a page folds the
    // fold-out away when it shows that page, else shows it with that page.
    static constexpr int kToolsPage = 0;
    static constexpr int kLinksPage = 1;
    static constexpr std::string_view kMenuPagesName = "profile_menu_pages";
    void ToggleMenuPage(int page);
    int MenuPage() const;
    // The list as stored now, and a profile's file.
    int GetProfileCount();
    std::string GetProfileFilePath(int position) const;

    // The operations on the selected profile (Add and Import append one). Each keeps the combo box in
    // step with the list file.
    void AddProfile();
    void DeleteProfile();
    void CopyProfile();
    CProfileList::RenameResult RenameProfile(std::string_view name);
    CProfileList::ImportResult ImportProfile(const std::string& file);
    bool ExportProfile(const std::string& file);
    bool ResetProfile();
    void SelectFunctionTab(int tab) override;

    const CProfileList& List() const { return list_; }

    // Program links of the chosen profile. Link and unlink answer false for an unusable name, nothing
    // chosen, or a list that could not be written; either shows the links again.
    bool LinkProgram(std::string_view program);
    bool UnlinkProgram(std::string_view program);
    std::vector<std::string> ChosenLinks() const;
    // The name typed in the link edit; cleared once linked.
    std::string GetLinkEditText() const;
    // Shows the chosen profile's links, and, while profiles cannot follow programs here, why (the note).
    void ShowLinks();
    void SetFocusNote(std::string note);

private:
    dui::CComboUI* Combo() const;
    dui::CControlUI* Find(std::string_view name) const;
    // Function tab 1-8, looked up in the device page around the panel.
    dui::CControlUI* FindTab(int tab) const;
    // Makes the combo box show the list's entries, keeping the given selection.
    void FillCombo(int selection);
    // The combo is found once per fill: a search for it walks every item already added.
    void AppendItem(dui::CComboUI& combo, const std::string& name);

    int kind_ = 0;
    CProfileList list_;
    std::string focusNote_;
};
