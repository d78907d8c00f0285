#pragma once

class QObject;

namespace app {

/// The application object as the models use it: quitting.
class ApplicationProtocol {
public:
    virtual ~ApplicationProtocol() = default;

    /// Asks the application to terminate through its normal termination path; `sender` may be none.
    virtual void terminate(QObject* sender) = 0;
};

} // namespace app
