#include "app/ControlRegistry.h"

#include "pages/DeviceOptionUI.h"
#include "pages/DevicePageUI.h"
#include "pages/LightingBlockPage.h"
#include "panels/AudioRecordUI.h"
#include "panels/ChartViewUI.h"
#include "panels/CircleProgressUI.h"
#include "panels/CloudShareListItemUI.h"
#include "panels/ComboEditContainerElementUI.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/DeviceProfileUI.h"
#include "panels/HandImgButtonUI.h"
#include "panels/HandImgSelectButtonUI.h"
#include "panels/HeadsetEffectsUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/MagicControlUI.h"
#include "panels/MpDevicePowerUI.h"
#include "panels/RedioMacroButtonUI.h"
#include "panels/SelectPanelUI.h"
#include "panels/ShootControlUI.h"
#include "panels/Voice6533ControlUI.h"
#include "panels/WndUI.h"
#include "update/UpdateInfoListItemUI.h"

namespace {

template <class T>
dui::CControlUI* Make()
{
    return new T;
}

constexpr ControlClassEntry kControlClasses[] = {
    {"CCircleProgressUI", &Make<CCircleProgressUI>},
    {"CChartViewUI", &Make<CChartViewUI>},
    {"CWndUI", &Make<CWndUI>},
    {"CSelectPanelUI", &Make<CSelectPanelUI>},
    {"CDeviceKeyButtonUI", &Make<CDeviceKeyButtonUI>},
    {"CCloudShareListItemUI", &Make<CCloudShareListItemUI>},
    {"CUpdateInfoListItemUI", &Make<CUpdateInfoListItemUI>},
    {"CDeviceOptionUI", &Make<CDeviceOptionUI>},
    {"CMpDevicePowerUI", &Make<CMpDevicePowerUI>},
    {"CComboEditContainerElementUI", &Make<CComboEditContainerElementUI>},
    {"CHandImgButtonUI", &Make<CHandImgButtonUI>},
    {"CHandImgSelectButtonUI", &Make<CHandImgSelectButtonUI>},
    {"CRedioMacroButtonUI", &Make<CRedioMacroButtonUI>},
    {"CAudioRecordUI", &Make<CAudioRecordUI>},
    {"CLightControlUI", &Make<CLightControlUI>},
    {"CMacroControlUI", &Make<CMacroControlUI>},
    {"CKeySetControlUI", &Make<CKeySetControlUI>},
    {"CDeviceProfileUI", &Make<CDeviceProfileUI>},
    {"CShootControlUI", &Make<CShootControlUI>},
    {"CMagicControlUI", &Make<CMagicControlUI>},
    {"CHeadsetEffectsUI", &Make<CHeadsetEffectsUI>},
    {"CVoice6533ControlUI", &Make<CVoice6533ControlUI>},
    {"CNimbrelUSBDevice", &Make<CDevicePageUI>},
    {"CNimbrelMousePadDevice", &Make<CNimbrelMousePadPageUI>},
    {"CNimbrelHS6533Device", &Make<CNimbrelHS6533PageUI>},
};

} // namespace

std::span<const ControlClassEntry> ControlClasses()
{
    return kControlClasses;
}

int RegisterControlClasses()
{
    int registered = 0;
    for (const ControlClassEntry& entry : kControlClasses) {
        if (entry.creator) {
            dui::CControlFactory::GetInstance()->RegistControl(entry.name, entry.creator);
            ++registered;
        }
    }
    return registered;
}
