#pragma once

#include "platform/di/Container.h"

#include <memory>
#include <mutex>

namespace platform::di {

/// A dependency resolved from the shared container when its holder is made.
template <class T>
class Injected {
public:
    explicit Injected(const ServiceKey<T>& key) : value_(Container::shared().resolve(key)) {}

    T* operator->() const { return value_.get(); }
    T& operator*() const { return *value_; }
    const std::shared_ptr<T>& get() const { return value_; }

private:
    std::shared_ptr<T> value_;
};

/// A dependency resolved from the shared container on first use, then kept.
template <class T>
class LazyInjected {
public:
    explicit LazyInjected(const ServiceKey<T>& key) : key_(key) {}

    T* operator->() const { return get().get(); }
    T& operator*() const { return *get(); }

    const std::shared_ptr<T>& get() const
    {
        std::call_once(*once_, [this] { value_ = Container::shared().resolve(key_); });
        return value_;
    }

private:
    ServiceKey<T> key_;
    mutable std::unique_ptr<std::once_flag> once_ = std::make_unique<std::once_flag>();
    mutable std::shared_ptr<T> value_;
};

} // namespace platform::di
