// The command line never writes over a recording, never joins what the viewer would not,
// names every recording it cannot read, and keeps the bytes of a file name that is not
// UTF-8 from the argument to the system call.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::RunCli;
using testing::TempFolder;

// Searching again from at + 1 counts overlapping matches, so "aa" is found twice in "aaa". Lines
// counts newline characters, so a one-line message that ends in "\n" gives 1.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

size_t Lines(const std::string& text) {
    return Count(text, "\n");
}

// Each recording is a small generated movie with its own start time; a different seed gives it
// different drive data. Parent folders are created first, and the path is returned so a caller can
// make and name a recording in one step.
fs::path Make(const fs::path& path, const std::string& start, double seconds = 1.0,
              uint32_t seed = 1) {
    mkrec::MovieOptions options = testing::SmallRecording(start, seconds);
    options.Drive.Seed = seed;
    fs::create_directories(path.parent_path());
    mkrec::MakeMovie(options, path);
    return path;
}

// The command as a user who may read only what everybody may: as root, through setpriv
// (root reads every file whatever its mode); otherwise as the user running the test.
CliResult RunCliAsOther(const std::vector<std::string>& args) {
    // Without root, the test user's own permissions already stand for "another user". As root,
    // setpriv sets the real and effective user and group and clears the supplementary groups
    // before running KESTREL_CLI, so the mode bits set by the test take effect.
    if (::getuid() != 0)
        return RunCli(args);
    std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups", KESTREL_CLI};
    all.insert(all.end(), args.begin(), args.end());
    return testing::RunProgram("setpriv", all);
}

// Each command's output names the first recording another way: its own path, a path through "..",
// a symbolic link, a hard link, or a hard link lying at the file name the csv command would write.
// Every command must refuse in one line containing "is one of the", with --force or without it.
TEST(FileSafety, NoOutputIsWrittenOverOneOfItsInputsWhateverItIsCalled) {
    TempFolder dir;
    const fs::path folder = dir / "DCIM";
    const fs::path first = Make(folder / "240501_100000_A.MOV", "2024-05-01 10:00:00", 3.0);
    const fs::path second = Make(folder / "240501_100003_A.MOV", "2024-05-01 10:00:03", 3.0, 2);
    const std::string before = testing::ReadFile(first);
    // link.MOV already exists, and the kml and frame commands get no --force. The expected message
    // is still "is one of the", so the refusal for naming an input must win over the refusal for
    // an existing file.
    fs::create_symlink(first, dir / "link.MOV");
    fs::create_hard_link(first, dir / "hard.MOV");
    fs::create_directories(dir / "out");
    // The CSV's own name, taken by another name of the first recording.
    fs::create_hard_link(first, dir / "out" / "Dv_20240501_100000.csv");
    const std::string dotted = (folder / ".." / "DCIM" / first.filename()).string();
    const std::string input = first.string();
    const std::vector<std::vector<std::string>> commands = {
        {"track", input, "--format", "gpx", "-o", input, "--force"},
        {"track", folder.string(), "--format", "gpx", "-o", dotted, "--force"},
        {"track", folder.string(), "--format", "kml", "-o", (dir / "link.MOV").string()},
        {"track", folder.string(), "--format", "csv", "-o", (dir / "hard.MOV").string(), "--force"},
        {"csv", folder.string(), "-o", (dir / "out").string(), "--force"},
        {"join", "-o", dotted, input, second.string(), "--force"},
        {"join", "-o", (dir / "hard.MOV").string(), input, second.string(), "--force"},
        {"frame", input, "5", "-o", (dir / "link.MOV").string()},
    };
    for (const std::vector<std::string>& command : commands) {
        const CliResult r = RunCli(command);
        EXPECT_EQ(1, r.ExitCode) << command[0] << ": " << r.Err;
        EXPECT_EQ(1u, Lines(r.Err)) << command[0] << ": " << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("is one of the")) << command[0] << ": " << r.Err;
        // ASSERT stops the loop at the first command that changed the recording, so later commands
        // never run against altered input.
        ASSERT_EQ(before, testing::ReadFile(first))
            << "the recording was replaced by " << command[0];
    }
}

