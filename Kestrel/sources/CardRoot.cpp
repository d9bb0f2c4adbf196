/*
 * Decides whether an existing folder is a card: it counts when it holds a DCIM folder or is
 * equivalent to a listed removable drive, and for a DCIM folder itself the parent is returned as
 * the root.
 */
#include "sources/CardRoot.h"

#include "sources/RemovableDrives.h"

#include <string>
#include <system_error>
#include <vector>

namespace kestrel {

namespace fs = std::filesystem;

namespace {

// The recorder names its folder in capitals, as every card it writes shows it.
constexpr const char* kDcim = "DCIM";

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsRemovableDrive(const fs::path& folder) {
    std::vector<std::string> drives;
    ListRemovableDrives(drives);
    for (const std::string& drive : drives) {
        std::error_code ec;
        // This overload reports errors through ec, so a drive that cannot be compared counts as no
        // match instead of throwing.
        if (fs::equivalent(folder, fs::path(drive), ec))
            return true;
    }
    return false;
}

} // namespace

std::optional<fs::path> CardRootOf(const fs::path& folder) {
    if (!IsFolder(folder))
        return std::nullopt;
    if (IsFolder(folder / kDcim) || IsRemovableDrive(folder))
        return folder;
    // The name is compared exactly, so "dcim" does not count; for example, "/media/x/DCIM" gives
    // "/media/x".
    if (folder.filename() == kDcim && folder.has_relative_path())
        return folder.parent_path();
    return std::nullopt;
}

} // namespace kestrel
