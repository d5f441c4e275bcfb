#pragma once
// The lighting engine's kind of a device kind (a family's receiver kind lights as its cable kind);
// nothing for a kind without computed lighting.

#include "lighting/Effects.h"

#include <optional>

std::optional<lighting::Kind> LightingKindOf(int deviceKind);
