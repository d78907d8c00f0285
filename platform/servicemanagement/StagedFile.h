#pragma once

#include "platform/filesystem/VerifiedFolder.h"
#include "platform/posix/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::servicemanagement {

/// A new file written beside its final place under a hidden temporary name, then renamed over it in
/// one step, so that the file there is always either the old one or the complete new one. A file
/// never committed is removed. Everything is done relative to the folder as it was proved, never by
/// its path, which could lead elsewhere by then.
class StagedFile {
public:
    /// Creates the temporary file for `name` in `folder` (mode 0600); `destination` is the path the
    /// folder was reached by and the name, for messages. Throws `internalFailure`. Temporary files
    /// that an earlier, interrupted staging of the same name left are removed first.
    StagedFile(std::shared_ptr<const platform::filesystem::VerifiedFolder> folder, std::filesystem::path destination);
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    /// Appends bytes; throws `internalFailure` (a full disk among others).
    void write(std::string_view bytes);
    /// Appends everything readable from an open file, handing each piece to `written` once it is.
    void copyFrom(int file, const std::function<void(std::string_view)>& written);

    int descriptor() const { return fd_.get(); }

    /// Gives the written file its mode; throws `internalFailure`.
    void finish(mode_t mode);
    /// Renames the finished file over the destination and closes it; throws `internalFailure`.
    void commit();

private:
    std::shared_ptr<const platform::filesystem::VerifiedFolder> folder_;
    std::filesystem::path destination_;
    std::string name_;
    std::string temporaryName_;
    posix::UniqueFd fd_;
    bool committed_ = false;
};

} // namespace platform::servicemanagement
