#pragma once
// Which kind an interface is, where its ids alone do not say: the receivers and the mouse pad share the
// maker's vendor id, a placeholder product id and the same command collection, so one interface matches
// table rows of several kinds. The device's own answer decides: a receiver answers the wireless online
// query itself (status 0, whether its device is reachable or not); any other device refuses it as an
// unknown command.

#include <functional>
#include <string>

#include "devices/DeviceKinds.h"
#include "devices/SupportedDeviceEntry.h"

// The answer of the interface at the path, asked on its command collection (whichever of its collections
// the path names); false when it refuses the query, does not answer or cannot be opened.
bool AnswersAsReceiver(const std::string& path);

// The rows an interface may be, given whether it answered as a receiver.
std::function<bool(const SupportedDeviceEntry&)> RowsForAnswer(bool receiver);
