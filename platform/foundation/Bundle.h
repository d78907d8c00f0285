#pragma once

#include "platform/foundation/PropertyList.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A program's bundle: its folder and its info dictionary. A bundle folder is laid out as
/// `X.app/Contents/Info.plist`, `Contents/MacOS/<executable>` and `Contents/Resources/`.
class Bundle {
public:
    /// The running program's bundle: the `X.app` folder around the executable when it sits at
    /// `X.app/Contents/MacOS/`, otherwise the executable's folder with the info property list embedded
    /// in the executable's `__info_plist` section (or none). Looked up once.
    static const Bundle& main();

    /// The bundle folder at a path; throws `platform::Error` (POSIX) when there is no folder there. A
    /// missing or unreadable `Contents/Info.plist` gives an empty info dictionary.
    explicit Bundle(std::filesystem::path bundlePath);

    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    /// `CFBundleIdentifier` when it is a string.
    std::optional<std::string> bundleIdentifier() const;
    /// The info dictionary, empty when there is none.
    const PropertyList::Dictionary& infoDictionary() const { return *info_.dictionary(); }
    /// The info dictionary's value for a key.
    const PropertyList* object(std::string_view forInfoDictionaryKey) const { return info_.find(forInfoDictionaryKey); }
    /// `Contents/Resources` of a bundle folder; the executable's own folder for a bare executable.
    const std::filesystem::path& resourcePath() const { return resourcePath_; }
    /// The main bundle's running executable; in a bundle folder, `Contents/MacOS/<CFBundleExecutable>`.
    const std::optional<std::filesystem::path>& executablePath() const { return executablePath_; }

private:
    Bundle(std::filesystem::path bundlePath, PropertyList info, std::filesystem::path resourcePath,
           std::optional<std::filesystem::path> executablePath);

    static Bundle makeMain();

    std::filesystem::path bundlePath_;
    PropertyList info_;
    std::filesystem::path resourcePath_;
    std::optional<std::filesystem::path> executablePath_;
};

} // namespace platform
