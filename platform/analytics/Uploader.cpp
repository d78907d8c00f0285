#include "platform/analytics/Uploader.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/EventFactory.h"
#include "platform/analytics/Timestamp.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

namespace platform::analytics {
namespace {

std::string base64(const std::string& bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

} // namespace

Uploader::Uploader(const Configuration& configuration, DiskQueue& queue)
    : writeKey_(configuration.writeKey),
      url_(batchUrl(configuration.scheme, configuration.host, configuration.port)),
      hook_(configuration.requestHook),
      flushAt_(std::max<std::size_t>(configuration.flushAt, 1)),
      flushInterval_(configuration.flushInterval),
      requestTimeout_(configuration.requestTimeout),
      queue_(queue),
      transport_(configuration.caBundle),
      backoff_(configuration.retryBase, configuration.retryCap),
      notBefore_(Clock::now())
{
    // Events left by an earlier run form their own batches and go out first.
    queue_.seal();
    thread_ = std::thread([this] { run(); });
}

Uploader::~Uploader()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancelled_ = true;
    wake_.notify_one();
    thread_.join();
}

void Uploader::eventsWaiting()
{
    {
        std::lock_guard lock(mutex_);
        eventsWaiting_ = true;
    }
    wake_.notify_one();
}

void Uploader::flush(std::function<void()> completion)
{
    {
        std::lock_guard lock(mutex_);
        flushRequests_.push_back({Clock::now(), std::move(completion)});
    }
    wake_.notify_one();
}

void Uploader::run()
{
    auto nextInterval = Clock::now() + flushInterval_;
    while (true) {
        std::vector<FlushRequest> arrived;
        {
            std::unique_lock lock(mutex_);
            while (!stopping_ && flushRequests_.empty() && !eventsWaiting_ && flushing_.empty()) {
                auto wakeAt = nextInterval;
                if (queue_.hasBatches()) {
                    wakeAt = std::min(wakeAt, notBefore_);
                }
                if (Clock::now() >= wakeAt) {
                    break;
                }
                wake_.wait_until(lock, wakeAt);
            }
            if (stopping_) {
                break;
            }
            arrived.swap(flushRequests_);
            eventsWaiting_ = false;
        }

        const auto now = Clock::now();
        const bool intervalEnded = now >= nextInterval;
        if (intervalEnded) {
            nextInterval = now + flushInterval_;
        }
        // The deadline counts from the first waiting caller's request, so that a request already
        // in flight when it asked does not lengthen its wait.
        if (!arrived.empty() && flushing_.empty()) {
            flushDeadline_ = arrived.front().askedAt + requestTimeout_;
        }
        const bool flushAsked = !arrived.empty();
        for (auto& request : arrived) {
            flushing_.push_back(std::move(request.completion));
        }
        if (flushAsked || intervalEnded || queue_.pendingCount() >= flushAt_) {
            queue_.seal();
        }

        if (!flushing_.empty()) {
            continueFlush();
        } else if (queue_.hasBatches() && Clock::now() >= notBefore_) {
            sendOldest(requestTimeout_);
        }
    }
    // Stopping: nothing more is sent, but nobody is left waiting.
    std::vector<FlushRequest> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(flushRequests_);
    }
    for (auto& request : waiting) {
        flushing_.push_back(std::move(request.completion));
    }
    endFlush();
}

void Uploader::continueFlush()
{
    // A flush tries at once even during a back-off, since it may be the last chance before the
    // process ends; only a delay the service asked for is honoured. It ends at the first failure
    // or at its deadline, so its completion never waits on a collector that does not answer.
    const auto now = Clock::now();
    const bool mayUpload = queue_.hasBatches() && now < flushDeadline_ && !(retryAfterInForce_ && now < notBefore_);
    if (mayUpload && sendOldest(std::chrono::duration_cast<std::chrono::milliseconds>(flushDeadline_ - now))) {
        return;
    }
    endFlush();
}

void Uploader::endFlush()
{
    std::vector<std::function<void()>> completions;
    completions.swap(flushing_);
    for (auto& completion : completions) {
        if (completion) {
            completion();
        }
    }
}

bool Uploader::sendOldest(std::chrono::milliseconds timeout)
{
    const auto batch = queue_.oldest();
    if (!batch) {
        return true;
    }
    HttpRequest request = makeRequest(*batch);
    if (hook_) {
        request = hook_(std::move(request));
    }
    const HttpResponse response = transport_.send(request, timeout, cancelled_);
    if (!response.status) {
        retryLater(std::nullopt, response.error);
        return false;
    }
    const long status = *response.status;
    if (status >= 200 && status < 300) {
        queue_.remove(*batch);
        backoff_.reset();
        retryAfterInForce_ = false;
        notBefore_ = Clock::now();
        return true;
    }
    if (status == 429) {
        retryLater(response.retryAfter, "status 429");
        return false;
    }
    if (status >= 400 && status < 500 && status != 408) {
        analyticsLog().error("The analytics service refused a batch of %d events with status %d; dropped it.",
                             {batch->events.size(), status});
        queue_.remove(*batch);
        return true;
    }
    retryLater(std::nullopt, "status " + std::to_string(status));
    return false;
}

void Uploader::retryLater(std::optional<std::chrono::seconds> retryAfter, const std::string& reason)
{
    const std::chrono::milliseconds delay = retryAfter ? std::chrono::milliseconds(*retryAfter) : backoff_.next();
    retryAfterInForce_ = retryAfter.has_value();
    notBefore_ = Clock::now() + delay;
    analyticsLog().notice("Could not upload analytics events (%{public}s); retrying in %d ms.",
                          {reason, delay.count()});
}

HttpRequest Uploader::makeRequest(const Batch& batch) const
{
    std::string body = "{\"batch\":[";
    for (std::size_t index = 0; index < batch.events.size(); ++index) {
        if (index > 0) {
            body.push_back(',');
        }
        body.append(batch.events[index]);
    }
    body.append("],\"sentAt\":");
    body.append(nlohmann::json(iso8601(std::chrono::system_clock::now())).dump());
    body.append(",\"writeKey\":");
    body.append(nlohmann::json(writeKey_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    body.push_back('}');

    HttpRequest request;
    request.url = url_;
    request.method = "POST";
    request.headers["Content-Type"] = "application/json";
    request.headers["Authorization"] = "Basic " + base64(writeKey_ + ":");
    request.headers["User-Agent"] = std::string(EventFactory::libraryName) + "/" + EventFactory::libraryVersion;
    request.body = std::move(body);
    return request;
}

std::optional<std::string> Uploader::batchUrl(const std::string& scheme, const std::string& host, int port)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    const std::string portText = std::to_string(port);
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, "/v1/batch", 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string result(text);
    curl_free(text);
    return result;
}

} // namespace platform::analytics