// The refusals are a path given twice, a hard link to an input under another name, recordings out
// of order, 4000 bytes that are not a movie, and a movie made with UdatPlace::None. None of them
// may leave joined.MOV behind.
TEST(FileSafety, JoinRefusesInputsTheViewerWouldNotJoin) {
    TempFolder dir;
    const fs::path first = Make(dir / "240501_100000_A.MOV", "2024-05-01 10:00:00");
    const fs::path second = Make(dir / "240501_100001_A.MOV", "2024-05-01 10:00:01", 1.0, 2);
    fs::create_hard_link(first, dir / "again.MOV");
    const fs::path noise = dir / "240501_100002_A.MOV";
    std::ofstream(noise, std::ios::binary) << std::string(4000, 'x');
    mkrec::MovieOptions bare = testing::SmallRecording("2024-05-01 10:00:02");
    bare.Place = mkrec::UdatPlace::None; // a movie, but not one of the recorder's
    const fs::path plain = dir / "240501_100003_A.MOV";
    mkrec::MakeMovie(bare, plain);
    const struct {
        std::vector<fs::path> Inputs;
        std::string Words;
    } cases[] = {
        {{first, first}, first.string() + " is given twice"},
        {{first, second, dir / "again.MOV"}, (dir / "again.MOV").string() + " is given twice"},
        {{second, first},
         first.string() + " starts before " + second.string() +
             ": give the recordings in the order they were made"},
        {{first, noise}, noise.string() + " is not a recorder movie"},
        {{first, plain}, plain.string() + " is not a recorder movie"},
    };
    const fs::path out = dir / "joined.MOV";
    for (const auto& c : cases) {
        std::vector<std::string> args{"join", "-o", out.string()};
        for (const fs::path& input : c.Inputs)
            args.push_back(input.string());
        const CliResult r = RunCli(args);
        EXPECT_EQ(1, r.ExitCode) << c.Words;
        // Only the text from the last "kestrel-cli" onward is compared, so earlier lines on
        // standard error do not matter; the final message must match exactly.
        EXPECT_EQ("kestrel-cli join: " + c.Words + "\n", r.Err.substr(r.Err.rfind("kestrel-cli")));
        EXPECT_FALSE(fs::exists(out)) << c.Words;
    }
    // The first two recordings join with exit 0, so each refusal above came from the bad input and
    // not from the pair itself.
    const CliResult joined = RunCli({"join", "-o", out.string(), first.string(), second.string()});
    EXPECT_EQ(0, joined.ExitCode) << joined.Err;
}

