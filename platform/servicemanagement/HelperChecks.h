#pragma once

#include "platform/foundation/PropertyList.h"
#include "platform/servicemanagement/BundledHelper.h"

#include <string>

namespace platform::servicemanagement {

/// Throws `invalidSignature` unless the open helper is signed for its label and satisfies the
/// requirement its bundle names for it.
void checkHelperSignature(int helperFile, const BundledHelper& helper);

/// Throws `invalidSignature` unless the open caller's executable satisfies one of the requirements
/// in the open helper's embedded `SMAuthorizedClients`.
void checkAuthorizedClient(int helperFile, int callerExecutable);

/// The open helper's embedded launchd property list; throws `invalidPlist` when it has none, or one
/// whose `Label` is not the helper's label or that publishes no Mach service.
PropertyList embeddedLaunchdPlist(int helperFile, const std::string& label);

} // namespace platform::servicemanagement
