#pragma once
// IUiDispatcher: how a device controller reaches the user interface without knowing a window. The
// program (or a test) gives every controller one; a controller without one keeps what it queued until
// someone runs its completions.

class IUiDispatcher
{
public:
    // Any thread: a device queued work for the UI thread (once per batch); the UI thread is to run the
    // devices' completions (CNimbrelUSBDevice::RunUiCompletions) soon.
    virtual void DeviceWorkQueued() = 0;
    // UI thread: a device's wireless link came (present) or went; deviceIndex is its type index. The
    // owner takes a lost device off the row before this returns.
    virtual void WirelessLinkChanged(int deviceIndex, bool present) = 0;

protected:
    ~IUiDispatcher() = default;
};
