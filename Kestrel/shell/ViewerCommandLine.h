#pragma once
// The viewer's command line: `kestrel [PATH]`, `--help`/`-h` and `--version`. The path keeps
// the bytes it was given; it is turned into text only to be shown.
#include <filesystem>
#include <string>

namespace kestrel {

struct ViewerCommandLine {
    enum Action { Run, Help, Version, Error };

    Action What = Run;
    std::filesystem::path StartPath; // the source to open instead of the initial one
    std::string Problem;             // what was wrong, for Error

    // Reads argv[1..argc). Qt's own options are to be taken out first (QApplication does).
    static ViewerCommandLine Parse(int argc, const char* const* argv);
    // True when argv asks for the help or the version, which need no display to answer.
    static bool AsksForHelpOrVersion(int argc, const char* const* argv);

    // The text of --help; `settingsFile` is where this program keeps its settings.
    static std::string HelpText(const std::filesystem::path& settingsFile);
    static std::string VersionText();
};

} // namespace kestrel
