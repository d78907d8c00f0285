#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::codesign {

/// The signed description of a program: who it is, how it runs and the hash of its bytes.
struct CodeDirectory {
    static constexpr std::uint32_t runtimeFlag = 0x10000;
    static constexpr int currentVersion = 1;

    std::string identifier;
    std::string teamIdentifier;
    std::uint32_t flags = 0;
    nlohmann::json entitlements = nlohmann::json::object();
    std::string hashType = "sha256";
    std::uint64_t programLength = 0;
    std::vector<unsigned char> programHash;
    /// SHA-256 of the bundle's Info.plist when the program is a bundle's and its signature seals it.
    std::optional<std::vector<unsigned char>> infoPlistHash;

    /// The bytes that get signed (compact JSON).
    std::string serialize() const;

    /// Parses serialized bytes; throws malformedSignature for anything but a complete, well-typed directory.
    static CodeDirectory parse(std::span<const unsigned char> bytes);

    /// The flags as text, e.g. "0x10000(runtime)".
    std::string flagsDescription() const;
};

} // namespace platform::codesign
