#pragma once
// CAboutWnd: the about window ("AboutWnd.xml"): what the program is and its version. The version line
// is the language's "software_rev_text" followed by the version text; it is composed again when the
// language changes (UM_LANGUAGE_CHANGED). "closebtn" and the system close end it with 0.
//
// UI thread only.

#include "dui/WindowImplBase.h"

#include <string>
#include <string_view>

class CAboutWnd : public dui::WindowImplBase
{
public:
    static constexpr std::string_view kClassName = "AboutWnd";
    static constexpr std::string_view kSkin = "AboutWnd.xml";
    static constexpr std::string_view kVersionKey = "software_rev_text";
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;

    // Shows the version: the language's version caption followed by the text.
    void SetVersion(std::string_view version);
    const std::string& Version() const { return version_; }

    dui::LRESULT HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                     bool& handled) override;

protected:
    std::string GetWindowClassName() const override { return std::string(kClassName); }
    std::string GetSkinFile() override { return std::string(kSkin); }
    void Notify(dui::TNotifyUI& msg) override;

private:
    std::string version_;
};
