#pragma once

#include "platform/foundation/CaseError.h"

namespace app {

enum class ConnectionErrorCase {
    /// The platform reported an error for the connection while a handshake was waiting.
    establishConnectionFailed,
    /// The daemon answered the handshake with no data.
    missingConfigurationObject,
    /// The connection gave no usable remote-object proxy.
    missingRemoteObjectProxy,
};
const char* caseName(ConnectionErrorCase errorCase);

/// Why the connection manager could not reach the daemon or complete the handshake.
class ConnectionError : public platform::CaseError<ConnectionErrorCase> {
public:
    using CaseError::CaseError;
};

} // namespace app
