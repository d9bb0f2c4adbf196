#pragma once
// The viewer's settings: `Default_Folder.ini` in the settings folder. The installed program
// keeps it in $XDG_CONFIG_HOME/kestrel/ (~/.config/kestrel/ by default), whatever folder a
// launcher starts it in; a program whose own folder holds kWorkingFolderMarker (the build
// writes one beside its programs, so ./run.sh and the tests) keeps it in the working
// directory. Used on the user-interface thread only.
#include "settings/IniFile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

class SettingsStore {
  public:
    static constexpr const char* kFileName = "Default_Folder.ini";
    static constexpr const char* kWorkingFolderMarker = "settings-in-working-folder";

    // Chooses the settings folder, and makes it when it is missing. The main window calls it
    // once while it initialises; later changes of the working directory do not move the
    // settings.
    static void CaptureSettingsFolder();
    static const std::filesystem::path& SettingsFolder();
    // The working directory at that moment: where the folder choosers start.
    static const std::filesystem::path& WorkingFolder();
    // The folder CaptureSettingsFolder would take now; nothing is made or kept.
    static std::filesystem::path ChooseFolder();

    // The settings folder of a program in `programFolder` started in `workingFolder`:
    // `workingFolder` when `programFolder` holds the marker, else `configHome`/kestrel.
    static std::filesystem::path FolderFor(const std::filesystem::path& programFolder,
                                           const std::filesystem::path& workingFolder,
                                           const std::filesystem::path& configHome);
    // $XDG_CONFIG_HOME when it is an absolute path, else .config in the home folder.
    static std::filesystem::path ConfigHome();

    static IniFile File();
};

// The value of section/key, "" when missing; at most 259 characters.
std::string ReadSetting(std::string_view section, std::string_view key);
// The value of a key that holds a path, never cut.
std::string ReadPathSetting(std::string_view section, std::string_view key);
// Writes section/key at once; false when the file could not be written.
bool WriteSetting(std::string_view section, std::string_view key, std::string_view value);

// The usual decimal conversion of a settings text: blanks, an optional sign, then the leading
// digits; 0 when there are none. Values beyond the range of int are held at its ends.
int SettingToInt(std::string_view text);

} // namespace kestrel
