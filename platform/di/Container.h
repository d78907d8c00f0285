#pragma once

#include "platform/di/Scope.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace platform::di {

/// Thrown when a name has no registration or was registered for another type.
class ResolutionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// The process-wide dependency-injection container: named factories with a scope. Resolution is
/// serialised by one recursive lock, so a factory may resolve its own dependencies.
class Container {
public:
    /// Runs a job on the main thread and waits for it; the default runs it on the calling thread.
    using MainThreadRunner = std::function<void(const std::function<void()>&)>;

    static Container& shared();

    template <class T>
    void registerFactory(const std::string& name, std::function<std::shared_ptr<T>()> factory,
                         Scope scope = Scope::unique, bool mainThread = false)
    {
        Registration registration{std::type_index(typeid(T)),
                                  [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); },
                                  scope, mainThread, {}};
        std::lock_guard lock(mutex_);
        registrations_.insert_or_assign(name, std::move(registration));
    }

    /// Registers one existing object, handed out at every resolution; how tests put their fakes in.
    template <class T>
    void registerInstance(const std::string& name, std::shared_ptr<T> instance)
    {
        registerFactory<T>(name, [instance = std::move(instance)] { return instance; });
    }

    template <class T>
    std::shared_ptr<T> resolve(const std::string& name)
    {
        return std::static_pointer_cast<T>(resolveErased(name, std::type_index(typeid(T))));
    }

    bool isRegistered(const std::string& name) const;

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

    std::shared_ptr<void> resolveErased(const std::string& name, std::type_index type);

    mutable std::recursive_mutex mutex_;
    std::map<std::string, Registration, std::less<>> registrations_;
    MainThreadRunner mainThreadRunner_;
};

} // namespace platform::di
