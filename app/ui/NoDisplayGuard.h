#pragma once

#include <QtGlobal>

namespace app {

/// While it lives, a fatal Qt message (the one Qt gives when no platform plugin can reach a
/// display) ends the process with a plain explanation and `noDisplayStatus` instead of aborting.
/// Kept only around the making of the application object.
class NoDisplayGuard {
public:
    /// EX_UNAVAILABLE: the service the program needs, a display, is not there.
    static constexpr int noDisplayStatus = 69;

    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace app
