/*
 * Keeps a per-thread pointer to the outermost live visit, along with the start of its first walk
 * and the folders it has located. A nested visit never takes or clears that pointer.
 */
#include "core/MachineFolderVisit.h"

namespace core {

namespace {
thread_local MachineFolderVisit* alive = nullptr;
} // namespace

MachineFolderVisit::MachineFolderVisit() : outermost_(alive == nullptr)
{
    if (outermost_)
        alive = this;
}

MachineFolderVisit::~MachineFolderVisit()
{
    if (outermost_)
        alive = nullptr;
}

MachineFolderVisit* MachineFolderVisit::current()
{
    return alive;
}

std::optional<MachineFolderVisit::Start> MachineFolderVisit::startFrom(const std::string& base) const
{
    // A start proved from a different base is not reused. Nothing is returned until `started`
    // records a start for this exact base.
    if (start_ && base == base_)
        return start_;
    return std::nullopt;
}

void MachineFolderVisit::started(const std::string& base, Start start)
{
    base_ = base;
    start_ = std::move(start);
}

std::shared_ptr<const MachineFolderVisit::Folder> MachineFolderVisit::located(const std::string& path) const
{
    const auto found = located_.find(path);
    return found == located_.end() ? nullptr : found->second;
}

void MachineFolderVisit::keep(const std::string& path, std::shared_ptr<const Folder> folder)
{
    located_[path] = std::move(folder);
}

} // namespace core
