// kestrel-cli clip on a generated card: the clip around a moment of the recorder's time,
// across a day's folders, what the other commands and FFmpeg make of it, and its refusals.
#include "CliRun.h"

#include "engine/RecordingCatalogue.h"
#include "mkrec/CardMaker.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;
using testing::RunProgram;
using testing::TempFolder;

// The card's recordings are 3 s long from 2024-05-01 23:59:54; the third, the first of the
// second day's folder, is an impact recording with its X impact 1.5 s in.
class ClipCommand : public ::testing::Test {
  protected:
    // The card is made once for the whole suite and shared by every test; tests write only into
    // their own out_ folder, and the refusal test checks that a source recording keeps its bytes.
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        mkrec::CardOptions options;
        options.Width = 160;
        options.Height = 96;
        mkrec::MakeCard(options, Card());
    }
    // TearDownTestSuite deletes the shared folder with the card in it and clears the pointer, so a
    // later suite setup starts from null again.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path Card() { return folder_->Path() / "card"; }
    // Builds paths of the form card/DCIM/<folder>/<name>, as the recorder lays out its day
    // folders.
    static fs::path Recording(const char* folder, const char* name) {
        return Card() / "DCIM" / folder / name;
    }

    // folder_ is owned through a raw pointer from SetUpTestSuite to TearDownTestSuite, while out_
    // is a new empty folder for each test, so outputs never collide between tests.
    static TempFolder* folder_;
    TempFolder out_;
};

TempFolder* ClipCommand::folder_ = nullptr;

// The sample lines of `kestrel-cli samples` without their record number and time, so that
// the records of a clip and of its recordings can be compared value by value.
std::vector<std::string> SampleValues(const fs::path& movie, const char* kind) {
    // Keeps only the lines whose first field equals kind, drops the next skip fields (one for obd,
    // two for gps and g) and keeps the rest of the line, leading space included, as one string.
    // Equal strings from a clip and a recording therefore mean equal values.
    const testing::CliResult r = RunCli({"samples", movie.string()});
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    std::vector<std::string> values;
    std::istringstream lines(r.Out);
    const int skip = std::string(kind) == "obd" ? 1 : 2;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string first, ignored, rest;
        fields >> first;
        if (first != kind)
            continue;
        for (int i = 0; i < skip; ++i)
            fields >> ignored;
        std::getline(fields, rest);
        values.push_back(rest);
    }
    return values;
}

