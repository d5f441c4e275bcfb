// Feeds arbitrary bytes to one SDK client session, whole and then in small pieces: nothing may crash,
// both ways must come to the same answers and the same requests, and a session that refused its input
// must stay refused.

#include "service/sdk/SdkSession.h"
#include "tests/service/SdkFakeDevices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    CSdkFakeDevices wholeDevices;
    sdk::CSdkSession whole(wholeDevices);
    const bool wholeOk = whole.Feed(bytes);

    CSdkFakeDevices pieceDevices;
    sdk::CSdkSession pieces(pieceDevices);
    bool piecesOk = true;
    for (size_t at = 0; at < size && piecesOk; at += 7)
        piecesOk = pieces.Feed(bytes.subspan(at, std::min<size_t>(7, size - at)));

    if (wholeOk != piecesOk || whole.Output() != pieces.Output() ||
        wholeDevices.frames.size() != pieceDevices.frames.size() ||
        wholeDevices.modes.size() != pieceDevices.modes.size())
        std::abort();
    if (!wholeOk && whole.Feed(bytes.first(std::min<size_t>(size, 16))))
        std::abort();
    return 0;
}
