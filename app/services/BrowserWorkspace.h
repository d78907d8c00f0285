#pragma once

#include "platform/workspace/Workspace.h"

namespace app {

/// The desktop's workspace, knowing the desktop IDs the supported browsers usually ship under.
const platform::workspace::Workspace& browserWorkspace();

} // namespace app
