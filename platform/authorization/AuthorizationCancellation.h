#pragma once

namespace platform::authorization {

/// Whether this process has given up authorization, as its exit would: once it has, a request that
/// waits for its user ends as cancelled, later requests are refused the same way, and no
/// authorization holds a right any more. Process-wide and one way.
class AuthorizationCancellation {
public:
    /// Cancels every request now and from now on; safe from any thread.
    static void cancelAll();
    static bool isCancelled();
    /// A descriptor that becomes readable once everything is cancelled, for waits to watch.
    static int descriptor();
};

} // namespace platform::authorization
