#pragma once

#include "platform/di/Container.h"

#include <memory>
#include <mutex>
#include <string>

namespace platform::di {

/// A dependency resolved from the shared container when its holder is made.
template <class T>
class Injected {
public:
    explicit Injected(const std::string& name) : value_(Container::shared().resolve<T>(name)) {}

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
    explicit LazyInjected(std::string name) : name_(std::move(name)) {}

    T* operator->() const { return get().get(); }
    T& operator*() const { return *get(); }

    const std::shared_ptr<T>& get() const
    {
        std::call_once(*once_, [this] { value_ = Container::shared().resolve<T>(name_); });
        return value_;
    }

private:
    std::string name_;
    mutable std::unique_ptr<std::once_flag> once_ = std::make_unique<std::once_flag>();
    mutable std::shared_ptr<T> value_;
};

} // namespace platform::di
