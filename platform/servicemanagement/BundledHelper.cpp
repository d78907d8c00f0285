#include "platform/servicemanagement/BundledHelper.h"

#include "platform/foundation/Bundle.h"
#include "platform/servicemanagement/ServiceManagementError.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace platform::servicemanagement {

bool isPlainLabel(const std::string& label)
{
    if (label.empty() || label.size() > 200 || label.front() == '.' || label.back() == '.'
        || label.find("..") != std::string::npos)
        return false;
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

BundledHelper BundledHelper::find(const std::filesystem::path& bundlePath, const std::string& label)
{
    if (!isPlainLabel(label))
        throw serviceManagementError(SMErrorCode::toolNotValid, "Not a job label: " + label);
    const Bundle bundle(bundlePath);
    const PropertyList* executables = bundle.object("SMPrivilegedExecutables");
    const PropertyList* requirement = executables ? executables->find(label) : nullptr;
    if (requirement == nullptr || requirement->string() == nullptr)
        throw serviceManagementError(SMErrorCode::toolNotValid, "The bundle names no requirement for " + label);

    const auto executable = bundlePath / "Contents/Library/LaunchServices" / label;
    struct stat status {};
    if (::lstat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw serviceManagementError(SMErrorCode::toolNotValid, "The bundle carries no helper " + label);
    return {label, executable, *requirement->string()};
}

} // namespace platform::servicemanagement
