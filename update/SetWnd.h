#pragma once
// CSetWnd: the modal settings window ("setwnd.xml"): the interface language, the OpenRGB SDK server, the
// battery notices' level and the whole update flow.
// When it first paints it lists one row per update target and asks the service about each (unless no
// service is configured), lets the user tick what to update, downloads the chosen files, starts their
// installers and follows the updaters' reports (UWM_UPDATE_PROGRESS_MSG, forwarded by the main window)
// until each row has succeeded or failed. The state machine is CUpdateFlow; the network and the
// installers run on CUpdateWorkers, whose reports come back as kReportMessage.
//
// Closing: a close request (WM_CLOSE, also the main window's) is refused while a row is busy and the
// workers run; "closebtn" and "laterbtn" stop the workers first (cutting short any query, download or
// wait) and so always close. The owner keeps the object; it outlives the window.
//
// UI thread only (the workers only post to it); no locks of its own.

#include "update/BatteryNoticeRow.h"
#include "update/FileDownload.h"
#include "update/SdkServerRow.h"
#include "update/UpdateFlow.h"
#include "update/UpdateQuery.h"
#include "update/UpdateWorkers.h"

#include "dui/WindowImplBase.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CUpdateInfoListItemUI;

class CSetWnd : public dui::WindowImplBase
{
public:
    static constexpr std::string_view kClassName = "SetWnd";
    static constexpr std::string_view kTitle = "SetWnd";
    static constexpr std::string_view kSkin = "setwnd.xml";
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 540;
    // Worker reports wait (posted by the workers).
    static constexpr dui::UINT kReportMessage = 3350;
    // Shown when an installer cannot be started.
    static constexpr std::string_view kUpdateFailedText = "Update failed!";

    // Shows a plain message to the user (the main window's message box).
    using MessagePresenter = std::function<void(std::string_view text)>;

    struct Setup
    {
        dui::HWND parent = nullptr; // receives UM_LANGUAGE_CHANGED and UM_CLEAR_UPDATE_BADGE
        int dpi = 96;
        int languageIndex = -1;
        std::vector<UpdateTarget> targets; // those whose version is not 0
        UpdateEndpoint endpoint;
        std::string dataFolder;        // holds "updatetime.config"
        std::string downloadFolder;    // private; empty: downloads fail
        std::string defaultDataFolder; // holds "Language.config"
        MessagePresenter message;
        DownloadLimits limits;
        // How profiles follow the focused program here (the focus watcher's back end, or why not).
        std::string focusStatus;
        // The OpenRGB SDK server's switch, address and status.
        SdkServerOption sdkServer;
        // The level below which battery notices warn (0: no battery notices).
        BatteryNoticeOption batteryNotices;
    };

    explicit CSetWnd(Setup setup);
    ~CSetWnd() override;

    // Creates the native window (pop-up, tool window, kWidth x kHeight) at the position.
    dui::HWND CreateAt(int x, int y);

    const CUpdateFlow& Flow() const { return flow_; }
    int LanguageIndex() const { return setup_.languageIndex; }
    // The date "UpdateIsLastText" is shown with (read when the window initialised).
    const std::string& LastCheckDate() const { return lastCheckDate_; }
    // True when a close request would be granted now.
    bool CanClose() const;
    // The SDK server's status line (the owner, whenever the server's state changes).
    void ShowSdkStatus(const std::string& text) { sdkRow_.ShowStatus(text); }

    // Skin library.
    void Notify(dui::TNotifyUI& msg) override;
    dui::CControlUI* CreateControl(std::string_view className) override;
    dui::LRESULT HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                     bool& handled) override;

protected:
    std::string GetWindowClassName() const override { return std::string(kClassName); }
    std::string GetSkinFile() override { return std::string(kSkin); }

private:
    void OnWindowInit();
    void FillLanguages();
    void OnClick(const std::string& name);
    void OnRowTicked(dui::CControlUI* checkBox);
    void OnReports();
    void OnUpdaterMessage(dui::WPARAM code, dui::LPARAM value);
    void StopWorkers();
    // Shows the flow: every row, the update button and the window state.
    void Render();
    void ShowWindowState();
    void ReloadTexts();
    void AddRow();
    dui::CControlUI* Find(std::string_view name) const;

    Setup setup_;
    CUpdateFlow flow_;
    std::unique_ptr<CUpdateWorkers> workers_;
    std::vector<CUpdateInfoListItemUI*> rows_;
    CSdkServerRow sdkRow_;
    CBatteryNoticeRow batteryRow_;
    std::vector<std::string> pendingMessages_;
    std::string lastCheckDate_;
    int shownWindowState_ = -1;
    bool initialised_ = false;
};
