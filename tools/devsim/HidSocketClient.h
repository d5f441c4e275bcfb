#pragma once
// The host's side of the virtual HID wire format, for the simulator's kernel bridges: connecting to
// an interface's socket, taking its hello, and sending a packet.

#include "tools/devsim/HidSocketServer.h"

#include <cstdint>
#include <string>

namespace devsim {

// Whether a folder entry's name is an interface socket ("*.hid").
bool IsInterfaceSocketName(const std::string& name);
// Connects and takes the hello, waiting at most timeoutMs for it; -1 when nobody answers (yet).
int ConnectAndGreet(const std::string& socketPath, HidInterfaceInfo& hello, int timeoutMs = 1000);
// One host-to-device packet: the kind byte, then the report; false when the peer did not take it whole.
bool SendHostPacket(int fd, uint8_t kind, const uint8_t* report, size_t size);

} // namespace devsim
