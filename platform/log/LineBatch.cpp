/*
 * A thread-local pointer refers to the outermost live batch's vector. hold appends to it, and that
 * batch's destructor clears the pointer and hands the lines to the sink in one writeAll.
 */
#include "platform/log/LineBatch.h"

#include "platform/log/Logging.h"

namespace platform::log {

namespace {
thread_local std::vector<Record>* held = nullptr;
} // namespace

LineBatch::LineBatch() : outermost_(held == nullptr)
{
    if (outermost_)
        held = &records_;
}

LineBatch::~LineBatch()
{
    if (!outermost_)
        return;
    // Cleared before writing, so any line logged while the sink writes goes straight to the sink
    // and not into this batch.
    held = nullptr;
    if (records_.empty())
        return;
    if (const auto sink = Logging::sink())
        sink->writeAll(records_);
}

bool LineBatch::hold(Record&& record)
{
    if (held == nullptr)
        return false;
    held->push_back(std::move(record));
    return true;
}

} // namespace platform::log
