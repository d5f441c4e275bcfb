#pragma once
// The shipped skin as the tests build it: the layout files under skin/XML, and stand-ins for the program's
// own elements (plain library containers of the same kind; the sub-layout files built as the main window
// builds them), so a layout builds without the program.

#include "dui/Button.h"
#include "dui/ControlFactory.h"
#include "dui/DialogBuilder.h"
#include "dui/HorizontalLayout.h"
#include "dui/MenuWnd.h"
#include "dui/PaintManager.h"
#include "dui/VerticalLayout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace skin_test {

namespace fs = std::filesystem;
using namespace dui;

inline const fs::path kSkin = fs::path(ORVANT_SOURCE_DIR) / "skin";

// Sub-layout elements of the main window and the files that replace them.
inline const std::map<std::string, std::string> kSubLayouts = {
    {"deviceprofileui", "XML\\CustomControlXML\\DeviceProfile.xml"},
    {"lightsetcontrolui", "XML\\CustomControlXML\\LightControl.xml"},
    {"voice6533setcontrolui", "XML\\CustomControlXML\\Voice6533Control.xml"},
    {"magicsetcontrolui", "XML\\CustomControlXML\\MagicControl.xml"},
    {"keysetcontrolui", "XML\\CustomControlXML\\KeySetControl.xml"},
    {"macrosetcontrolui", "XML\\CustomControlXML\\MacroControl.xml"},
    {"shootkeysetcontrolui", "XML\\CustomControlXML\\ShootControl.xml"},
    {"virtualsetcontrolui", "XML\\CustomControlXML\\VirtualSet.xml"},
};

inline std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Stands in for the main window's element table: plain library controls of the same kind for the
// program's own classes and the menu window's elements, the sub-layout files built the way the window builds
// them. Names it does not know are recorded.
class CStandInCallback : public IDialogBuilderCallback
{
public:
    explicit CStandInCallback(CPaintManagerUI* manager) : m_manager(manager) {}
    std::set<std::string> unknown;

    CControlUI* CreateControl(std::string_view className) override
    {
        const std::string name = Lower(className);
        static const std::set<std::string> kHorizontal = {
            "deviceoption",       "mpdevicepower",         "deviceprofile",       "nimbrelkeyboarddevice",
            "nimbrelmousedevice", "nimbrelmousepaddevice", "nimbrelhs6533device", "updateinfolistitem",
            "keysetcontrol",      "macrocontrol",          "shootcontrol",        "lightcontrol",
            "voice6533control",   "magiccontrol"};
        if (kHorizontal.count(name))
            return new CHorizontalLayoutUI;
        if (name == "selectpanel" || name == "headseteffects")
            return new CVerticalLayoutUI;
        if (name == "devicekeybutton")
            return new CButtonUI;
        // The menu window's own elements.
        if (name == "menu")
            return new CMenuUI;
        if (name == "menuelement")
            return new CMenuElementUI;
        if (auto it = kSubLayouts.find(name); it != kSubLayouts.end())
            return CDialogBuilder().Create(it->second, {}, nullptr, m_manager);
        unknown.insert(std::string(className));
        return nullptr;
    }

private:
    CPaintManagerUI* m_manager;
};

inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<fs::path> ShippedLayouts()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(kSkin / "XML"))
        if (e.is_regular_file() && e.path().extension() == ".xml")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Registers the stand-ins of the panels whose sub-layouts are built without a callback.
inline void RegisterPanelStandIns()
{
    // Sub-layouts are built without a callback: their roots come from the program's class
    // registry, which stands in here as for the callback.
    for (const char* panel :
         {"CDeviceProfileUI", "CKeySetControlUI", "CMacroControlUI", "CShootControlUI", "CLightControlUI",
          "CVoice6533ControlUI", "CMagicControlUI", "CHeadsetEffectsUI"})
        CControlFactory::GetInstance()->RegistControl(
            panel, []() -> CControlUI* { return new CHorizontalLayoutUI; });
}

} // namespace skin_test
