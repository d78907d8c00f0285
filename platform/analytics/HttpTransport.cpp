/*
 * Sends requests one at a time over a single reused libcurl easy handle. `send` resets the handle,
 * builds the header list and runs the transfer with three callbacks. These share an Exchange on
 * the stack: the header callback keeps Retry-After, the progress callback polls the cancel flag,
 * and the body callback discards the answer. The status and the parsed Retry-After become the
 * HttpResponse. `parseRetryAfter` accepts delay seconds or a date and bounds both to one day.
 */
#include "platform/analytics/HttpTransport.h"

#include "platform/foundation/LibCurl.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform::analytics {
namespace {

// Far enough for any sensible service, near enough that the arithmetic cannot overflow.
constexpr std::chrono::seconds longestRetryAfter{24 * 60 * 60};

// Lives on send's stack for one easy_perform; the callbacks reach it through the data pointers set
// for them.
struct Exchange {
    const std::atomic<bool>* cancelled;
    std::string retryAfter;
};

std::string trimmed(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    // For example, "  120\r\n" gives "120".
    return std::string(text.substr(begin, end - begin + 1));
}

// Called once per header line, including the status line and the blank last line. The name matches
// case-insensitively and needs at least one character after it. A later Retry-After line replaces
// an earlier one.
size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    const std::string_view line(data, size * count);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size() &&
        std::equal(name.begin(), name.end(), line.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
        static_cast<Exchange*>(context)->retryAfter = trimmed(line.substr(name.size()));
    }
    // Any other return value makes libcurl abort the transfer.
    return size * count;
}

// The answer's body is read and dropped, so nothing is written to stdout.
size_t onBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return aborts the transfer, so a cancellation arrives as a response with no
    // status.
    return static_cast<Exchange*>(context)->cancelled->load() ? 1 : 0;
}

} // namespace

HttpTransport::HttpTransport(std::filesystem::path caBundle) : caBundle_(std::move(caBundle))
{
    // The handle may be null here; `send` then answers with an error rather than using it.
    handle_ = platform::libcurl::functions().easy_init();
}

HttpTransport::~HttpTransport()
{
    if (handle_)
        platform::libcurl::functions().easy_cleanup(static_cast<CURL*>(handle_));
}

HttpResponse HttpTransport::send(const HttpRequest& request, std::chrono::milliseconds timeout,
                                 const std::atomic<bool>& cancelled)
{
    if (!request.url) {
        return {std::nullopt, std::nullopt, "the request has no URL"};
    }
    auto* handle = static_cast<CURL*>(handle_);
    if (!handle) {
        return {std::nullopt, std::nullopt, "libcurl could not be initialised"};
    }
    const auto& curl = platform::libcurl::functions();
    // Clears every option left by the previous request while the handle keeps its connections for
    // reuse.
    curl.easy_reset(handle);

    std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> headers(nullptr, curl.slist_free_all);
    for (const auto& [name, value] : request.headers) {
        // Each append returns the list's new head, which the unique_ptr takes over and frees when
        // send returns.
        headers.reset(curl.slist_append(headers.release(), (name + ": " + value).c_str()));
    }
    // No 100-continue round trip: the collector answers the whole request.
    headers.reset(curl.slist_append(headers.release(), "Expect:"));

    Exchange exchange{&cancelled, {}};
    // A zero or negative timeout becomes 1 ms, because 0 would mean no limit to libcurl.
    const long milliseconds = std::max<long>(1, static_cast<long>(timeout.count()));
    curl.easy_setopt(handle, CURLOPT_URL, request.url->c_str());
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // The explicit size lets an empty body or one with NUL bytes go out exactly as given.
    curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // The body is not copied here; `request` outlives easy_perform because it is the caller's
    // reference.
    curl.easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds);
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    // Keeps libcurl from using signals for its timeouts on this background thread.
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A 3xx comes back as the status itself, and serviceAnswer treats it as a retry.
    curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl.easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    if (!caBundle_.empty()) {
        curl.easy_setopt(handle, CURLOPT_CAINFO, caBundle_.c_str());
    }

    const CURLcode result = curl.easy_perform(handle);
    if (result != CURLE_OK) {
        // A timeout, a failed connection and a cancellation all end here without a status.
        return {std::nullopt, std::nullopt, curl.easy_strerror(result)};
    }
    long status = 0;
    curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return {status, parseRetryAfter(exchange.retryAfter, std::chrono::system_clock::now()), {}};
}

std::optional<std::chrono::seconds> HttpTransport::parseRetryAfter(const std::string& value,
                                                                   std::chrono::system_clock::time_point now)
{
    if (value.empty()) {
        return std::nullopt;
    }
    // Digits alone are delay seconds. More than six digits is at least 1,000,000 s, which is far
    // past the one-day cap, so it is capped without calling stol and cannot overflow. For example,
    // "120" gives 120 s and "9999999" gives 86400 s.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (value.size() > 6) {
            return longestRetryAfter;
        }
        return std::min(std::chrono::seconds(std::stol(value)), longestRetryAfter);
    }
    // getdate gives -1 for text it cannot read.
    const time_t date = platform::libcurl::functions().getdate(value.c_str(), nullptr);
    if (date < 0) {
        return std::nullopt;
    }
    // Rounded up, so a date 0.4 s ahead waits 1 s; a date already past clamps to zero.
    const auto delay = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::from_time_t(date) - now);
    return std::clamp(delay, std::chrono::seconds(0), longestRetryAfter);
}

} // namespace platform::analytics
