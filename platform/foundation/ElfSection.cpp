/*
 * Reads the raw bytes of a named section from an ELF file using libelf. The section headers are
 * walked in order, and each name is looked up in the section-name string table; the first section
 * whose name matches is returned. A section that has no bytes in the file, either `SHT_NOBITS` or
 * of size zero, gives an empty vector. Any libelf or open failure, or no match at all, gives
 * `nullopt`.
 */
#include "platform/foundation/ElfSection.h"

#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>

#include <memory>

namespace platform {

namespace {

struct ElfCloser {
    // Lets `unique_ptr` run `elf_end` on every return path.
    void operator()(Elf* elf) const { elf_end(elf); }
};

bool libelfReady()
{
    // libelf requires `elf_version` before any other call; the static runs the check once per
    // process.
    static const bool ready = elf_version(EV_CURRENT) != EV_NONE;
    return ready;
}

} // namespace

std::optional<std::vector<std::uint8_t>> readElfSection(const std::filesystem::path& file, std::string_view sectionName)
{
    if (!libelfReady())
        return std::nullopt;
    const posix::UniqueFd input = posix::UniqueFd::open(file, O_RDONLY);
    if (!input.valid())
        return std::nullopt;
    // Declared after `input`, so `elf_end` runs before the descriptor is closed.
    const std::unique_ptr<Elf, ElfCloser> elf(elf_begin(input.get(), ELF_C_READ, nullptr));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return std::nullopt;
    std::size_t namesIndex = 0;
    // This is the index of the section holding the section names that `elf_strptr` reads.
    if (elf_getshdrstrndx(elf.get(), &namesIndex) != 0)
        return std::nullopt;
    for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
         section = elf_nextscn(elf.get(), section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr)
            return std::nullopt;
        const char* name = elf_strptr(elf.get(), namesIndex, header.sh_name);
        // A nameless or non-matching section is skipped, so the first section with the name wins.
        if (name == nullptr || sectionName != name)
            continue;
        // `SHT_NOBITS` sections occupy no bytes in the file.
        if (header.sh_type == SHT_NOBITS)
            return std::vector<std::uint8_t>{};
        // Raw data is the file's bytes with no byte-order translation.
        const Elf_Data* data = elf_rawdata(section, nullptr);
        if (data == nullptr)
            return std::nullopt;
        if (data->d_size == 0)
            return std::vector<std::uint8_t>{};
        const auto* begin = static_cast<const std::uint8_t*>(data->d_buf);
        return std::vector<std::uint8_t>(begin, begin + data->d_size);
    }
    return std::nullopt;
}

} // namespace platform
