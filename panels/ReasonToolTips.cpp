/*
 * Switches named controls' tool tips between their own and the reason. The fallback key is used
 * when the reason is empty.
 */
#include "panels/ReasonToolTips.h"

void CReasonToolTips::Show(dui::CControlUI& panel, const std::vector<std::string>& names, bool available,
                           const std::string& reason, std::string_view fallbackKey)
{
    for (const std::string& name : names) {
        dui::CControlUI* control = panel.FindSubControl(name);
        if (!control)
            continue;
        // Only the first tip seen is noted, so a reason set later never overwrites the layout's
        // own tip.
        const auto own = own_.try_emplace(name, control->GetRawToolTip()).first;
        control->SetToolTip(available ? own->second : reason.empty() ? std::string(fallbackKey) : reason);
    }
}
