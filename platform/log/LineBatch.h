#pragma once

#include "platform/log/Sink.h"

#include <vector>

namespace platform::log {

/// Holds the lines this thread logs while it lives and hands them to the sink together when it ends,
/// in their order: one system call for the journal instead of one per line, made once the work
/// they describe is done (a service answers its peer first). A batch made while another is alive on
/// the same thread adds nothing; the outer one writes everything.
class LineBatch {
public:
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    /// Keeps the line when a batch is alive on this thread; false otherwise.
    static bool hold(Record&& record);

private:
    bool outermost_;
    std::vector<Record> records_;
};

} // namespace platform::log
