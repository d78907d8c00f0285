#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

/// The bytes of a named section of an ELF file; nothing when the file cannot be read, is no ELF file
/// or has no such section. Bytes appended after the ELF image (a signature) do not disturb it.
std::optional<std::vector<std::uint8_t>> readElfSection(const std::filesystem::path& file, std::string_view sectionName);

} // namespace platform
