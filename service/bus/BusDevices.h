#pragma once
// IBusDevices: what the session bus service needs of the program's devices. The service never talks to
// a device: it reads a snapshot of each attached device as plain data and hands changes on; the side
// that owns the devices carries each change out the way the window does (saved to the profile, sent
// from the device's worker, shown on the page) and answers at once whether it took it.
//
// Every call is made on the thread the service lives on (the UI thread) and returns without waiting
// on a device. A refusal is an Error whose message is a sentence for the person who asked.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bus {

// Why a request was refused; each is its own D-Bus error name.
enum class ErrorKind
{
    InvalidArgument, // a value the device cannot take (unknown effect, colour or level out of range)
    NoDevice,        // no such device, or it went away
    NameTaken,       // a profile name that another profile has
    NoProfile,       // no profile of that name
    NotSupported,    // the device has no such setting
    Failed           // a file could not be read or written
};

struct Error
{
    ErrorKind kind = ErrorKind::Failed;
    std::string message;
};
// Nothing when the request was taken.
using Result = std::optional<Error>;

inline Error Refuse(ErrorKind kind, std::string message)
{
    return Error{kind, std::move(message)};
}

struct LightingState
{
    std::string effect;               // the current effect's name, as Effects lists it
    std::vector<std::string> effects; // the effects the device offers
    uint32_t colour = 0;              // 0xRRGGBB
    uint32_t brightness = 0;          // 0 .. levelMax
    uint32_t speed = 0;               // 0 .. levelMax
    std::string direction;            // "left" or "right"
    bool colourful = false;           // the effect cycles through colours instead of the one colour
    bool inStep = false;              // the device follows the lighting in step with the others
    uint32_t levelMax = 4;

    bool operator==(const LightingState&) const = default;
};

struct MouseState
{
    std::vector<uint32_t> dpiStages;   // the enabled stages' resolutions, in DPI
    uint32_t dpiStage = 0;             // the active stage, counted from 1
    uint32_t reportRate = 0;           // reports a second
    std::vector<uint32_t> reportRates; // the rates it offers

    bool operator==(const MouseState&) const = default;
};

struct KeyboardState
{
    // The keyboard's on/off options by name (for example "win-lock"), in a fixed order.
    std::vector<std::pair<std::string, bool>> options;

    bool operator==(const KeyboardState&) const = default;
};

struct HeadsetState
{
    std::string equaliser;               // the current preset's name
    std::vector<std::string> equalisers; // the presets it offers
    uint32_t microphoneLevel = 0;        // 0 .. 100
    bool microphoneMute = false;
    bool microphone = false; // the machine's sound server offers the microphone (level and mute)
    bool equaliserAvailable = false;

    bool operator==(const HeadsetState&) const = default;
};

// One attached device as the service shows it.
struct DeviceState
{
    std::string id;       // unique among the devices, a D-Bus path element ("keyboard", "mouse", ...)
    std::string kind;     // "keyboard", "mouse", "mousepad" or "headset"
    std::string name;     // what the window calls it
    std::string link;     // "cable" or "receiver"
    int32_t battery = -1; // percent; -1 without a battery or before the first reading
    bool charging = false;
    std::string firmware;
    std::vector<std::string> profiles;
    std::string currentProfile;
    LightingState lighting;
    bool assignableKeys = false; // its keys or buttons can be given other functions
    std::optional<MouseState> mouse;
    std::optional<KeyboardState> keyboard;
    std::optional<HeadsetState> headset;

    bool operator==(const DeviceState&) const = default;
};

// A change of the lighting: what is set changes, the rest stays.
struct LightingChange
{
    std::optional<std::string> effect; // a name as Effects lists it (already checked by the service)
    std::optional<uint32_t> colour;
    std::optional<uint32_t> brightness;
    std::optional<uint32_t> speed;
    std::optional<std::string> direction;
    std::optional<bool> colourful;
    std::optional<bool> inStep;
};

struct MouseChange
{
    std::optional<std::vector<uint32_t>> dpiStages;
    std::optional<uint32_t> dpiStage;
    std::optional<uint32_t> reportRate;
};

struct HeadsetChange
{
    std::optional<std::string> equaliser; // a name as Equalisers lists it (already checked)
    std::optional<uint32_t> microphoneLevel;
    std::optional<bool> microphoneMute;
};

class IBusDevices
{
public:
    // The attached devices now, in a stable order.
    virtual std::vector<DeviceState> Devices() = 0;

    virtual Result ChangeLighting(const std::string& id, const LightingChange& change) = 0;
    // Keyboard: keys (their names as the window shows them, or their positions) take colours (0xRRGGBB).
    virtual Result ColourKeys(const std::string& id,
                              const std::vector<std::pair<std::string, uint32_t>>& keys) = 0;

    virtual Result ApplyProfile(const std::string& id, const std::string& profile) = 0;
    virtual Result RenameProfile(const std::string& id, const std::string& profile,
                                 const std::string& name) = 0;
    virtual Result DeleteProfile(const std::string& id, const std::string& profile) = 0;
    // Adds the profile in the file; name: the name it is listed under.
    virtual Result ImportProfile(const std::string& id, const std::string& file, std::string& name) = 0;
    virtual Result ExportProfile(const std::string& id, const std::string& profile,
                                 const std::string& file) = 0;

    // The key (a name as the window shows it, or a position) takes the function: "default" (its own)
    // or "key:NAME", a keyboard key by its name ("key:B", "key:Left Ctrl").
    virtual Result AssignKey(const std::string& id, const std::string& key, const std::string& function) = 0;
    virtual Result ChangeMouse(const std::string& id, const MouseChange& change) = 0;
    virtual Result ChangeKeyboardOption(const std::string& id, const std::string& option, bool on) = 0;
    virtual Result ChangeHeadset(const std::string& id, const HeadsetChange& change) = 0;

    // The OpenRGB SDK server: whether it runs, where, and what the settings window says of it.
    struct SdkServerState
    {
        bool enabled = false;
        std::string address;
        std::string status;
    };
    virtual SdkServerState SdkServer() = 0;
    virtual Result ChangeSdkServer(bool enabled, const std::string& address) = 0;

protected:
    ~IBusDevices() = default;
};

} // namespace bus
