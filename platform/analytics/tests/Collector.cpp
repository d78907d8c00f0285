#include "platform/analytics/tests/Collector.h"

#include <httplib.h>

#include <stdexcept>

namespace platform::analytics::testing {
namespace {

// Far above any normal run; only reached when the code under test is broken.
constexpr std::chrono::seconds patience{30};

} // namespace

std::string ReceivedRequest::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Collector::Collector(int port, std::optional<Tls> tls)
{
    if (tls) {
        server_ = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        const std::size_t index = requests_.size();
        requests_.push_back({request.method, request.path, {request.headers.begin(), request.headers.end()},
                             request.body, 0, std::chrono::steady_clock::now()});
        mostConcurrent_ = std::max(mostConcurrent_, ++inProgress_);
        changed_.notify_all();
        const Answer answer = answerer_ ? answerer_(index) : Answer{};
        if (answer.hang) {
            changed_.wait(lock, [this] { return stopping_; });
        }
        requests_[index].status = answer.status;
        if (answer.status >= 200 && answer.status < 300) {
            delivered_ += nlohmann::json::parse(request.body).at("batch").size();
        }
        --inProgress_;
        changed_.notify_all();
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            response.set_header(name, value);
        }
        response.set_content("{}", "application/json");
    });
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    if (port_ <= 0) {
        throw std::runtime_error("the collector could not listen");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the server runs would be lost, and the listening thread never end.
    eventually([this] { return server_->is_running(); });
}

Collector::~Collector()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    thread_.join();
}

void Collector::answer(std::function<Answer(std::size_t)> answerer)
{
    std::lock_guard lock(mutex_);
    answerer_ = std::move(answerer);
}

std::vector<ReceivedRequest> Collector::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<nlohmann::json> Collector::deliveredEvents() const
{
    std::vector<nlohmann::json> events;
    for (const auto& request : requests()) {
        if (request.status >= 200 && request.status < 300) {
            const auto body = request.json();
            for (const auto& event : body.at("batch")) {
                events.push_back(event);
            }
        }
    }
    return events;
}

bool Collector::waitForDelivered(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return delivered_ >= count; });
}

bool Collector::waitForRequests(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return requests_.size() >= count; });
}

std::size_t Collector::mostConcurrent() const
{
    std::lock_guard lock(mutex_);
    return mostConcurrent_;
}

bool eventually(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace platform::analytics::testing
