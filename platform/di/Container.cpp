/*
 * Holds the non-template part of the container: the process-wide instance, clearing, and
 * type-erased resolution. resolveErased keeps the recursive lock for the whole resolution,
 * including the factory call. A factory may therefore resolve other keys on the same thread while
 * other threads wait, and a shared-scope object is made once even when many threads ask for it
 * together.
 */
#include "platform/di/Container.h"

namespace platform::di {

Container& Container::shared()
{
    static Container container;
    return container;
}

void Container::reset()
{
    std::lock_guard lock(mutex_);
    // The main-thread runner is not cleared here; it stays until it is set again.
    registrations_.clear();
}

void Container::setMainThreadRunner(MainThreadRunner runner)
{
    std::lock_guard lock(mutex_);
    mainThreadRunner_ = std::move(runner);
}

std::shared_ptr<void> Container::resolveErased(std::string_view name, std::type_index type)
{
    std::lock_guard lock(mutex_);
    const auto found = registrations_.find(name);
    if (found == registrations_.end())
        throw ResolutionError("no registration named '" + std::string(name) + "'");
    Registration& registration = found->second;
    if (registration.type != type)
        throw ResolutionError("registration '" + std::string(name) + "' holds another type");

    if (registration.scope == Scope::shared) {
        // The cache is a weak_ptr, so the object is handed out again only while some holder still
        // keeps it alive.
        if (auto alive = registration.cached.lock())
            return alive;
    }

    std::shared_ptr<void> made;
    // Copied because a nested resolution may re-register this name and replace the stored factory
    // while this copy is still running.
    auto factory = registration.factory;
    // The runner is called with the lock held, so it must run the job before it returns; a job
    // queued for later would produce no value here.
    if (registration.mainThread && mainThreadRunner_)
        mainThreadRunner_([&] { made = factory(); });
    else
        made = factory();

    // The factory may have re-registered the name; look it up again before caching.
    if (const auto again = registrations_.find(name); again != registrations_.end() && again->second.scope == Scope::shared)
        again->second.cached = made;
    return made;
}

} // namespace platform::di