// The span is 00:00:01 minus 2 s to plus 1 s, that is 23:59:59 to 00:00:02, which crosses from the
// 100_0501 folder into 101_0502, so the clip is named after its 23:59:59 start.
TEST_F(ClipCommand, CutsTheSpanAcrossTheDaysFoldersWithItsRecords) {
    const testing::CliResult r =
        RunCli({"clip", Card().string(), "--at", "2024-05-02 00:00:01", "--before", "2", "--after",
                "1", "-o", out_.Path().string()});
    ASSERT_EQ(0, r.ExitCode) << r.Err;
    // From the key picture 2 s into 23:59:57's recording (one a second) to 2 s into the next.
    const fs::path clip = out_ / "240501_235959_G.MOV";
    EXPECT_EQ(clip.string() + ": 90 pictures, 2.0 s before to 1.0 s after, 30 records\n" +
                  (out_ / "240501_235959_G.gpx").string() + "\n",
              r.Out);
    // With -v error, an exit of 0 and an empty standard error mean FFmpeg decoded every picture
    // without complaint; ffprobe's -count_frames then counts decoded pictures, which must match
    // the 90 the command reported.
    const testing::CliResult decode =
        RunProgram("ffmpeg", {"-v", "error", "-i", clip.string(), "-f", "null", "-"});
    EXPECT_EQ(0, decode.ExitCode);
    EXPECT_EQ("", decode.Err);
    const testing::CliResult frames = RunProgram(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", clip.string()});
    EXPECT_EQ("90\n", frames.Out);

    const fs::path before = Recording("100_0501", "240501_235957_A.MOV");
    const fs::path moment = Recording("101_0502", "240502_000000_G.MOV");
    // Each recording holds 30 records in 3 s, ten a second. The clip takes records 20 to 29 of the
    // 23:59:57 recording (23:59:59 to 00:00:00) and records 0 to 19 of the 00:00:00 one (to
    // 00:00:02): 10 + 20 = 30, the count printed above.
    for (const char* kind : {"gps", "g", "obd"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::string> a = SampleValues(before, kind);
        const std::vector<std::string> b = SampleValues(moment, kind);
        // Asserting 30 here keeps begin() + 20 within both vectors before they are sliced.
        ASSERT_EQ(30u, a.size());
        std::vector<std::string> want(a.begin() + 20, a.end());
        want.insert(want.end(), b.begin(), b.begin() + 20);
        EXPECT_EQ(want, SampleValues(clip, kind));
    }

    // The other commands read it as a recording of the card, its impact included.
    const testing::CliResult list = RunCli({"list", out_.Path().string()});
    // The clip must pass as a card recording: list names it, info gives its first picture's time,
    // and the GPX beside it holds track points.
    ASSERT_EQ(0, list.ExitCode) << list.Err;
    EXPECT_NE(std::string::npos, list.Out.find("240501_235959_G.MOV")) << list.Out;
    const testing::CliResult info = RunCli({"info", clip.string()});
    ASSERT_EQ(0, info.ExitCode) << info.Err;
    EXPECT_NE(std::string::npos, info.Out.find("2024-05-01 23:59:59")) << info.Out;
    EXPECT_NE(std::string::npos, testing::ReadFile(out_ / "240501_235959_G.gpx").find("<trkpt"));
}

// Every case must exit 1 with its message. After all the cases, the taken output still holds
// "keep", the source recording is byte for byte the same, and no relative x.MOV exists in the
// test's current directory.
TEST_F(ClipCommand, RefusesWithoutTouchingAnything) {
    const fs::path source = Recording("101_0502", "240502_000000_G.MOV");
    const std::string kept = testing::ReadFile(source);
    testing::MiniMovie::WriteFile(out_ / "taken.MOV", "keep");
    const std::string at = "2024-05-02 00:00:01";
    const std::string card = Card().string();
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        const char* Says;
    };
    // "output is the recording" passes --force, so the refusal must not depend on whether the
    // output exists; "no recording then" asks for a day the card does not cover.
    const Case cases[] = {
        {"output exists",
         {"clip", card, "--at", at, "-o", (out_ / "taken.MOV").string()},
         "exists (--force replaces it)"},
        {"output is the recording",
         {"clip", card, "--at", at, "-o", source.string(), "--force"},
         "is one of the recordings"},
        {"no recording then",
         {"clip", card, "--at", "2024-05-03 10:00:00", "-o", "x.MOV"},
         "no recording holds 2024-05-03 10:00:00"},
        {"not a time", {"clip", card, "--at", "yesterday", "-o", "x.MOV"}, "--at takes"},
        {"negative seconds",
         {"clip", card, "--at", at, "--before", "-3", "-o", "x.MOV"},
         "take seconds"},
        {"seconds that are not a number",
         {"clip", card, "--at", at, "--after", "ten", "-o", "x.MOV"},
         "take seconds"},
        {"no output", {"clip", card, "--at", at}, "usage: clip SOURCE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const testing::CliResult r = RunCli(c.Args);
        EXPECT_EQ(1, r.ExitCode);
        EXPECT_NE(std::string::npos, r.Err.find(c.Says)) << r.Err;
    }
    EXPECT_EQ("keep", testing::ReadFile(out_ / "taken.MOV"));
    EXPECT_EQ(kept, testing::ReadFile(source));
    EXPECT_FALSE(fs::exists("x.MOV"));
}

TEST_F(ClipCommand, ForceReplacesAndAFullDiskLeavesNothing) {
    const fs::path clip = out_ / "clip.MOV";
    testing::MiniMovie::WriteFile(clip, "old");
    const std::vector<std::string> args{"clip", Card().string(), "--at",   "2024-05-02 00:00:01",
                                        "-o",   clip.string(),   "--force"};
    // The run with the extra 20000 argument must fail. The old clip must keep its bytes and remain
    // the only entry in out_, so a failed write leaves neither a partial clip nor a GPX behind.
    const testing::CliResult full = RunCli(args, 20000);
    EXPECT_NE(0, full.ExitCode);
    EXPECT_EQ("old", testing::ReadFile(clip));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out_.Path()))
        ++files;
    EXPECT_EQ(1u, files);

    // The same arguments without that limit succeed, --force replaces the old file with a recorder
    // movie, and the GPX takes the output's stem, clip.gpx.
    const testing::CliResult ok = RunCli(args);
    ASSERT_EQ(0, ok.ExitCode) << ok.Err;
    EXPECT_TRUE(IsRecorderFile(clip));
    EXPECT_TRUE(fs::exists(out_ / "clip.gpx"));
}

} // namespace
} // namespace kestrel
