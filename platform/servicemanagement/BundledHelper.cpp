/*
 * Finds a privileged helper in a bundle. It validates the label and reads the requirement from the
 * Info.plist that the program's signature seals. It then opens the helper under
 * `Contents/Library/LaunchServices` with openBundleFile.
 */
#include "platform/servicemanagement/BundledHelper.h"

#include "platform/codesign/SealedInfoPlist.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/foundation/PropertyList.h"
#include "platform/servicemanagement/BundleFile.h"
#include "platform/servicemanagement/ServiceManagementError.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::servicemanagement {

bool isPlainLabel(const std::string& label)
{
    // Labels are capped at 200 characters. "com.example.helper" passes, while ".a", "a.", "a..b"
    // and "" fail.
    if (label.empty() || label.size() > 200 || label.front() == '.' || label.back() == '.'
        || label.find("..") != std::string::npos)
        return false;
    // Casting to unsigned char keeps isalnum defined for bytes above 127.
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

namespace {

/// The bundle's information property list as its program's signature sealed it.
PropertyList sealedInfo(const std::filesystem::path& bundlePath, int program)
{
    // A throw from verify, readSealedInfoPlist or fromXml, and an Info.plist that cannot be
    // opened, all end in the one invalidSignature error below.
    try {
        const auto signature = platform::codesign::VerificationCache::shared().verify(program);
        const posix::UniqueFd info = openBundleFile(bundlePath, "Contents/Info.plist");
        if (info.valid())
            return PropertyList::fromXml(platform::codesign::readSealedInfoPlist(*signature, info.get()));
    } catch (const platform::Error&) {
    }
    throw serviceManagementError(SMErrorCode::invalidSignature, "The bundle's Info.plist is not vouched for by its program's signature");
}

} // namespace

BundledHelper BundledHelper::find(const std::filesystem::path& bundlePath, const std::string& label, int program)
{
    if (!isPlainLabel(label))
        throw serviceManagementError(SMErrorCode::toolNotValid, "Not a job label: " + label);
    const PropertyList info = sealedInfo(bundlePath, program);
    const PropertyList* executables = info.find("SMPrivilegedExecutables");
    // A missing SMPrivilegedExecutables leaves the requirement null, which is handled with the
    // other missing cases.
    const PropertyList* requirement = executables ? executables->find(label) : nullptr;
    if (requirement == nullptr || requirement->string() == nullptr)
        throw serviceManagementError(SMErrorCode::toolNotValid, "The bundle names no requirement for " + label);

    // isPlainLabel has already ruled out '/' and "..", so the label names one file in that folder.
    posix::UniqueFd file = openBundleFile(bundlePath, std::filesystem::path("Contents/Library/LaunchServices") / label);
    if (!file.valid())
        throw serviceManagementError(SMErrorCode::toolNotValid, "The bundle carries no helper " + label);
    // The open descriptor moves into the result, and the later checks read this same file.
    return {label, std::move(file), *requirement->string()};
}

} // namespace platform::servicemanagement