// Five recordings of which two may not be read, a link to one that is gone, and a folder
// that may not be listed:
// each is named once, what can be read is written, and the exit says it is incomplete.
TEST(FileSafety, RecordingsAndFoldersThatCannotBeReadAreNamed) {
    TempFolder dir;
    const fs::path card = dir / "DCIM";
    const fs::path folder = card / "100";
    std::vector<fs::path> hidden;
    // Each file is set to 0644 first, so the mode is exact and does not depend on the umask.
    // Numbers 2 and 4 are then narrowed to 0600, which only their owner can read.
    for (int i = 0; i < 5; ++i) {
        const fs::path file = Make(folder / ("240501_10000" + std::to_string(i) + "_A.MOV"),
                                   "2024-05-01 10:00:0" + std::to_string(i));
        fs::permissions(file, fs::perms(0644));
        if (i == 2 || i == 4) {
            fs::permissions(file, fs::perms(0600));
            hidden.push_back(file);
        }
    }
    // A link to a recording that is gone cannot be read by anybody.
    fs::create_symlink(dir / "gone.MOV", folder / "240501_100009_A.MOV");
    // The dangling link is expected in the messages under its own name, not under the name of its
    // missing target.
    hidden.push_back(folder / "240501_100009_A.MOV");
    const fs::path closed = card / "101";
    Make(closed / "240502_100000_A.MOV", "2024-05-02 10:00:00");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // The parents are opened to 0755 so the other user can reach the files, 101 is closed to 0700
    // so it cannot be listed, and out is made 0777 so that user can write the results.
    for (const fs::path& f : {dir.Path(), card, folder})
        fs::permissions(f, fs::perms(0755));
    fs::permissions(closed, fs::perms(0700));
    fs::permissions(out, fs::perms(0777));
    // Every unreadable recording must be named exactly once. The closed folder is named once only
    // when the command walks the card, and never when it reads folder 100 alone.
    const auto expectNamed = [&](const CliResult& r, const std::string& command, bool folderToo) {
        EXPECT_EQ(1, r.ExitCode) << command << ": " << r.Err;
        for (const fs::path& f : hidden) {
            EXPECT_EQ(1u, Count(r.Err, f.string() + " cannot be read")) << command << ": " << r.Err;
        }
        EXPECT_EQ(folderToo ? 1u : 0u, Count(r.Err, closed.string() + " cannot be read"))
            << command << ": " << r.Err;
    };

    const CliResult tree = RunCliAsOther({"list", card.string(), "--tree"});
    expectNamed(tree, "list", true);
    // Three of the five recordings in 100 can be read, and the one in the closed folder is never
    // seen, so three entries are listed.
    EXPECT_EQ(3u, Count(tree.Out, "_A.MOV kind=")) << tree.Out;

    const CliResult csv = RunCliAsOther({"csv", folder.string(), "-o", out.string()});
    expectNamed(csv, "csv", false);
    // The CSV holds four CRLF line ends while three recordings can be read.
    EXPECT_EQ(4u, Count(testing::ReadFile(out / "Dv_20240501_100000.csv"), "\r\n"));

    const CliResult track = RunCliAsOther(
        {"track", card.string(), "--flat", "--format", "gpx", "-o", (out / "t.gpx").string()});
    expectNamed(track, "track", true);
    // Three readable 1 s recordings at ten points each make the 30 points.
    EXPECT_NE(std::string::npos, track.Out.find(": 30 points")) << track.Out;
}

// A card's top folder holds only sub-folders. Without --flat, track refuses and writes no GPX;
// with --flat it takes the sub-folders' recordings, here one 1 s recording giving 10 points.
TEST(FileSafety, TrackOfACardsTopFolderIsItsTreeOrRefused) {
    TempFolder dir;
    const fs::path card = dir / "DCIM";
    Make(card / "100" / "240501_100000_A.MOV", "2024-05-01 10:00:00");
    const fs::path gpx = dir / "t.gpx";
    const CliResult top = RunCli({"track", card.string(), "--format", "gpx", "-o", gpx.string()});
    EXPECT_EQ(1, top.ExitCode);
    EXPECT_EQ("kestrel-cli track: " + card.string() +
                  " holds no recordings of its own (--flat takes those of its sub-folders)\n",
              top.Err);
    EXPECT_FALSE(fs::exists(gpx));
    const CliResult flat =
        RunCli({"track", card.string(), "--flat", "--format", "gpx", "-o", gpx.string()});
    EXPECT_EQ(0, flat.ExitCode) << flat.Err;
    EXPECT_EQ(gpx.string() + ": 10 points in 1 segments\n", flat.Out);

    // Recordings without a single fix make no track either.
    mkrec::MovieOptions options = testing::SmallRecording("2024-05-01 11:00:00");
    // With no records there is no fix. --force is given because t.gpx now exists, so the refusal
    // must come from the missing position and not from the existing output.
    options.RecordsOverride = 0;
    const fs::path empty = dir / "none" / "240501_110000_A.MOV";
    fs::create_directories(empty.parent_path());
    mkrec::MakeMovie(options, empty);
    const CliResult none =
        RunCli({"track", empty.string(), "--format", "gpx", "-o", gpx.string(), "--force"});
    EXPECT_EQ(1, none.ExitCode);
    EXPECT_NE(std::string::npos, none.Err.find("no position")) << none.Err;
}

