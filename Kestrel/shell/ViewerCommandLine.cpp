/*
 * Reads the viewer's arguments into one action and an optional start path. Parse scans left to
 * right and stops at the first help, version or unknown option, or at a second path; after "--"
 * every argument is a path. AsksForHelpOrVersion is a lighter scan for the same two flags, so a
 * caller can answer them without a display.
 */
#include "shell/ViewerCommandLine.h"

#include <cstring>

namespace kestrel {
namespace {

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
}

bool IsVersion(const char* arg) {
    return std::strcmp(arg, "--version") == 0;
}

} // namespace

ViewerCommandLine ViewerCommandLine::Parse(int argc, const char* const* argv) {
    ViewerCommandLine line;
    bool pathsOnly = false;
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Only the first "--" switches modes; a later one is taken as a path.
        if (!pathsOnly && std::strcmp(arg, "--") == 0) {
            pathsOnly = true;
            continue;
        }
        if (!pathsOnly && IsHelp(arg)) {
            line.What = Help;
            return line;
        }
        if (!pathsOnly && IsVersion(arg)) {
            line.What = Version;
            return line;
        }
        // A lone "-" is not an option and falls through as a path.
        if (!pathsOnly && arg[0] == '-' && arg[1] != '\0') {
            line.What = Error;
            line.Problem = std::string("unknown option ") + arg;
            return line;
        }
        // A second path is an error even after "--": `kestrel a -- b` fails.
        if (havePath) {
            line.What = Error;
            line.Problem = "give one PATH only";
            return line;
        }
        line.StartPath = std::filesystem::path(arg);
        havePath = true;
    }
    return line;
}

bool ViewerCommandLine::AsksForHelpOrVersion(int argc, const char* const* argv) {
    // Stops at "--", so `kestrel -- --help` names a file called --help rather than asking for
    // help, as Parse does.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (IsHelp(argv[i]) || IsVersion(argv[i]))
            return true;
    }
    return false;
}

std::string ViewerCommandLine::HelpText(const std::filesystem::path& settingsFile) {
    return "Usage: kestrel [OPTION] [PATH]\n"
           "Plays a drive recorder's recordings with their G-sensor graph, readouts and map.\n"
           "\n"
           "PATH is a card's mount point, a folder of recordings or one movie file (.MOV).\n"
           "Without PATH the viewer opens an inserted card or the source chosen last.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "  --             the next argument is PATH, even when it starts with '-'\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are understood as well.\n"
           "Settings: " +
           settingsFile.string() +
           "\n"
           "The command line tool: kestrel-cli --help.\n";
}

std::string ViewerCommandLine::VersionText() {
    return std::string("kestrel ") + KESTREL_VERSION + "\n";
}

} // namespace kestrel
