#include "devices/DeviceIdentity.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "link/DeviceLink.h"

namespace {

// The replies come on the interface's command collection (the fourth), whichever collection matched.
constexpr std::string_view kCollectionMarker = "&col";
constexpr std::string_view kCommandCollection = "04";

std::string CommandCollectionPath(std::string path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find(kCollectionMarker);
    if (at != std::string::npos && at + kCollectionMarker.size() + kCommandCollection.size() <= path.size()) {
        path.replace(at + kCollectionMarker.size(), kCommandCollection.size(), kCommandCollection);
    }
    return path;
}

} // namespace

bool AnswersAsReceiver(const std::string& path)
{
    CDeviceLink link;
    if (!link.LinkA().Open(CommandCollectionPath(path).c_str(), true, true, true, false)) {
        return false;
    }
    link.SetOpen(true);
    const CommandFrame request = CommandFrame::Request(kCmdWirelessOnline, 0, 0);
    std::array<uint8_t, CommandFrame::kSize> reply{};
    uint32_t got = 0;
    const int result =
        link.TransactPlain(request.data(), CommandFrame::kSize, reply.data(), reply.size(), &got);
    link.SetOpen(false);
    link.LinkA().Close();
    return result == kLinkOk && got >= 8 && reply[3] == kCmdWirelessOnline && reply[7] == 0;
}

std::function<bool(const SupportedDeviceEntry&)> RowsForAnswer(bool receiver)
{
    return [receiver](const SupportedDeviceEntry& row) { return IsReceiverKind(row.kind) == receiver; };
}
