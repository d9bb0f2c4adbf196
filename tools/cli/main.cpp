/*
 * Runs the subcommand named by the first argument, giving it the arguments after that word, and
 * prints help built from the kCommands and kOptions tables. Help and --version are checked before
 * the table lookup, so they work with no command at all. A missing or unknown command exits 2 with
 * the usage text on stderr; a matched command's own return value becomes the exit status.
 */
#include "Commands.h"

#include <cstdio>
#include <cstring>

namespace {

// One row of the dispatch table: name must equal argv[1] exactly, and usage is the help line
// printed after "kestrel-cli ".
struct Command {
    const char* name;
    int (*run)(const kestrel::cli::Args&);
    const char* usage;
};

const Command kCommands[] = {
    {"list", kestrel::cli::RunList, "list PATH [--flat] [--tree] [--json]"},
    {"info", kestrel::cli::RunInfo, "info FILE [--json]"},
    {"samples", kestrel::cli::RunSamples, "samples FILE [--json] [--frames]"},
    {"csv", kestrel::cli::RunCsv, "csv PATH -o FOLDER [--flat] [--force]"},
    {"join", kestrel::cli::RunJoin, "join -o OUT IN1 IN2 ... [--force] [--no-flush]"},
    {"track", kestrel::cli::RunTrack,
     "track PATH --format gpx|kml|geojson|csv -o OUT [--flat] [--force]"},
    {"frame", kestrel::cli::RunFrame, "frame FILE N -o OUT.jpg"},
    {"clip", kestrel::cli::RunClip, "clip SOURCE --at \"YYYY-MM-DD HH:MM:SS\" [--before S] [--after S] -o OUT.MOV [--force]"},
};

// Every option of every command above, one line each.
struct Option {
    const char* name;
    const char* meaning;
};

const Option kOptions[] = {
    {"-o OUT", "the file or folder to write (csv: the folder of the CSV file)"},
    {"--force", "write over an existing output file"},
    {"--flat", "the recordings of PATH's whole folder tree, not only its own"},
    {"--tree", "list: the folder tree with the kinds of recordings in each folder"},
    {"--json", "JSON instead of text"},
    {"--frames", "samples: times as the frames the viewer shows them at"},
    {"--format FORMAT", "track: gpx, kml, geojson or csv"},
    {"--no-flush", "join: do not wait for the joined file to reach the disk"},
    {"--at TIME", "clip: the moment, YYYY-MM-DD HH:MM:SS in the recorder's local time"},
    {"--before S", "clip: seconds kept before the moment (default 15)"},
    {"--after S", "clip: seconds kept after the moment (default 15)"},
    {"-h, --help, help", "show this help and exit"},
    {"--version", "show the version and exit"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "Usage: kestrel-cli COMMAND ARGUMENTS...\n"
                      "The drive recorder's recordings from the command line.\n\nCommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  kestrel-cli %s\n", c.usage);
    std::fprintf(out, "\nOptions:\n");
    for (const Option& o : kOptions)
        std::fprintf(out, "  %-18s %s\n", o.name, o.meaning);
    std::fprintf(out, "\nPATH is a card, a folder or one movie file. Exit status: 0 done, "
                      "1 failed, 2 wrong arguments.\n");
}

// Exit status 2 is the "wrong arguments" value that the help text promises.
int Usage() {
    PrintUsage(stderr);
    return 2;
}

// Only the first word is tested, so "help" given after a command name reaches that command
// instead.
bool AsksForHelp(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
           std::strcmp(word, "help") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (AsksForHelp(argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kestrel-cli %s\n", KESTREL_VERSION);
        return 0;
    }
    // Names are compared whole, so an abbreviation such as "tr" matches nothing and falls through
    // to the unknown-command message.
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            // argv + 2 skips both the program and the command name; "kestrel-cli list" alone gives
            // the command an empty Args.
            return c.run(kestrel::cli::Args(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "kestrel-cli: unknown command '%s'\n", argv[1]);
    return Usage();
}
