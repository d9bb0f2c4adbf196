#include "engine/UnreadableFiles.h"

#include "engine/RecordingCatalogue.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

bool IsDotName(const std::string& name) {
    return name == "." || name == "..";
}

// Why the movie file cannot be opened; empty when it can. A named pipe opens at once here
// and is left to the walks, which pass over what is not a recorder movie.
std::string OpenProblem(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int error = errno;
    struct stat st {};
    if (error == ENOENT && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return file.string() + " cannot be read: it is a link to nothing";
    return UnreadableFileText(file, error);
}

void Scan(const fs::path& folder, int depth, std::vector<std::string>& out) {
    DirListing listing;
    errno = 0;
    if (!ListFolder(folder, listing)) {
        out.push_back(UnreadableFileText(folder, errno != 0 ? errno : EACCES));
        return;
    }
    SortListing(listing);
    for (const DirEntry& e : listing) {
        if (!e.IsDirectory && IsMovFile(e.Name)) {
            if (std::string problem = OpenProblem(folder / e.Name); !problem.empty())
                out.push_back(std::move(problem));
        }
    }
    if (depth <= 0)
        return;
    for (const DirEntry& e : listing) {
        if (e.IsDirectory && !IsDotName(e.Name))
            Scan(folder / e.Name, depth - 1, out);
    }
}

} // namespace

std::vector<std::string> UnreadableFiles::Below(const fs::path& folder, int depth) {
    std::vector<std::string> out;
    Scan(folder, depth, out);
    return out;
}

} // namespace kestrel
