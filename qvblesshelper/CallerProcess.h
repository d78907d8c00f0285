#pragma once

#include <sys/types.h>

#include <filesystem>

namespace qvblesshelper {

/// The process that ran pkexec (this program's parent), pinned when it is taken: its executable stays
/// open, and a caller that exits (so that its pid could be reused) is noticed.
class CallerProcess {
public:
    /// Throws `internalFailure` when there is no parent to pin (it already went away).
    static CallerProcess parent();
    ~CallerProcess();

    CallerProcess(CallerProcess&& other) noexcept;
    CallerProcess(const CallerProcess&) = delete;
    CallerProcess& operator=(const CallerProcess&) = delete;

    int executable() const { return executable_; }
    /// The bundle folder around the executable (`X.app` of `X.app/Contents/MacOS/<program>`);
    /// throws `toolNotValid` when the executable sits in none.
    std::filesystem::path bundlePath() const;
    /// True while the pinned process lives and is still this program's parent.
    bool stillCalling() const;

private:
    CallerProcess() = default;

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int executable_ = -1;
    std::filesystem::path executablePath_;
};

} // namespace qvblesshelper
