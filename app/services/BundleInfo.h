#pragma once

#include "platform/foundation/Bundle.h"

#include <string>

namespace app {

/// The bundle's "CFBundleDisplayName" when it is a string, else the product's name.
std::string displayName(const platform::Bundle& bundle);

} // namespace app
