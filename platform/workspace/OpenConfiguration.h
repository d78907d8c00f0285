#pragma once

namespace platform::workspace {

/// How the workspace opens addresses with an application. The default settings are all this
/// platform offers: the application is started on the addresses as it is.
struct OpenConfiguration {};

} // namespace platform::workspace