// Two recordings whose names read alike: one holds the byte E9 (not UTF-8), the other the
// UTF-8 of U+FFFD. Every command reaches the one it is given.
TEST(FileSafety, EveryCommandKeepsTheBytesOfANameThatIsNotUtf8) {
    // The two names print alike, and their start times differ (11:00:00 and 11:00:05), so a time
    // in the output shows which file a command actually opened.
    TempFolder dir;
    const fs::path folder = dir / "c";
    const fs::path latin = Make(folder / "230601_110000_\xE9_A.MOV", "2023-06-01 11:00:00", 3.0);
    const fs::path twin =
        Make(folder / "230601_110000_\xEF\xBF\xBD_A.MOV", "2023-06-01 11:00:05", 3.0, 2);
    const fs::path out = dir / "out";
    fs::create_directories(out);

    // The plain list must carry each path's exact bytes, each between a space and a line end.
    const CliResult list = RunCli({"list", folder.string()});
    EXPECT_EQ(0, list.ExitCode) << list.Err;
    EXPECT_NE(std::string::npos, list.Out.find(" " + latin.string() + "\n")) << list.Out;
    EXPECT_NE(std::string::npos, list.Out.find(" " + twin.string() + "\n")) << list.Out;

    // JSON text cannot hold the byte: the path's bytes come with it in hexadecimal.
    const CliResult json = RunCli({"list", folder.string(), "--json"});
    // Exactly one FullPathBytes field appears, for the one name that is not UTF-8.
    EXPECT_EQ(1u, Count(json.Out, "\"FullPathBytes\":\"")) << json.Out;
    // "_", E9, "_A.MOV"
    EXPECT_NE(std::string::npos, json.Out.find("5fe95f412e4d4f56\"")) << json.Out;

    const CliResult info = RunCli({"info", latin.string()});
    EXPECT_EQ(0, info.ExitCode) << info.Err;
    EXPECT_NE(std::string::npos, info.Out.find("2023-06-01 11:00:00")) << info.Out;
    // The samples hold 11:00:00 and never 11:00:05, so the bytes of latin reached latin and not
    // its twin.
    const CliResult samples = RunCli({"samples", latin.string()});
    EXPECT_NE(std::string::npos, samples.Out.find("2023-06-01 11:00:00")) << samples.Out;
    EXPECT_EQ(std::string::npos, samples.Out.find("2023-06-01 11:00:05")) << samples.Out;

    // The CSV names both, each with its own start; the byte that is not UTF-8 is one '?'.
    const CliResult csv = RunCli({"csv", folder.string(), "-o", out.string()});
    // Both rows must appear, told apart only by their start times, since their names print the
    // same.
    ASSERT_EQ(0, csv.ExitCode) << csv.Err;
    const std::string lines = testing::ReadFile(out / "Dv_20230601_110000.csv");
    EXPECT_NE(std::string::npos, lines.find("\r\n230601_110000_?_A.MOV,2023/06/01,11:00:00,"));
    EXPECT_NE(std::string::npos, lines.find("\r\n230601_110000_?_A.MOV,2023/06/01,11:00:05,"));

    const fs::path gpx = out / "t.gpx";
    const CliResult track =
        RunCli({"track", latin.string(), "--format", "gpx", "-o", gpx.string()});
    EXPECT_EQ(0, track.ExitCode) << track.Err;
    // The GPX gives times in UTC: 11:00 at UTC+9 is 02:00Z.
    EXPECT_NE(std::string::npos, testing::ReadFile(gpx).find("T02:00:00Z")) << "11:00 JST";

    const fs::path joined = out / "j.MOV";
    // latin starts first, so the join gives the two in the order they were made; the joined
    // samples must hold both start times.
    const CliResult join = RunCli({"join", "-o", joined.string(), latin.string(), twin.string()});
    EXPECT_EQ(0, join.ExitCode) << join.Err;
    const CliResult joinedInfo = RunCli({"samples", joined.string()});
    EXPECT_NE(std::string::npos, joinedInfo.Out.find("2023-06-01 11:00:00"));
    EXPECT_NE(std::string::npos, joinedInfo.Out.find("2023-06-01 11:00:05"));

    const CliResult frame = RunCli({"frame", latin.string(), "3", "-o", (out / "f.jpg").string()});
    EXPECT_EQ(0, frame.ExitCode) << frame.Err;
    EXPECT_TRUE(fs::exists(out / "f.jpg"));
    // No command may rename or remove either source.
    EXPECT_TRUE(fs::exists(latin) && fs::exists(twin));
}

} // namespace
} // namespace kestrel
