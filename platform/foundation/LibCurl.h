#pragma once

#include <curl/curl.h>

namespace platform::libcurl {

/// The libcurl functions this program calls, found when first needed. libcurl brings about thirty
/// libraries (TLS, Kerberos, LDAP, SSH, ...) whose loading costs a program's start several
/// milliseconds, though it parses its first address or sends its first request only later, if ever.
struct Functions {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_getdate) getdate;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_dup) url_dup;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
};

/// libcurl, loaded and initialised (`curl_global_init`) by the first call, from any thread. Throws
/// `std::runtime_error` when the library or one of its functions cannot be found.
const Functions& functions();

} // namespace platform::libcurl
