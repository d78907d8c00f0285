#pragma once

#include "app/services/ApplicationProtocol.h"

namespace app {

/// `ApplicationProtocol` over the Qt application object: terminating quits its event loop, after
/// which the application's termination path (`aboutToQuit`) runs. Used on the main thread.
class SharedApplication final : public ApplicationProtocol {
public:
    void terminate(QObject* sender) override;
};

} // namespace app
