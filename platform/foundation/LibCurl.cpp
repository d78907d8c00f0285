/*
 * Loads libcurl on first use and keeps its function pointers for the rest of the process.
 * functions() holds the table in a function-local static, so the first caller from any thread runs
 * load while later callers wait and reuse its result; if load throws, the static stays unbuilt and
 * the next call tries again.
 */
#include "platform/foundation/LibCurl.h"

#include "platform/foundation/SharedLibrary.h"

#include <stdexcept>

namespace platform::libcurl {
namespace {

Functions load()
{
    // The soname of the libcurl whose header this is built against (libcurl's ABI 4).
    const SharedLibrary library("libcurl.so.4");
    // SharedLibrary declares no destructor, so the handle is not closed when library leaves scope
    // and the resolved pointers stay usable.
    Functions loaded{};
    library.resolve(loaded.global_init, "curl_global_init");
    library.resolve(loaded.free, "curl_free");
    library.resolve(loaded.getdate, "curl_getdate");
    library.resolve(loaded.url, "curl_url");
    library.resolve(loaded.url_cleanup, "curl_url_cleanup");
    library.resolve(loaded.url_dup, "curl_url_dup");
    library.resolve(loaded.url_get, "curl_url_get");
    library.resolve(loaded.url_set, "curl_url_set");
    library.resolve(loaded.slist_append, "curl_slist_append");
    library.resolve(loaded.slist_free_all, "curl_slist_free_all");
    library.resolve(loaded.easy_init, "curl_easy_init");
    library.resolve(loaded.easy_cleanup, "curl_easy_cleanup");
    library.resolve(loaded.easy_reset, "curl_easy_reset");
    library.resolve(loaded.easy_setopt, "curl_easy_setopt");
    library.resolve(loaded.easy_perform, "curl_easy_perform");
    library.resolve(loaded.easy_getinfo, "curl_easy_getinfo");
    library.resolve(loaded.easy_strerror, "curl_easy_strerror");
    // global_init runs once, because load only runs while the static is being built; on failure it
    // throws, so no table exists without an initialised library.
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
