#pragma once
// CGameEffect: a game integration's lighting effects. A game message (Game_Start, Game_End, Game_Kill,
// Game_Death: wParam 0, 1 or 2, the effect number in lParam's low byte) gives the current device that
// effect for a while: the device leaves synchronised lighting, its lighting record takes the effect's
// mode (a message with wParam 0 first keeps the mode in force in the record's saved-mode byte), the
// profile is saved and the lighting sent. Restore, 5 s after the last message, gives the same device
// its saved mode back.
//
// UI thread only; the writes to the device run on its worker.

#include <cstdint>
#include <functional>

class CNimbrelUSBDevice;

class CGameEffect
{
public:
    static constexpr uint32_t kRestoreDelayMs = 5000;
    // Bytes of the lighting record.
    static constexpr int kModeByte = 0;
    static constexpr int kSavedModeByte = 13;
    // A saved mode outside 1-20 is kept as 1.
    static constexpr int kHighestSavedMode = 20;

    // Shows a mode on the device's lighting panel.
    using ShowMode = std::function<void(CNimbrelUSBDevice& device, int mode)>;

    explicit CGameEffect(ShowMode show) : show_(std::move(show)) {}

    // A game message for the current device (nothing happens without one); true when the effect was
    // given and the restore is due kRestoreDelayMs later.
    bool Start(CNimbrelUSBDevice* device, uintptr_t wParam, intptr_t lParam);
    // The restore: the device that got the last effect takes its saved mode again; false when there is
    // none.
    bool Restore();
    // The device whose lighting waits for its restore, or null.
    CNimbrelUSBDevice* PendingDevice() const { return device_; }

private:
    void WriteMode(CNimbrelUSBDevice& device, uint8_t mode, bool keepCurrent);

    ShowMode show_;
    CNimbrelUSBDevice* device_ = nullptr;
};
