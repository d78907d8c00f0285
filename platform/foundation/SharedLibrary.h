#pragma once

#include <string>

namespace platform {

/// A shared library opened by its soname when a program first needs it, rather than by the dynamic
/// loader at the program's start, and kept for the rest of the process as a linked library would be.
/// Loading a library with its dependencies costs a program's start milliseconds, which a library
/// called only later, if ever, need not cost.
class SharedLibrary {
public:
    /// Opens the library (`RTLD_NOW | RTLD_LOCAL`); throws `std::runtime_error` with the loader's
    /// reason when it cannot be loaded.
    explicit SharedLibrary(std::string soname);

    /// Sets `function` to the library's function of that name; throws `std::runtime_error` when the
    /// library has none.
    template <typename Function>
    void resolve(Function& function, const char* name) const
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    std::string soname_;
    void* handle_;
};

} // namespace platform
