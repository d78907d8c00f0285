/*
 * Reads and writes a code directory as a JSON object. serialize writes the fields in a fixed
 * order, with hashes as hex. parse checks each member's presence and type, the version, a
 * non-empty identifier, flags within 32 bits, the hash type and the SHA-256 digest lengths. It
 * throws a malformed-signature CodeSigningError at the first failure. flagsDescription renders the
 * flags as hex followed by the names of the bits it knows.
 */
#include "platform/codesign/CodeDirectory.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Hex.h"

#include <cstdio>

namespace platform::codesign {

namespace {

constexpr std::size_t sha256Length = 32;

[[noreturn]] void malformed(const std::string& what)
{
    throw CodeSigningError(CodeSigningFailure::malformedSignature, "code directory is malformed: " + what);
}

// Fetches a required member and checks its JSON type; the result refers into object and is valid
// only while object lives.
const nlohmann::json& member(const nlohmann::json& object, const char* key, nlohmann::json::value_t type)
{
    auto found = object.find(key);
    if (found == object.end())
        malformed(std::string("missing ") + key);
    bool matches = found->type() == type
        || (type == nlohmann::json::value_t::number_unsigned && found->is_number_unsigned());
    if (!matches)
        malformed(std::string("wrong type of ") + key);
    return *found;
}

} // namespace

std::string CodeDirectory::serialize() const
{
    // ordered_json keeps insertion order, so the output always lists members in this order.
    nlohmann::ordered_json object;
    object["version"] = currentVersion;
    object["identifier"] = identifier;
    object["teamIdentifier"] = teamIdentifier;
    object["flags"] = flags;
    object["hashType"] = hashType;
    object["programLength"] = programLength;
    object["programHash"] = hex::encode(programHash);
    // Written only when set; parse likewise treats it as optional.
    if (infoPlistHash)
        object["infoPlistHash"] = hex::encode(*infoPlistHash);
    object["entitlements"] = entitlements;
    return object.dump();
}

CodeDirectory CodeDirectory::parse(std::span<const unsigned char> bytes)
{
    // The false turns off exceptions: invalid JSON comes back as a discarded value, which is not
    // an object and so is reported as malformed.
    nlohmann::json object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object())
        malformed("not a JSON object");
    using Type = nlohmann::json::value_t;
    // The version must equal currentVersion exactly; both older and newer versions fail.
    if (member(object, "version", Type::number_unsigned).get<std::uint64_t>() != currentVersion)
        malformed("unsupported version");
    CodeDirectory directory;
    directory.identifier = member(object, "identifier", Type::string).get<std::string>();
    if (directory.identifier.empty())
        malformed("empty identifier");
    directory.teamIdentifier = member(object, "teamIdentifier", Type::string).get<std::string>();
    std::uint64_t flags = member(object, "flags", Type::number_unsigned).get<std::uint64_t>();
    // Flags are read as 64 bits first, so a value wider than 32 bits is refused instead of
    // truncated.
    if (flags > UINT32_MAX)
        malformed("flags out of range");
    directory.flags = static_cast<std::uint32_t>(flags);
    directory.hashType = member(object, "hashType", Type::string).get<std::string>();
    if (directory.hashType != "sha256")
        malformed("unsupported hash type " + directory.hashType);
    // programLength is checked only for being an unsigned number, with no range limit.
    directory.programLength = member(object, "programLength", Type::number_unsigned).get<std::uint64_t>();
    auto hash = hex::decode(member(object, "programHash", Type::string).get<std::string>());
    if (!hash || hash->size() != sha256Length)
        malformed("program hash is not a SHA-256 digest");
    directory.programHash = std::move(*hash);
    if (object.contains("infoPlistHash")) {
        auto infoPlistHash = hex::decode(member(object, "infoPlistHash", Type::string).get<std::string>());
        if (!infoPlistHash || infoPlistHash->size() != sha256Length)
            malformed("Info.plist hash is not a SHA-256 digest");
        directory.infoPlistHash = std::move(*infoPlistHash);
    }
    // Must be a JSON object; it is copied whole, without looking inside.
    directory.entitlements = member(object, "entitlements", Type::object);
    return directory;
}

std::string CodeDirectory::flagsDescription() const
{
    char text[16];
    // %#x prints zero without the 0x prefix, hence the special case: flags 0 gives "0x0(none)".
    std::snprintf(text, sizeof text, "%#x", flags);
    std::string description = flags == 0 ? "0x0" : text;
    std::string names;
    if (flags & runtimeFlag)
        names = "runtime";
    // Every bit other than runtimeFlag is reported as a single "unknown", however many are set;
    // the runtime bit plus one other gives the hex followed by "(runtime,unknown)".
    if (flags & ~runtimeFlag)
        names += names.empty() ? "unknown" : ",unknown";
    return names.empty() ? description + "(none)" : description + "(" + names + ")";
}

} // namespace platform::codesign
