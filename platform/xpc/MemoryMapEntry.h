#pragma once

#include "platform/xpc/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::xpc {

/// One line of a /proc/<pid>/maps file: a range of addresses and what is mapped there.
struct MemoryMapEntry {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool executable = false;
    /// The device and inode the kernel lists for the file mapped; inode 0 for anonymous memory.
    FileIdentity identity;
    /// The file's path as the kernel names it (escaped, and marked when deleted); empty when none.
    std::string path;

    /// Nothing when the line is not one of a memory map.
    static std::optional<MemoryMapEntry> parse(const std::string& line);
};

} // namespace platform::xpc
