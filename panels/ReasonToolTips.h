#pragma once
// CReasonToolTips: the tool tips of a feature's controls while the machine does not offer it. Each
// control then says why (the audio library's words, or a language key when it gives none); once the
// feature is offered the controls get back the tool tips their layout gave them.
//
// UI thread only; the controls are looked up by name in the panel each time.

#include "dui/Control.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CReasonToolTips
{
public:
    void Show(dui::CControlUI& panel, const std::vector<std::string>& names, bool available,
              const std::string& reason, std::string_view fallbackKey);

private:
    // The layout's own tool tip of each control, by name, noted the first time it is replaced.
    std::map<std::string, std::string> own_;
};
