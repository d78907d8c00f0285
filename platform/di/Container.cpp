#include "platform/di/Container.h"

namespace platform::di {

Container& Container::shared()
{
    static Container container;
    return container;
}

bool Container::isRegistered(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return registrations_.contains(name);
}

void Container::reset()
{
    std::lock_guard lock(mutex_);
    registrations_.clear();
}

void Container::setMainThreadRunner(MainThreadRunner runner)
{
    std::lock_guard lock(mutex_);
    mainThreadRunner_ = std::move(runner);
}

std::shared_ptr<void> Container::resolveErased(const std::string& name, std::type_index type)
{
    std::lock_guard lock(mutex_);
    const auto found = registrations_.find(name);
    if (found == registrations_.end())
        throw ResolutionError("no registration named '" + name + "'");
    Registration& registration = found->second;
    if (registration.type != type)
        throw ResolutionError("registration '" + name + "' holds another type");

    if (registration.scope == Scope::shared) {
        if (auto alive = registration.cached.lock())
            return alive;
    }

    std::shared_ptr<void> made;
    auto factory = registration.factory;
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
