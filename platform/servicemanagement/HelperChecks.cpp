/*
 * Checks an open helper file before it is installed. checkHelperSignature tests its signature
 * against its own label and the bundle's requirement. checkAuthorizedClient tests the caller
 * against the helper's embedded SMAuthorizedClients. embeddedLaunchdPlist returns the helper's
 * embedded launchd property list after checking its label and services. All three read property
 * lists from ELF sections of the descriptor, and each throws a service-management error on
 * failure.
 */
#include "platform/servicemanagement/HelperChecks.h"

#include "platform/codesign/RequirementCheck.h"
#include "platform/foundation/ElfSection.h"
#include "platform/servicemanagement/ServiceManagementError.h"

#include <string>

namespace platform::servicemanagement {

namespace {

// The section is read from the very file open here, through its descriptor's own link, not from
// whatever its path names by now.
std::optional<PropertyList> embeddedPlist(int file, std::string_view section)
{
    // The "/proc/self/fd/<n>" path opens through the descriptor's own link.
    const auto bytes = readElfSection("/proc/self/fd/" + std::to_string(file), section);
    if (!bytes)
        return std::nullopt;
    // Malformed XML counts as no property list, so callers give their own error instead of a parse
    // error.
    try {
        return PropertyList::fromXml(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

} // namespace

void checkHelperSignature(int helperFile, const BundledHelper& helper)
{
    try {
        // The label names the file the service manager runs as root: the signature must be made for it,
        // whatever the bundle's requirement says.
        platform::codesign::checkRequirement(helperFile, "identifier \"" + helper.label + "\"");
        platform::codesign::checkRequirement(helperFile, helper.requirement);
    } catch (const platform::Error& failure) {
        // Either failure becomes invalidSignature, with the underlying message appended.
        throw serviceManagementError(SMErrorCode::invalidSignature,
                                     "The helper " + helper.label + " does not satisfy its requirement: " + failure.message());
    }
}

void checkAuthorizedClient(int helperFile, int callerExecutable)
{
    // The client list comes from the helper's `__info_plist` section, not from the bundle.
    const auto info = embeddedPlist(helperFile, "__info_plist");
    const PropertyList* clients = info ? info->find("SMAuthorizedClients") : nullptr;
    // A missing section, missing key or non-array value all give the same error.
    if (clients == nullptr || clients->array() == nullptr)
        throw serviceManagementError(SMErrorCode::invalidSignature, "The helper names no authorized clients");
    std::string failures;
    for (const auto& requirement : *clients->array()) {
        // Entries that are not strings are skipped rather than failing the whole check.
        if (requirement.string() == nullptr)
            continue;
        try {
            platform::codesign::checkRequirement(callerExecutable, *requirement.string());
            // The first requirement the caller satisfies ends the check with success.
            return;
        } catch (const platform::Error& failure) {
            // Each failed requirement's message is collected, separated by "; ", for the final
            // error.
            failures += failure.message() + "; ";
        }
    }
    // This is reached when no entry matched, including an empty array or one with no strings.
    throw serviceManagementError(SMErrorCode::invalidSignature,
                                 "The calling program is not among the helper's authorized clients: " + failures);
}

PropertyList embeddedLaunchdPlist(int helperFile, const std::string& label)
{
    auto plist = embeddedPlist(helperFile, "__launchd_plist");
    if (!plist)
        throw serviceManagementError(SMErrorCode::invalidPlist, "The helper carries no launchd property list");
    const PropertyList* embeddedLabel = plist->find("Label");
    // The embedded Label must equal the requested label exactly.
    if (embeddedLabel == nullptr || embeddedLabel->string() == nullptr || *embeddedLabel->string() != label)
        throw serviceManagementError(SMErrorCode::invalidPlist, "The helper's launchd property list is not labelled " + label);
    const PropertyList* services = plist->find("MachServices");
    // MachServices must be a non-empty dictionary.
    if (services == nullptr || services->dictionary() == nullptr || services->dictionary()->empty())
        throw serviceManagementError(SMErrorCode::invalidPlist, "The helper's launchd property list publishes no service");
    return *plist;
}

} // namespace platform::servicemanagement
