#include "SourceCatalogue.h"

#include "engine/UnreadableFiles.h"

#include <cerrno>
#include <sys/stat.h>

namespace kestrel::cli {

namespace fs = std::filesystem;

bool CatalogueOfPath(const fs::path& path, bool flat, Catalogue& out, std::string& error,
                     std::vector<std::string>* unreadable) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path source = ec ? path : absolute;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        error = UnreadableFileText(source, errno);
        return false;
    }
    CatalogueCounters counters;
    if (!S_ISDIR(st.st_mode)) {
        // One file named on its own must be a recorder movie; a folder's walk skips others.
        error = RecorderFileProblem(source);
        if (error.empty() && !IsMovFile(source))
            error = source.string() + " is not a recorder movie (its name does not end in .MOV)";
        if (!error.empty())
            return false;
        if (!AddRecordingEntry(source, out, counters)) {
            error = UnreadableFileText(source, errno);
            return false;
        }
        return true;
    }
    DirListing probe;
    if (!ListFolder(source, probe)) {
        error = UnreadableFileText(source, errno);
        return false;
    }
    if (unreadable)
        *unreadable = UnreadableFiles::Below(source, flat ? kMaxWalkDepth : 0);
    bool ok = false;
    if (flat) {
        ok = BuildFlatCatalogue(source, out, counters, nullptr, 0);
    } else {
        ok = BuildTreeCatalogue(source, out, counters, TreeWalk{});
        SortCatalogue(out);
    }
    if (!ok) {
        error = "cannot walk " + source.string();
        return false;
    }
    // A card's recordings are in the folders below it: a folder without recordings of its
    // own gives nothing to write, which is said rather than written as an empty document.
    if (out.empty()) {
        error = source.string() + (flat ? " holds no recordings"
                                        : " holds no recordings of its own (--flat takes "
                                          "those of its sub-folders)");
        if (unreadable && !unreadable->empty())
            error = source.string() + " holds no recording that can be read";
        return false;
    }
    return true;
}

} // namespace kestrel::cli
