/*
 * Decides once, at start, where the settings file lives, and keeps that folder and the working
 * directory in a function-local static that later reads and writes go through. The choice is the
 * working directory when the program's own folder holds the marker file. Otherwise it is the
 * kestrel folder under a configuration home taken from XDG_CONFIG_HOME or from the home folder.
 * The free functions open the file anew through IniFile on each call, and SettingToInt turns a
 * stored text into an int with clamping.
 */
#include "settings/SettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {
namespace {

struct Folders {
    std::filesystem::path Settings;
    std::filesystem::path Working;
};

// Both paths are empty until CaptureSettingsFolder runs; File used before then names the settings
// file relative to the current working directory.
Folders& Captured() {
    static Folders folders;
    return folders;
}

// The folder of the running program, as the kernel tells it; empty when it does not.
std::filesystem::path ProgramFolder() {
    std::error_code ec;
    // The /proc/self/exe link is a Linux facility; any error gives an empty path, which FolderFor
    // treats as a folder without the marker.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

// Makes `folder` and its missing parents private to the user, as the base directory
// specification asks of the folders it names.
bool MakeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return true;
    const std::filesystem::path parent = folder.parent_path();
    // Missing parents are made first, each with mode 0700. The recursion ends at the root, whose
    // parent is itself, or at the empty parent of a relative path, which counts as present.
    if (parent != folder && !MakeFolder(parent))
        return false;
    // EEXIST counts as success, covering a folder made between the check above and this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::filesystem::path HomeFolder() {
    // HOME is used only when it is absolute; otherwise the password entry for the real user id is
    // looked up, and an empty path means no home folder was found.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // An entry too large for this buffer makes the lookup fail, which also gives an empty path.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::filesystem::path WorkingDirectory() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::current_path(ec);
    // A working directory that cannot be read falls back to ".".
    return ec ? std::filesystem::path(".") : folder;
}

} // namespace

void SettingsStore::CaptureSettingsFolder() {
    Folders& folders = Captured();
    folders.Working = WorkingDirectory();
    folders.Settings = FolderFor(ProgramFolder(), folders.Working, ConfigHome());
    // Not made, the settings are simply not stored, as with any failed write.
    MakeFolder(folders.Settings);
}

std::filesystem::path SettingsStore::ChooseFolder() {
    return FolderFor(ProgramFolder(), WorkingDirectory(), ConfigHome());
}

const std::filesystem::path& SettingsStore::SettingsFolder() {
    return Captured().Settings;
}

const std::filesystem::path& SettingsStore::WorkingFolder() {
    return Captured().Working;
}

std::filesystem::path SettingsStore::FolderFor(const std::filesystem::path& programFolder,
                                               const std::filesystem::path& workingFolder,
                                               const std::filesystem::path& configHome) {
    std::error_code ec;
    if (!programFolder.empty() && std::filesystem::exists(programFolder / kWorkingFolderMarker, ec))
        return workingFolder;
    // Without a home folder there is nowhere else to keep them.
    if (configHome.empty())
        return workingFolder;
    return configHome / "kestrel";
}

std::filesystem::path SettingsStore::ConfigHome() {
    // A relative value is invalid and is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".config";
}

IniFile SettingsStore::File() {
    return IniFile(Captured().Settings / kFileName);
}

std::string ReadSetting(std::string_view section, std::string_view key) {
    return SettingsStore::File().Read(section, key);
}

std::string ReadPathSetting(std::string_view section, std::string_view key) {
    return SettingsStore::File().ReadWhole(section, key);
}

bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    return SettingsStore::File().Write(section, key, value);
}

int SettingToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // value is held at INT_MAX + 1 while digits are read, so value * 10 + 9 never overflows long
    // long and a minus sign can still reach INT_MIN exactly. "-2147483648" gives INT_MIN,
    // "99999999999" gives INT_MAX, and "12abc" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace kestrel
