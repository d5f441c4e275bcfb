// Arbitrary bytes as what a device on the virtual HID wire format answers the host: a scripted peer
// answers each command request with the next packet of the input (length byte, then kind byte and
// report) and then with a proper firmware reply, while the host runs the command operations of a
// device's attach (begin, device information, settings, key table and its companion, status block,
// wireless query). Nothing may crash, every operation answers one of its result codes, and no answer
// writes beyond the buffers the host gave.

#include "link/DeviceLink.h"
#include "tests/link/ScriptedPeer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The input being played and how far the peer got; the peer's thread and the host's share them.
std::mutex g_lock; // owner: this target, taken alone
std::vector<test::Bytes> g_packets;
size_t g_next = 0;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsResult(int result)
{
    return result == kLinkOk || result == kLinkNotSent || result == kLinkWriteFailed ||
           result == kLinkWirelessAa || result == kLinkStatusFF || result == kLinkStatusFE;
}

struct Rig
{
    test::TempFolder folder;
    std::unique_ptr<test::ScriptedPeer> peer;
    CDeviceLink link;

    Rig()
    {
        setenv("ORVANT_VIRTUAL_HID", folder.Path().c_str(), 1);
        peer = std::make_unique<test::ScriptedPeer>(folder.Path(), "keyboard-mi01");
        peer->SetHandler([](uint8_t kind, const test::Bytes& report) {
            std::vector<test::Bytes> answers;
            {
                std::lock_guard<std::mutex> guard(g_lock);
                if (g_next < g_packets.size())
                    answers.push_back(g_packets[g_next++]);
            }
            static const test::ScriptedPeer::Handler firmware = test::ScriptedPeer::Firmware();
            for (test::Bytes& reply : firmware(kind, report))
                answers.push_back(std::move(reply));
            return answers;
        });
        CHidDevice lister;
        std::string path;
        if (lister.Enumerate()) {
            while (const char* p = lister.NextPath()) {
                if (std::string(p).find("&col04") != std::string::npos)
                    path = p;
            }
        }
        Require(!path.empty() && link.LinkA().Open(path.c_str(), true, true, true, false));
        link.SetOpen(true);
        link.SetLinkMode(kLinkModeWired);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_packets.clear();
        g_next = 0;
        for (size_t at = 0; at < size;) {
            const size_t length = data[at++];
            const size_t take = std::min(length, size - at);
            if (take >
                0) // an empty packet would close the connection: the device vanishing is not this target's
                g_packets.emplace_back(data + at, data + at + take);
            at += take;
        }
    }
    CDeviceLink& link = rig.link;
    std::vector<uint8_t> buffer(4096 + 16, 0xCC);
    uint16_t value = 0;
    Require(IsResult(link.BeginTransfer()));
    Require(IsResult(link.ReadDeviceInfo(buffer.data(), &value)));
    Require(IsResult(link.ReadSettings(0, buffer.data(), 128)));
    Require(IsResult(link.ReadKeyTable(buffer.data())));
    Require(IsResult(link.ReadKeyTableCompanion(buffer.data())));
    Require(IsResult(link.ReadStatusBlock(0, buffer.data(), 56)));
    link.QueryWirelessOnline();
    const size_t used = std::max<size_t>(link.GetTransferSize(), 128);
    for (size_t i = used; i < buffer.size(); ++i)
        Require(buffer[i] == 0xCC);
    return 0;
}
