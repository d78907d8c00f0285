/*
 * Opens a shared library with dlopen and looks up symbols in it, turning each failure into a
 * std::runtime_error that names the library. The code never calls dlclose, so resolved addresses
 * stay valid for the life of the process.
 */
#include "platform/foundation/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace platform {

SharedLibrary::SharedLibrary(std::string soname)
    : soname_(std::move(soname)), handle_(::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error("could not load " + soname_ + ": " + (reason != nullptr ? reason : "no reason given"));
    }
}

void* SharedLibrary::symbol(const char* name) const
{
    void* address = ::dlsym(handle_, name);
    if (address == nullptr)
        throw std::runtime_error(soname_ + " has no " + name);
    return address;
}

} // namespace platform
