#include "jobs/TrashCan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::string SystemReason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

// A folder that exists, or is made with `mode`; `real` refuses a link in its place, as the
// trash folders of a shared file system must not be one.
bool EnsureFolder(const fs::path& dir, mode_t mode, bool real) {
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    const int got = real ? ::lstat(dir.c_str(), &st) : ::stat(dir.c_str(), &st);
    if (got != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || (real && st.st_uid != ::getuid())) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Every missing folder down to `dir`; the ones made are private to the user, as the data
// folders of the desktop are.
bool EnsureFolders(const fs::path& dir) {
    fs::path at;
    for (const fs::path& part : dir) {
        at /= part;
        if (at == at.root_path())
            continue;
        if (!EnsureFolder(at, 0700, false))
            return false;
    }
    return true;
}

// The device of `path`, or of its nearest existing folder.
bool DeviceOf(fs::path path, dev_t& device) {
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || !path.has_relative_path())
            return false;
        path = path.parent_path();
    }
    device = st.st_dev;
    return true;
}

// The top folder of the file system holding `folder` (its mount point).
fs::path TopFolderOf(const fs::path& folder, dev_t device) {
    fs::path top = folder;
    while (top.has_relative_path()) {
        struct stat st {};
        const fs::path up = top.parent_path();
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// The trash folder of the file system whose top is `top`: .Trash/UID when the administrator
// made a shared .Trash (a real, sticky folder), otherwise .Trash-UID.
fs::path TopTrashOf(const fs::path& top) {
    const std::string uid = std::to_string(::getuid());
    const fs::path shared = top / ".Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        EnsureFolder(shared / uid, 0700, true)) {
        return shared / uid;
    }
    const fs::path own = top / (".Trash-" + uid);
    return EnsureFolder(own, 0700, true) ? own : fs::path();
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The name the file takes in the trash: its own, or with ".N" before its extension when
// the trash holds one of that name already.
std::string TrashName(const fs::path& file, int attempt) {
    if (attempt == 1)
        return file.filename().string();
    return file.stem().string() + "." + std::to_string(attempt) + file.extension().string();
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Moves `file` into `trash` (holding files/ and info/); `shownPath` is what the info file
// records as its origin.
bool MoveInto(const fs::path& trash, const fs::path& file, const std::string& shownPath,
              std::string& reason) {
    const fs::path files = trash / "files", info = trash / "info";
    if (!EnsureFolder(files, 0700, false) || !EnsureFolder(info, 0700, false)) {
        reason = "its trash " + trash.string() + " cannot be made: " + SystemReason(errno);
        return false;
    }
    const std::string record = "[Trash Info]\nPath=" + TrashCan::EscapedPath(shownPath) +
                               "\nDeletionDate=" + DeletionDate() + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string name = TrashName(file, attempt);
        const fs::path infoFile = info / (name + ".trashinfo");
        // The info file is made first and exclusively: it reserves the name.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            reason = "its trash " + trash.string() + " cannot be written: " + SystemReason(errno);
            return false;
        }
        const bool written = WriteAll(fd, record);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoFile.c_str());
            reason = "its trash " + trash.string() +
                     " cannot be written: " + SystemReason(written ? errno : writeError);
            return false;
        }
        struct stat st {};
        if (::lstat((files / name).c_str(), &st) == 0) {
            ::unlink(infoFile.c_str());
            continue;
        }
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, (files / name).c_str(),
                        RENAME_NOREPLACE) != 0) {
            reason = SystemReason(errno);
            ::unlink(infoFile.c_str());
            return false;
        }
        return true;
    }
    reason = "its trash holds too many files of that name";
    return false;
}

} // namespace

fs::path TrashCan::HomeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return fs::path(data) / "Trash";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
        home = env;
    } else if (const passwd* account = ::getpwuid(::getuid());
               account && account->pw_dir && account->pw_dir[0] == '/') {
        home = account->pw_dir;
    }
    if (home.empty())
        return {};
    return fs::path(home) / ".local" / "share" / "Trash";
}

std::string TrashCan::EscapedPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::strchr("-_.~/", c) != nullptr;
        if (plain && byte != 0) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

bool TrashCan::Move(const fs::path& file, std::string& error) {
    const auto fail = [&](const std::string& reason) {
        error = file.string() + " cannot be moved to the trash: " + reason;
        return false;
    };
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0)
        return fail(SystemReason(errno));
    std::error_code ec;
    // The folder is resolved, the name kept: a link is trashed itself, not what it names.
    const fs::path folder = fs::canonical(fs::absolute(file, ec).parent_path(), ec);
    if (ec)
        return fail(SystemReason(ec.value()));
    const fs::path absolute = folder / file.filename();

    const fs::path home = HomeTrash();
    dev_t homeDevice = 0;
    if (!home.empty() && DeviceOf(home, homeDevice) && homeDevice == st.st_dev) {
        if (!EnsureFolders(home))
            return fail("the trash " + home.string() + " cannot be made: " + SystemReason(errno));
        std::string reason;
        return MoveInto(home, absolute, absolute.string(), reason) || fail(reason);
    }
    // On another file system (a card) the file stays on it, in that file system's trash,
    // which records its place from the file system's top.
    const fs::path top = TopFolderOf(folder, st.st_dev);
    // The system's own file system is no card: a trash at its top would be the system's,
    // not the user's.
    if (top == top.root_path())
        return fail("it is not on the file system of the home trash " + home.string());
    const fs::path trash = TopTrashOf(top);
    if (trash.empty())
        return fail("no trash can be made on " + top.string() + ": " + SystemReason(errno));
    std::string reason;
    return MoveInto(trash, absolute, absolute.lexically_relative(top).string(), reason) ||
           fail(reason);
}

} // namespace kestrel
