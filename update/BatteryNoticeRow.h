#pragma once
// CBatteryNoticeRow: the settings window's row for battery notices: a drop list
// ("battery_notice_combo") of the level below which a wireless device's battery is warned about, or
// "Off" for no battery notices at all. A choice goes to the owner, which keeps it.
//
// UI thread only.

#include "dui/UIDefine.h"

#include <functional>
#include <vector>

namespace dui {
class CPaintManagerUI;
class CComboUI;
} // namespace dui

struct BatteryNoticeOption
{
    int level = 0; // percent; 0: off
    std::function<void(int level)> changed;
};

class CBatteryNoticeRow
{
public:
    static constexpr const char* kCombo = "battery_notice_combo";
    static constexpr const char* kOffText = "battery_notice_off";
    // The levels offered: off, then every kStep percent up to kMax.
    static constexpr int kStep = 5;
    static constexpr int kMax = 50;

    // Fills the drop list with the levels (and the option's own, when it is between them) and selects the
    // option's (nothing when the layout has no such list).
    void Bind(dui::CPaintManagerUI& pm, BatteryNoticeOption option);
    // A notification of the window; true when it was the row's.
    bool Notify(dui::TNotifyUI& msg);
    // The levels the list offers, in its order.
    const std::vector<int>& Levels() const { return levels_; }

private:
    dui::CComboUI* Combo() const;

    dui::CPaintManagerUI* pm_ = nullptr;
    BatteryNoticeOption option_;
    std::vector<int> levels_;
};
