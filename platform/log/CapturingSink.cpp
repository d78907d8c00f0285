#include "platform/log/CapturingSink.h"

#include "platform/log/Logging.h"

#include <algorithm>

namespace platform::log {

void CapturingSink::write(const Record& record)
{
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<Record> CapturingSink::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> CapturingSink::texts(const std::string& category) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& record : records_)
        if (record.category == category)
            out.push_back(record.text);
    return out;
}

bool CapturingSink::contains(Level level, const std::string& text) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(records_.begin(), records_.end(),
                       [&](const Record& r) { return r.level == level && r.text == text; });
}

void CapturingSink::clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

CapturingSink::Installation::Installation(std::shared_ptr<CapturingSink> sink) : sink_(std::move(sink))
{
    Logging::setSink(sink_);
}

CapturingSink::Installation::~Installation()
{
    Logging::setSink(nullptr);
}

CapturingSink::Installation CapturingSink::install()
{
    return Installation(std::make_shared<CapturingSink>());
}

} // namespace platform::log
