#include "platform/foundation/LibCurl.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace platform::libcurl {
namespace {

// The soname of the libcurl whose header this is built against (libcurl's ABI 4).
constexpr const char* libraryName = "libcurl.so.4";

template <typename Function>
void resolve(void* library, Function& function, const char* name)
{
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("libcurl has no ") + name);
    function = reinterpret_cast<Function>(symbol);
}

Functions load()
{
    // Kept loaded for the rest of the process, as a linked library would be.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(std::string("could not load libcurl: ") + (reason ? reason : libraryName));
    }
    Functions loaded{};
    resolve(library, loaded.global_init, "curl_global_init");
    resolve(library, loaded.free, "curl_free");
    resolve(library, loaded.getdate, "curl_getdate");
    resolve(library, loaded.url, "curl_url");
    resolve(library, loaded.url_cleanup, "curl_url_cleanup");
    resolve(library, loaded.url_dup, "curl_url_dup");
    resolve(library, loaded.url_get, "curl_url_get");
    resolve(library, loaded.url_set, "curl_url_set");
    resolve(library, loaded.slist_append, "curl_slist_append");
    resolve(library, loaded.slist_free_all, "curl_slist_free_all");
    resolve(library, loaded.easy_init, "curl_easy_init");
    resolve(library, loaded.easy_cleanup, "curl_easy_cleanup");
    resolve(library, loaded.easy_reset, "curl_easy_reset");
    resolve(library, loaded.easy_setopt, "curl_easy_setopt");
    resolve(library, loaded.easy_perform, "curl_easy_perform");
    resolve(library, loaded.easy_getinfo, "curl_easy_getinfo");
    resolve(library, loaded.easy_strerror, "curl_easy_strerror");
    if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("libcurl could not be initialised");
    return loaded;
}

} // namespace

const Functions& functions()
{
    static const Functions loaded = load();
    return loaded;
}

} // namespace platform::libcurl
