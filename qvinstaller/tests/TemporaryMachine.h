#pragma once

#include "platform/testsupport/TemporaryFolder.h"

#include <filesystem>
#include <string>

namespace qvinstaller::testing {

/// The descriptor bytes the browsers expect.
inline const std::string chromeDescriptor =
    R"({"external_update_url":"https:\/\/clients2.google.com\/service\/update2\/crx"})";
inline const std::string edgeDescriptor =
    R"({"external_update_url":"https:\/\/edge.microsoft.com\/extensionwebstorebase\/v1\/crx"})";

inline const std::string chromeUserFile =
    "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json";
inline const std::string edgeUserFile =
    "Library/Application Support/Microsoft Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json";
inline const std::string chromeMachineFile = chromeUserFile;
inline const std::string edgeMachineFile =
    "Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json";

/// A temporary folder holding a home folder and a platform root, both open to every user for reading.
class TemporaryMachine {
public:
    TemporaryMachine();
    TemporaryMachine(const TemporaryMachine&) = delete;
    TemporaryMachine& operator=(const TemporaryMachine&) = delete;

    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& root() const { return root_; }

    /// A file's contents, or "<missing>" when nothing is there.
    static std::string contents(const std::filesystem::path& file);
    static void write(const std::filesystem::path& file, const std::string& contents);

private:
    platform::testing::TemporaryFolder folder_;
    std::filesystem::path home_;
    std::filesystem::path root_;
};

} // namespace qvinstaller::testing
