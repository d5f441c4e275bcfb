// The entry points of the audio configuration library, as the program looks them up by name.

#include "devices/AudioConfAbi.h"
#include "tools/osconflib/AudioConfiguration.h"

#define ORVANT_EXPORT extern "C" __attribute__((visibility("default")))

using osconf::CAudioConfiguration;

namespace {

// The entry points the program keeps but never calls answer that they are not offered.
constexpr int kNotOffered = CAudioConfiguration::kUnsupported;

} // namespace

ORVANT_EXPORT int ConfLibInit()
{
    return CAudioConfiguration::Instance().Init();
}

ORVANT_EXPORT int ConfLibUnInit()
{
    return CAudioConfiguration::Instance().UnInit();
}

ORVANT_EXPORT int CreateDeviceList()
{
    return CAudioConfiguration::Instance().CreateDeviceList();
}

ORVANT_EXPORT int GetDeviceCount(int deviceClass, uint32_t* count)
{
    return CAudioConfiguration::Instance().GetDeviceCount(deviceClass, count);
}

ORVANT_EXPORT int GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record)
{
    return CAudioConfiguration::Instance().GetDeviceById(deviceClass, index, record);
}

ORVANT_EXPORT int PropertyControl(audioconf::DeviceRecord record, const char* name, void** value,
                                  void** parameter, int direction)
{
    return CAudioConfiguration::Instance().PropertyControl(record, name, value, parameter, direction);
}

ORVANT_EXPORT int RegisterCallbackFunction()
{
    return kNotOffered;
}

ORVANT_EXPORT int ShowAsioPanel()
{
    return kNotOffered;
}

ORVANT_EXPORT int PlayTestSound()
{
    return kNotOffered;
}

ORVANT_EXPORT int StopTestSound()
{
    return kNotOffered;
}

ORVANT_EXPORT int CloseTestSound()
{
    return kNotOffered;
}
