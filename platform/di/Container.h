#pragma once

#include "platform/di/Scope.h"
#include "platform/di/ServiceKey.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace platform::di {

/// Thrown when a key has no registration, or its name was registered for another type.
class ResolutionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// The process-wide dependency-injection container: factories with a scope, each under a typed key.
/// Resolution is serialised by one recursive lock, so a factory may resolve its own dependencies.
class Container {
public:
    /// Runs a job on the main thread and waits for it; the default runs it on the calling thread.
    using MainThreadRunner = std::function<void(const std::function<void()>&)>;

    static Container& shared();

    template <class T>
    void registerFactory(const ServiceKey<T>& key, std::type_identity_t<std::function<std::shared_ptr<T>()>> factory,
                         Scope scope = Scope::unique, bool mainThread = false)
    {
        Registration registration{std::type_index(typeid(T)),
                                  [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); },
                                  scope, mainThread, {}};
        std::lock_guard lock(mutex_);
        registrations_.insert_or_assign(std::string(key.name()), std::move(registration));
    }

    /// Registers one existing object, handed out at every resolution; how tests put their fakes in.
    template <class T>
    void registerInstance(const ServiceKey<T>& key, std::type_identity_t<std::shared_ptr<T>> instance)
    {
        registerFactory(key, [instance = std::move(instance)] { return instance; });
    }

    template <class T>
    std::shared_ptr<T> resolve(const ServiceKey<T>& key)
    {
        return std::static_pointer_cast<T>(resolveErased(key.name(), std::type_index(typeid(T))));
    }

    template <class T>
    bool isRegistered(const ServiceKey<T>& key) const
    {
        std::lock_guard lock(mutex_);
        return registrations_.find(key.name()) != registrations_.end();
    }

    /// Forgets every registration and cached object.
    void reset();

    void setMainThreadRunner(MainThreadRunner runner);

private:
    struct Registration {
        std::type_index type;
        std::function<std::shared_ptr<void>()> factory;
        Scope scope;
        bool mainThread;
        std::weak_ptr<void> cached;
    };

    std::shared_ptr<void> resolveErased(std::string_view name, std::type_index type);

    mutable std::recursive_mutex mutex_;
    std::map<std::string, Registration, std::less<>> registrations_;
    MainThreadRunner mainThreadRunner_;
};

} // namespace platform::di
