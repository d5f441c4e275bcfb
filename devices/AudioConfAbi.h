#pragma once
// The calling convention of the headset's audio configuration library ("osConfLib", a shared library in
// the program's SDK folder, loaded at run time): its entry points, the endpoint record it hands out,
// the property buffers and the meaning of the numbers it reports. The library (tools/osconflib) and
// the program's wrapper (CHeadsetAudio) both build on this header; nothing else crosses between them.
//
// Every entry point is extern "C". Results: 0 is success. A property value read comes back as
// decimal text of 8-bit characters in the value buffer; a value written is a 32-bit integer, or a
// 32-bit float for the two scalar volume properties, in the buffer's first four bytes.

#include <cstddef>
#include <cstdint>

namespace audioconf {

// One audio endpoint as the library reports it; handed back by value in every property call.
struct DeviceRecord
{
    uint32_t id = 0;   // the sound server's index of the output or input
    uint32_t type = 0; // kType... below
    uint32_t card = 0; // the server's card index, 0xFFFFFFFF when it has none
    uint32_t flag = 0; // 1: the endpoint is present and usable
};
static_assert(sizeof(DeviceRecord) == 16);

// Every property buffer holds this many bytes; a text read is cut to fit with its terminating zero.
inline constexpr size_t kPropertyBufferSize = 1024;

// Device classes.
inline constexpr int kClassPlayback = 0;
inline constexpr int kClassCapture = 1;

// Device types: the headset's own output (its maker's vendor id in the endpoint's properties), any
// other output, and a microphone (the headset's first).
inline constexpr uint32_t kTypeHeadsetOutput = 1;
inline constexpr uint32_t kTypeOtherOutput = 4;
inline constexpr uint32_t kTypeMicrophone = 2;
inline constexpr uint32_t kFlagPresent = 1;

// The headset maker's USB vendor id, as the sound server writes it into "device.vendor.id".
inline constexpr const char* kHeadsetVendorId = "0c76";

// "GetSupportFeature" answers seven comma-separated numbers: 0 the features of the endpoint (bits
// below), 4 its equaliser band count, 6 the library's interface version; the others are 0.
inline constexpr uint32_t kFeatureVolume = 0x1;
inline constexpr uint32_t kFeatureMute = 0x2;
inline constexpr uint32_t kFeatureMonitor = 0x4;     // microphone: the monitor loopback to the headset
inline constexpr uint32_t kFeatureEqualiser = 0x100; // output: the ten-band equaliser filter
inline constexpr uint32_t kFeatureReverb = 0x200;    // output: "Enable_RFX_GFX" and its room
inline constexpr uint32_t kFeatureSurround = 0x400;  // output: "VirtualSurroundEffectControl"
inline constexpr uint32_t kFeatureVoiceChanger = 0x20000;
inline constexpr uint32_t kFeatureNoiseCancel = 0x40000; // microphone: "Enable_ENC_LFX"
// "GetUnavailableReason" with one feature bit as its parameter reads why the feature is not offered
// (empty when it is).
inline constexpr const char* kUnavailableReason = "GetUnavailableReason";
inline constexpr int kFeaturePieces = 7;
inline constexpr uint32_t kInterfaceVersion = 1;

// Equaliser bands.
inline constexpr int kBandCount = 10;

// Directions of "PropertyControl".
inline constexpr int kRead = 0;
inline constexpr int kWrite = 1;

// The entry points, by name.
inline constexpr const char* kConfLibInit = "ConfLibInit";
inline constexpr const char* kCreateDeviceList = "CreateDeviceList";
inline constexpr const char* kGetDeviceCount = "GetDeviceCount";
inline constexpr const char* kGetDeviceById = "GetDeviceById";
inline constexpr const char* kPropertyControl = "PropertyControl";
inline constexpr const char* kRegisterCallbackFunction = "RegisterCallbackFunction";
inline constexpr const char* kConfLibUnInit = "ConfLibUnInit";
inline constexpr const char* kShowAsioPanel = "ShowAsioPanel";
inline constexpr const char* kPlayTestSound = "PlayTestSound";
inline constexpr const char* kStopTestSound = "StopTestSound";
inline constexpr const char* kCloseTestSound = "CloseTestSound";

using ConfLibInitFn = int (*)();
using CreateDeviceListFn = int (*)();
using GetDeviceCountFn = int (*)(int deviceClass, uint32_t* count);
using GetDeviceByIdFn = int (*)(int deviceClass, int index, DeviceRecord* record);
// name: UTF-8; value and parameter: the addresses of the buffers' pointers (parameter may be null).
using PropertyControlFn = int (*)(DeviceRecord record, const char* name, void** value, void** parameter,
                                  int direction);
using PlainFn = int (*)();

} // namespace audioconf
