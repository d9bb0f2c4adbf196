// The least a track over a folder must do: list the folder, and for each file walk its
// top-level boxes with a read of each header and read the whole "udat" box. Prints the bytes
// of recorder data read, so that the reads cannot be left out.
// Usage: track_baseline FOLDER
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint64_t BigEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t ReadUdat(const std::filesystem::path& path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    uint64_t read = 0;
    for (off_t at = 0; at + 8 <= size;) {
        unsigned char head[16];
        if (::pread(fd, head, sizeof head, at) < 8)
            break;
        uint64_t length = BigEndian(head, 4);
        if (length == 1)
            length = BigEndian(head + 8, 8);
        if (length < 8)
            break;
        if (std::equal(head + 4, head + 8, "udat")) {
            buffer.resize(length);
            const ssize_t got = ::pread(fd, buffer.data(), length, at);
            read += got > 0 ? static_cast<uint64_t>(got) : 0;
            break;
        }
        at += static_cast<off_t>(length);
    }
    ::close(fd);
    return read;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: track_baseline FOLDER\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<unsigned char> buffer;
    uint64_t total = 0;
    for (const auto& file : files)
        total += ReadUdat(file, buffer);
    std::printf("%zu files, %llu bytes of recorder data\n", files.size(),
                static_cast<unsigned long long>(total));
    return 0;
}
