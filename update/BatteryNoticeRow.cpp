#include "update/BatteryNoticeRow.h"

#include "dui/Combo.h"
#include "dui/ListElement.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"

#include <algorithm>
#include <string>

dui::CComboUI* CBatteryNoticeRow::Combo() const
{
    dui::CControlUI* c = pm_ ? pm_->FindControl(kCombo) : nullptr;
    return c ? static_cast<dui::CComboUI*>(c->GetInterface("Combo")) : nullptr;
}

void CBatteryNoticeRow::Bind(dui::CPaintManagerUI& pm, BatteryNoticeOption option)
{
    pm_ = &pm;
    option_ = std::move(option);
    levels_.clear();
    for (int level = 0; level <= kMax; level += kStep)
        levels_.push_back(level);
    if (std::find(levels_.begin(), levels_.end(), option_.level) == levels_.end() && option_.level > 0 &&
        option_.level < kMax)
        levels_.insert(std::upper_bound(levels_.begin(), levels_.end(), option_.level), option_.level);
    dui::CComboUI* combo = Combo();
    if (!combo)
        return;
    combo->RemoveAll();
    for (int level : levels_) {
        auto* item = new dui::CListLabelElementUI;
        item->SetResourceText(false);
        item->SetText(level == 0 ? dui::CResourceManager::GetInstance()->GetText(kOffText, "text")
                                 : std::to_string(level) + " %");
        item->SetFixedHeight(28);
        combo->Add(item);
    }
    const auto chosen = std::find(levels_.begin(), levels_.end(), option_.level);
    combo->SelectItem(chosen == levels_.end() ? -1 : static_cast<int>(chosen - levels_.begin()), false,
                      false);
}

bool CBatteryNoticeRow::Notify(dui::TNotifyUI& msg)
{
    if (!pm_ || !msg.pSender || msg.pSender->GetName() != kCombo || msg.sType != dui::DUI_MSGTYPE_ITEMSELECT)
        return false;
    const auto index = static_cast<size_t>(msg.wParam);
    if (index < levels_.size() && levels_[index] != option_.level) {
        option_.level = levels_[index];
        if (option_.changed)
            option_.changed(option_.level);
    }
    return true;
}
