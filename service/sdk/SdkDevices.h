#pragma once
// ISdkDevices: what the SDK server needs of the program's devices. The server never talks to a device:
// it reads the published controller list and hands requests on; the side that owns the devices carries
// them out later on its own threads. Every call returns at once (the server thread must never wait on a
// device), from the server's thread.
//
// Controllers are numbered by their place in the list Controllers() answers; a request naming a place
// the list no longer has is dropped by the implementation.

#include "service/sdk/SdkController.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sdk {

using ControllerList = std::vector<Controller>;

class ISdkDevices
{
public:
    // The controllers as last published (never null).
    virtual std::shared_ptr<const ControllerList> Controllers() = 0;
    // The controller takes the mode (its index in the controller's modes, with the client's speed,
    // brightness, direction and colours); save: keep it in the device's profile as well.
    virtual void SetMode(size_t controller, size_t mode, const Mode& settings, bool save) = 0;
    // Direct lighting: the colours of the controller's LEDs from the first one on (fewer leave the rest
    // as they are). The newest frame replaces one that has not reached the device yet.
    virtual void SetColours(size_t controller, size_t firstLed, std::span<const Colour> colours) = 0;
    // No client sends direct colours to the controller with this id any more: its own lighting comes back.
    virtual void EndDirect(uint64_t id) = 0;

protected:
    ~ISdkDevices() = default;
};

} // namespace sdk
