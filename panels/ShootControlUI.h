#pragma once
// CShootControlUI: the recoil panel of the mouse page ("ShootControlItem"; its children come from
// "XML\CustomControlXML\ShootControl.xml"). It edits the mouse's four recoil tables, one ".Shoot" file
// per gun in the mouse's folder: a gun and a bullet are chosen, the bullet's horizontal and vertical
// pull, their directions and the wait after the shot show in the edits, and an edit that loses the
// focus writes the bullet's six events back. A table is reset from the shipped default, imported
// (checked first: anything that is not a table changes nothing) and exported. The mouse page sends the
// four tables to the mouse when asked.
//
// UI thread only. Controls are looked up by name when used; a missing one makes the step that needs it
// do nothing. fileLock_ (owner: this panel) is held around every read and write of a table file.

#include "dui/HorizontalLayout.h"
#include "profiles/RecoilTables.h"

#include <mutex>
#include <string>
#include <string_view>

class CShootControlUI : public dui::CHorizontalLayoutUI
{
public:
    static constexpr std::string_view kClassName = "ShootControl";
    static constexpr std::string_view kItemName = "ShootControlItem";
    static constexpr const char* kFilterName = "Shoot Files(*.shoot)";
    static constexpr const char* kFilterPattern = "*.shoot;";

    CShootControlUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // What the mouse page asks of it. The folders (the mouse's data folder and the shipped defaults'),
    // then InitRecoilPanel, SelectGun (0) and SelectBullet (0).
    void SetUpRecoil(const std::string& dataFolder, const std::string& defaultFolder);
    // A notification of one of the panel's own controls; false when it is none of them.
    bool HandleRecoilNotify(dui::TNotifyUI& msg);
    // Shows what sending the tables to the mouse came to.
    void ShowSendResult(bool sent);

    void SetDataFolder(const std::string& folder) { dataFolder_ = folder; }
    void SetDefaultFolder(const std::string& folder) { defaultFolder_ = folder; }
    // Finds the controls; a table that is missing or unreadable is reset from the default.
    void InitRecoilPanel();
    // The gun 0-3 and bullet 0-29 (values outside are limited to the range).
    void SelectGun(int gun);
    void SelectBullet(int bullet);
    // The current bullet's values into the controls, and back into its table.
    void ShowBullet();
    void SaveBullet();
    void ResetGun(int gun);
    recoil::TableCheck ImportGun(const std::string& path);
    bool ExportGun(const std::string& path);

    int CurrentGun() const { return gun_; }
    int CurrentBullet() const { return bullet_; }
    bool ControlsValid() const { return controlsValid_; }
    const std::string& DataFolder() const { return dataFolder_; }
    std::string GunFile(int gun) const { return dataFolder_ + recoil::GunFileName(gun); }

private:
    dui::CControlUI* Find(std::string_view name) const;
    void SelectOnly(std::string_view prefix, int count, int chosen);
    // The direction check boxes' texts follow their state.
    void ShowDirectionLabels();
    void SetStatus(const std::string& text);

    std::string dataFolder_;
    std::string defaultFolder_;
    int gun_ = 0;
    int bullet_ = -1;
    bool controlsValid_ = false;
    std::mutex fileLock_;
};
