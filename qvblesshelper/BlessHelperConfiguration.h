#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvblesshelper {

/// What the installed bless helper trusts: the platform root (and with it the code-signing anchors)
/// and the labels it may bless, read from a root-owned property list fixed when it was built.
struct BlessHelperConfiguration {
    std::filesystem::path platformRoot;
    std::vector<std::string> labels;

    /// The installed configuration. Throws `internalFailure` when the file or a folder above it is
    /// not root's or is writable by others, or when it lacks a `PlatformRoot` or `Labels`.
    static BlessHelperConfiguration load(const std::filesystem::path& file);
};

} // namespace qvblesshelper
