/*
 * Parses and edits absolute addresses through libcurl's URL API, reached through
 * libcurl::functions(). Each Url owns a Handle that wraps one CURLU; copies duplicate it, and each
 * getter asks libcurl for one part. Handle also records whether the text had no path, because
 * libcurl reports "/" instead, and string() and path() undo that. The path, query and fragment
 * setters check the encoding themselves, then rebuild the whole address text and parse it again,
 * and they swap in the new handle only when that succeeds.
 */
#include "platform/foundation/Url.h"

#include "platform/foundation/LibCurl.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// Schemes beyond those libcurl speaks are fine: the address is only taken apart, never fetched here.
constexpr unsigned parseFlags = CURLU_NON_SUPPORT_SCHEME;

// ASCII only, whatever the process's locale says.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986 characters of a path ("/" and pchar); a query and a fragment also take "?".
bool isPercentEncoded(std::string_view text, bool allowQuestionMark)
{
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A percent sign needs two hex digits after it: in "a%2F", i=1 checks '2' and 'F' and
            // skips past them, while "a%2" fails because i+2 equals the size.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!((isAlpha(c) || isDigit(c)) || allowed.find(c) != std::string_view::npos ||
                     (allowQuestionMark && c == '?'))) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text)
{
    // A scheme must start with a letter, followed by letters, digits, '+', '-' or '.'; "1http" and
    // an empty string are refused.
    if (text.empty() || !isAlpha(text.front()))
        return false;
    for (const char c : text) {
        if (!((isAlpha(c) || isDigit(c)) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// libcurl always reports a path of at least "/"; the platform keeps an empty one empty.
bool hasEmptyPath(std::string_view text)
{
    const auto authority = text.find("://");
    if (authority == std::string_view::npos)
        return false;
    const auto end = text.find_first_of("/?#", authority + 3);
    return end == std::string_view::npos || text[end] != '/';
}

} // namespace

struct Url::Handle {
    CURLU* url;
    bool emptyPath;

    Handle(CURLU* u, bool empty) : url(u), emptyPath(empty) {}
    // Every Handle frees its own CURLU and copying is deleted, so no two handles free the same
    // one; Url copies go through copy() instead.
    ~Handle() { libcurl::functions().url_cleanup(url); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    std::optional<std::string> get(CURLUPart part) const
    {
        char* value = nullptr;
        const auto& curl = libcurl::functions();
        // A failed lookup, such as a part the address lacks, gives nothing; the returned text
        // belongs to libcurl and is freed with curl_free once copied.
        if (curl.url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr)
            return std::nullopt;
        std::string result(value);
        curl.free(value);
        return result;
    }

    bool set(CURLUPart part, const char* value, unsigned flags = 0)
    {
        return libcurl::functions().url_set(url, part, value, flags) == CURLUE_OK;
    }

    std::unique_ptr<Handle> copy() const
    {
        CURLU* duplicate = libcurl::functions().url_dup(url);
        if (duplicate == nullptr)
            throw std::bad_alloc();
        return std::make_unique<Handle>(duplicate, emptyPath);
    }
};

std::optional<Url> Url::parse(std::string_view text)
{
    // libcurl reads a C string: a NUL inside would cut the address short.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    CURLU* url = libcurl::functions().url();
    if (url == nullptr)
        throw std::bad_alloc();
    auto handle = std::make_unique<Handle>(url, hasEmptyPath(text));
    if (!handle->set(CURLUPART_URL, std::string(text).c_str(), parseFlags))
        return std::nullopt;
    return Url(std::move(handle));
}

Url::Url(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

// The copy duplicates the CURLU, so later edits to one Url never reach the other.
Url::Url(const Url& other) : handle_(other.handle_->copy()) {}

Url::Url(Url&& other) noexcept = default;

Url& Url::operator=(const Url& other)
{
    if (this != &other)
        handle_ = other.handle_->copy();
    return *this;
}

Url& Url::operator=(Url&& other) noexcept = default;

Url::~Url() = default;

std::string Url::string() const
{
    std::string text = handle_->get(CURLUPART_URL).value_or("");
    if (handle_->emptyPath) {
        const auto slash = text.find('/', text.find("://") + 3);
        if (slash != std::string::npos)
            text.erase(slash, 1);
    }
    return text;
}

std::string Url::scheme() const
{
    return handle_->get(CURLUPART_SCHEME).value_or("");
}

std::optional<std::string> Url::user() const
{
    return handle_->get(CURLUPART_USER);
}

std::optional<std::string> Url::host() const
{
    return handle_->get(CURLUPART_HOST);
}

std::optional<int> Url::port() const
{
    const auto text = handle_->get(CURLUPART_PORT);
    if (!text)
        return std::nullopt;
    int value = 0;
    std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

std::string Url::path() const
{
    if (handle_->emptyPath)
        return "";
    return handle_->get(CURLUPART_PATH).value_or("");
}

std::optional<std::string> Url::query() const
{
    auto value = handle_->get(CURLUPART_QUERY);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> Url::fragment() const
{
    auto value = handle_->get(CURLUPART_FRAGMENT);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

bool Url::setScheme(const std::string& scheme)
{
    // The scheme is checked here first, because parseFlags lets libcurl accept any scheme.
    return isScheme(scheme) && handle_->set(CURLUPART_SCHEME, scheme.c_str(), parseFlags);
}

bool Url::setHost(const std::string& host)
{
    return handle_->set(CURLUPART_HOST, host.c_str());
}

bool Url::setPort(std::optional<int> port)
{
    if (!port)
        return handle_->set(CURLUPART_PORT, nullptr);
    // Only 1 through 65535 are accepted; 0 or 70000 answer false and leave the address as it was.
    if (*port < 1 || *port > 65535)
        return false;
    return handle_->set(CURLUPART_PORT, std::to_string(*port).c_str());
}

bool Url::setPath(const std::string& percentEncodedPath)
{
    if (!isPercentEncoded(percentEncodedPath, false))
        return false;
    if (!percentEncodedPath.empty() && percentEncodedPath.front() != '/')
        return false;
    return rebuild(percentEncodedPath, query(), fragment());
}

bool Url::setQuery(const std::optional<std::string>& percentEncodedQuery)
{
    if (percentEncodedQuery && !isPercentEncoded(*percentEncodedQuery, true))
        return false;
    return rebuild(path(), percentEncodedQuery, fragment());
}

bool Url::setFragment(const std::optional<std::string>& percentEncodedFragment)
{
    if (percentEncodedFragment && !isPercentEncoded(*percentEncodedFragment, true))
        return false;
    return rebuild(path(), query(), percentEncodedFragment);
}

// libcurl's own setters for these parts rewrite percent escapes in lower case; parsing the whole
// address again keeps them exactly as given.
bool Url::rebuild(const std::string& path, const std::optional<std::string>& query,
                  const std::optional<std::string>& fragment)
{
    std::string text = handle_->get(CURLUPART_URL).value_or("");
    text.erase(std::min(text.find('/', text.find("://") + 3), text.size()));
    text += path;
    if (query)
        text += "?" + *query;
    if (fragment)
        text += "#" + *fragment;
    // Parsing the new text recomputes the empty-path flag; on failure the old handle stays in
    // place, which is how each of these setters leaves the address unchanged.
    auto rebuilt = parse(text);
    if (!rebuilt)
        return false;
    handle_ = std::move(rebuilt->handle_);
    return true;
}

} // namespace platform
