#pragma once
// CUpdateInfoListItemUI: one row of the settings window's update list, built from the row layout. It
// shows an UpdateRow: the check box with the target's name, the new and the current version, the
// state's text and colours, the progress bar and percentage while something runs, and the done mark.
// Its user data holds the row's download URL. The sub-controls are looked up by name on first use;
// a missing one is skipped.
//
// UI thread only.

#include "update/UpdateFlow.h"

#include "dui/ListContainerElement.h"

#include <string_view>

namespace dui {
class CCheckBoxUI;
class CProgressUI;
} // namespace dui

class CUpdateInfoListItemUI : public dui::CListContainerElementUI
{
public:
    static constexpr std::string_view kClassName = "UpdateInfoListItemUI";
    static constexpr std::string_view kLayout = "XML\\CustomControlXML\\device_Update_list_item.xml";
    static constexpr int kHeight = 40;
    // Sub-controls.
    static constexpr std::string_view kCheckName = "check_name_select";
    static constexpr std::string_view kNewVersionName = "updateRev";
    static constexpr std::string_view kOldVersionName = "OldRev";
    static constexpr std::string_view kStatusName = "update_status_text";
    static constexpr std::string_view kBusyName = "update_status_ing";
    static constexpr std::string_view kPercentName = "update_progress_value";
    static constexpr std::string_view kDoneName = "update_status_ok";

    // The look of a row state.
    struct StateLook
    {
        std::string_view textId;
        bool busy = false; // progress bar and percentage shown
        bool done = false; // done mark shown
        dui::DWORD textColour = 0;
        dui::DWORD disabledTextColour = 0;
    };
    static const StateLook& LookOf(int state);

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // Shows the row (texts, state, check box, percentage).
    void Show(const UpdateRow& row);
    // Shows the state's text again, in the language now loaded.
    void ReloadTexts();
    // The shown state (-1 before the first Show).
    int ShownState() const { return shownState_; }

private:
    void Bind();
    void ApplyLook(int state, bool unanswered);

    bool bound_ = false;
    int shownState_ = -1;
    bool shownUnanswered_ = false;
    dui::CCheckBoxUI* check_ = nullptr;
    dui::CControlUI* newVersion_ = nullptr;
    dui::CControlUI* oldVersion_ = nullptr;
    dui::CControlUI* status_ = nullptr;
    dui::CProgressUI* busy_ = nullptr;
    dui::CControlUI* percent_ = nullptr;
    dui::CControlUI* done_ = nullptr;
};
