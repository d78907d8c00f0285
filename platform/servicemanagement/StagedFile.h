#pragma once

#include "platform/posix/UniqueFd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace platform::servicemanagement {

/// A new file written beside its final place under a hidden temporary name, then renamed over it in
/// one step, so that the file there is always either the old one or the complete new one. A file
/// never committed is removed.
class StagedFile {
public:
    /// Creates the temporary file for `destination` (mode 0600); throws `internalFailure`. Temporary
    /// files that an earlier, interrupted staging of the same destination left are removed first.
    explicit StagedFile(std::filesystem::path destination);
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    /// Appends bytes; throws `internalFailure` (a full disk among others).
    void write(std::string_view bytes);
    /// Appends everything readable from an open file, handing each piece to `written` once it is.
    void copyFrom(int file, const std::function<void(std::string_view)>& written);

    int descriptor() const { return fd_.get(); }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    /// Gives the written file its mode; throws `internalFailure`.
    void finish(mode_t mode);
    /// Renames the finished file over the destination and closes it; throws `internalFailure`.
    void commit();

private:
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    posix::UniqueFd fd_;
    bool committed_ = false;
};

} // namespace platform::servicemanagement
