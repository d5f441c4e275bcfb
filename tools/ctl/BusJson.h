#pragma once
// Values of the session bus as JSON: strings, numbers and booleans as they are, arrays as arrays,
// dictionaries as objects (their keys as text), variants as what they hold.

#include <QVariant>
#include <json/value.h>

namespace ctl {

Json::Value JsonOf(const QVariant& value);

} // namespace ctl
