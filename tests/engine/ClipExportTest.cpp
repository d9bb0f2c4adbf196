// The incident clip on generated drives: which pictures, sounds and records it keeps around a
// moment, across recording boundaries, what FFmpeg and the viewer make of it, and that it is
// written in full or not at all.
#include "../tools/CliRun.h"

#include "engine/BoxScanner.h"
#include "engine/ClipExport.h"
#include "engine/RecordingCatalogue.h"
#include "mkrec/FramePattern.h"
#include "mkrec/MovieMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;

constexpr int kFps = 30;    // 3000 / 90000 s a picture
constexpr int kSeconds = 3; // per recording
constexpr int kPictures = kFps * kSeconds;
constexpr int kRecords = 10 * kSeconds;
constexpr int kWidth = 160, kHeight = 96;

// Consecutive recordings of one drive starting 2024-05-01 12:00:00, each 3 s with a key
// picture every `gop`; a manual recording at record 5 and an X impact at record 45 of the
// drive. `change` alters recording i.
std::vector<fs::path> MakeDrive(const TempFolder& dir, int count, int gop,
                                const std::function<void(mkrec::MovieOptions&, int)>& change = {}) {
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
        mkrec::MovieOptions o = testing::SmallRecording("2024-05-01 12:00:00", kSeconds);
        o.Video.Width = kWidth;
        o.Video.Height = kHeight;
        o.Video.Gop = gop;
        o.Video.SceneStart = kPictures * i;
        o.DefaultEvents = false;
        o.Drive.FirstRecord = kRecords * i;
        o.Drive.Seed = static_cast<uint32_t>(i + 1);
        o.Drive.Events = {{5, mkrec::ScriptEventKind::Manual},
                          {45, mkrec::ScriptEventKind::ImpactX}};
        if (change)
            change(o, i);
        char name[32];
        std::snprintf(name, sizeof name, "240501_1200%02d_A.MOV", kSeconds * i);
        paths.push_back(dir / name);
        mkrec::MakeMovie(o, paths.back());
    }
    return paths;
}

// The number every picture of the movie carries, in order, as FFmpeg decodes them.
std::vector<int> PicturePatterns(const fs::path& movie) {
    const testing::CliResult r = RunProgram("ffmpeg", {"-v", "error", "-i", movie.string(), "-an",
                                                       "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    EXPECT_EQ("", r.Err);
    std::vector<int> frames;
    const size_t size = size_t{kWidth} * kHeight;
    for (size_t at = 0; at + size <= r.Out.size(); at += size) {
        frames.push_back(mkrec::DecodeFramePattern(
            reinterpret_cast<const uint8_t*>(r.Out.data() + at), kWidth, kWidth, kHeight));
    }
    return frames;
}

double Probe(const fs::path& movie, const std::vector<std::string>& query) {
    std::vector<std::string> args{"-v", "error"};
    args.insert(args.end(), query.begin(), query.end());
    args.insert(args.end(), {"-of", "csv=p=0", movie.string()});
    const testing::CliResult r = RunProgram("ffprobe", args);
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    return std::atof(r.Out.c_str());
}

struct Decoded {
    GpsSampleList Gps;
    GSensorSampleList G;
    ObdSampleList Obd;
};

Decoded Decode(const fs::path& movie) {
    BoxScanner scanner;
    Decoded d;
    EXPECT_TRUE(scanner.Prepare());
    EXPECT_TRUE(scanner.OpenAndAnalyse(movie)) << movie;
    d.Gps = *scanner.GpsSamples;
    d.G = *scanner.GSensorSamples;
    d.Obd = *scanner.ObdSamples;
    scanner.Destroy();
    return d;
}

// The clip's records are the drive's records [first, end), value by value.
void ExpectRecords(const fs::path& clip, const std::vector<fs::path>& drive, int first, int end) {
    Decoded all;
    for (const fs::path& recording : drive) {
        Decoded d = Decode(recording);
        all.Gps.insert(all.Gps.end(), d.Gps.begin(), d.Gps.end());
        all.G.insert(all.G.end(), d.G.begin(), d.G.end());
        all.Obd.insert(all.Obd.end(), d.Obd.begin(), d.Obd.end());
    }
    const Decoded got = Decode(clip);
    ASSERT_EQ(static_cast<size_t>(end - first), got.Gps.size());
    ASSERT_EQ(got.Gps.size(), got.G.size());
    ASSERT_EQ(got.Gps.size(), got.Obd.size());
    for (size_t i = 0; i < got.Gps.size(); ++i) {
        SCOPED_TRACE(i);
        const GpsSample& g = got.Gps[i];
        const GpsSample& w = all.Gps[static_cast<size_t>(first) + i];
        EXPECT_EQ(w.Valid, g.Valid);
        EXPECT_EQ(w.Latitude, g.Latitude);
        EXPECT_EQ(w.Longitude, g.Longitude);
        EXPECT_EQ(w.SpeedKmh, g.SpeedKmh);
        EXPECT_EQ(w.LocalTime, g.LocalTime);
        const GSensorSample& s = got.G[i];
        const GSensorSample& t = all.G[static_cast<size_t>(first) + i];
        EXPECT_EQ(std::tie(t.X, t.Y, t.Z, t.EventCode, t.Axis, t.WarningFlag, t.CameraByte),
                  std::tie(s.X, s.Y, s.Z, s.EventCode, s.Axis, s.WarningFlag, s.CameraByte));
        const ObdSample& o = got.Obd[i];
        const ObdSample& p = all.Obd[static_cast<size_t>(first) + i];
        EXPECT_EQ(0, std::memcmp(p.Words, o.Words, sizeof o.Words));
        EXPECT_EQ(0, std::memcmp(p.Status, o.Status, sizeof o.Status));
    }
}

ClipRequest RequestAt(const std::vector<fs::path>& drive, size_t recording, uint64_t ms,
                      double before, double after, const fs::path& out) {
    ClipRequest r;
    r.Recordings = drive;
    r.Moment = recording;
    r.MomentMs = ms;
    r.Before = before;
    r.After = after;
    r.Output = out;
    r.Flush = false;
    return r;
}

TEST(ClipExport, KeepsTheSpanRoundedOutToKeyPicturesAcrossRecordings) {
    TempFolder dir;
    const std::vector<fs::path> drive = MakeDrive(dir, 3, 15);
    fs::create_directories(dir / "out");
    struct Case {
        const char* Name;
        size_t Recording;
        uint64_t Ms;
        double Before, After;
        int FirstPicture, EndPicture; // of the drive, [first, end)
        int FirstRecord, EndRecord;
        const char* File;
    };
    const Case cases[] = {
        // 2.4 s lies in the key group that starts at 2.0 s; 4.4 s ends the span.
        {"across one boundary", 1, 400, 1.0, 1.0, 60, 132, 20, 44, "240501_120002_A.MOV"},
        {"at the drive's start", 0, 300, 15.0, 1.0, 0, 39, 0, 13, "240501_120000_A.MOV"},
        {"across two boundaries, at the impact", 1, 1500, 3.0, 3.0, 45, 225, 15, 75,
         "240501_120001_G.MOV"},
        {"at the drive's end", 2, 2500, 1.0, 15.0, 225, 270, 75, 90, "240501_120007_A.MOV"},
        {"at the manual recording, nothing after", 0, 500, 0.2, 0.0, 0, 16, 0, 6,
         "240501_120000_M.MOV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path out = dir / "out" / c.Name;
        fs::create_directories(out);
        std::vector<std::pair<int64_t, int64_t>> progress;
        const ClipResult result =
            ExportClip(RequestAt(drive, c.Recording, c.Ms, c.Before, c.After, out),
                       [&](int64_t done, int64_t total) { progress.emplace_back(done, total); });
        ASSERT_TRUE(result.Ok) << result.Error;
        EXPECT_EQ("", result.Note);
        EXPECT_EQ(out / c.File, result.Movie);
        EXPECT_EQ(out / (fs::path(c.File).stem().string() + ".gpx"), result.Track);
        EXPECT_EQ(static_cast<uint64_t>(c.EndPicture - c.FirstPicture), result.Pictures);

        // Every picture decodes, and they are the drive's pictures of the span in order (each
        // carries its number in its own recording).
        std::vector<int> expected;
        for (int f = c.FirstPicture; f < c.EndPicture; ++f)
            expected.push_back(f % kPictures);
        EXPECT_EQ(expected, PicturePatterns(result.Movie));
        const testing::CliResult decode =
            RunProgram("ffmpeg", {"-v", "error", "-i", result.Movie.string(), "-f", "null", "-"});
        EXPECT_EQ(0, decode.ExitCode);
        EXPECT_EQ("", decode.Err);
        EXPECT_NEAR(static_cast<double>(c.EndPicture - c.FirstPicture) / kFps,
                    Probe(result.Movie, {"-show_entries", "format=duration"}), 0.002);
        EXPECT_NEAR(
            static_cast<double>(c.EndPicture - c.FirstPicture) / kFps,
            Probe(result.Movie, {"-select_streams", "a:0", "-show_entries", "stream=duration"}),
            0.05);

        // Its records are the drive's of the same time: the first is the first picture's.
        ExpectRecords(result.Movie, drive, c.FirstRecord, c.EndRecord);
        EXPECT_EQ(static_cast<uint64_t>(c.EndRecord - c.FirstRecord), result.Records);
        EXPECT_EQ(c.FirstPicture / 3, c.FirstRecord);

        // The viewer takes it for a recording of the card.
        EXPECT_TRUE(IsRecorderFile(result.Movie));
        EXPECT_TRUE(IsRecorderName(result.Movie.filename().string()));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, progress.back().second);
        EXPECT_TRUE(fs::exists(result.Track));
    }
}

TEST(ClipExport, TakesTheMomentAsTheViewersFrame) {
    TempFolder dir;
    const std::vector<fs::path> drive = MakeDrive(dir, 2, 15);
    // The viewer's frames of a 30-a-second recording are 30 ms long: frame 50 is at 1.5 s.
    ClipRequest r = RequestAt(drive, 1, 0, 0.5, 0.5, dir.Path());
    r.MomentFrame = 50;
    const ClipResult result = ExportClip(r);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(dir / "240501_120004_G.MOV", result.Movie); // the impact at 1.5 s names it
    EXPECT_EQ(-500, result.StartMs);
    EXPECT_EQ(30u, result.Pictures);
}

TEST(ClipExport, SoundKeptInChunksIsCutInsideThem) {
    TempFolder dir;
    const std::vector<fs::path> drive =
        MakeDrive(dir, 2, 10, [](mkrec::MovieOptions& o, int) { o.Audio = mkrec::AudioKind::Pcm; });
    const ClipResult result = ExportClip(RequestAt(drive, 0, 2500, 0.8, 1.0, dir.Path()));
    ASSERT_TRUE(result.Ok) << result.Error;
    const testing::CliResult decode =
        RunProgram("ffmpeg", {"-v", "error", "-i", result.Movie.string(), "-f", "null", "-"});
    EXPECT_EQ(0, decode.ExitCode);
    EXPECT_EQ("", decode.Err);
    // From the key picture at 1.667 s to 3.5 s: 55 pictures, and as much sound.
    EXPECT_EQ(55u, result.Pictures);
    EXPECT_NEAR(55.0 / kFps,
                Probe(result.Movie, {"-select_streams", "a:0", "-show_entries", "stream=duration"}),
                0.001);
}

TEST(ClipExport, StopsAtARecordingThatDoesNotFollow) {
    TempFolder dir;
    // The third recording starts a minute after the second ends.
    const std::vector<fs::path> drive = MakeDrive(dir, 3, 15, [](mkrec::MovieOptions& o, int i) {
        if (i == 2)
            o.Drive.Start = *mkrec::ParseCivilTime("2024-05-01 12:01:00");
    });
    const ClipResult result = ExportClip(RequestAt(drive, 1, 2000, 1.0, 5.0, dir.Path()));
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_NE(std::string::npos, result.Note.find("it does not start where the other ends"))
        << result.Note;
    EXPECT_EQ(60u, result.Pictures); // 1.0 s before up to the end of the second recording
    EXPECT_EQ(1000, result.EndMs);
    ExpectRecords(result.Movie, drive, 40, 60);
}

TEST(ClipExport, RefusesAndLeavesEverythingAsItWas) {
    TempFolder dir;
    const std::vector<fs::path> drive = MakeDrive(dir, 2, 15);
    const std::string source = testing::ReadFile(drive[0]);
    // The name it would take already exists: refused unless replacing is allowed.
    testing::MiniMovie::WriteFile(dir / "240501_120002_A.MOV", "keep");
    ClipResult result = ExportClip(RequestAt(drive, 0, 2500, 0.5, 0.5, dir.Path()));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Exists);
    EXPECT_EQ("keep", testing::ReadFile(dir / "240501_120002_A.MOV"));

    // The output is one of the recordings (by file, not by name), replacing or not.
    fs::create_hard_link(drive[1], dir / "link.MOV");
    for (const fs::path& out : {drive[0], dir / "link.MOV"}) {
        ClipRequest r = RequestAt(drive, 0, 2500, 0.5, 1.0, out);
        r.Overwrite = true;
        result = ExportClip(r);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(std::string::npos, result.Error.find("is one of the recordings")) << result.Error;
    }

    // Told to stop: nothing is left behind.
    std::atomic<int> running{1};
    ClipRequest r = RequestAt(drive, 0, 2500, 0.5, 0.5, dir / "stopped.MOV");
    r.Running = &running;
    running = 0;
    result = ExportClip(r);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(source, testing::ReadFile(drive[0]));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(4u, files); // the two recordings, the kept file and the link
}

TEST(ClipExport, FindsTheMomentByTheRecordersTime) {
    TempFolder dir;
    const std::vector<fs::path> drive = MakeDrive(dir, 3, 15);
    std::string error;
    DateTime at{2024, 5, 0, 1, 12, 0, 4, 0};
    const std::optional<ClipMoment> moment = FindClipMoment(drive, at, error);
    ASSERT_TRUE(moment) << error;
    EXPECT_EQ(1u, moment->Recording); // 12:00:04 is a second into the second recording
    EXPECT_EQ(1000u, moment->Ms);
    EXPECT_EQ(10u, moment->Records);
    at.Second = 9;
    EXPECT_FALSE(FindClipMoment(drive, at, error));
    EXPECT_EQ("no recording holds 2024-05-01 12:00:09", error);
}

TEST(ClipExport, NamesTheClipAfterItsFirstRecordAndTheEvent) {
    const DateTime t{2024, 5, 3, 1, 23, 59, 58, 0};
    EXPECT_EQ("240501_235958_G.MOV", ClipFileName(t, 'G'));
    struct Case {
        int Offset;
        uint8_t Byte;
        char Letter;
    };
    const Case cases[] = {
        {73, 'X', 'G'},   {72, 'D', 'M'},   {75, 'D', 'M'},   {76, 'D', 'P'},
        {123, 0xA9, 'O'}, {123, 0x88, 'R'}, {123, 0x98, 'R'}, {74, 'H', 0},
    };
    for (const Case& c : cases) {
        uint8_t record[124];
        std::memset(record, 'N', sizeof record);
        record[123] = 0;
        record[c.Offset] = c.Byte;
        EXPECT_EQ(c.Letter, EventLetterOfRecord(record)) << c.Offset;
    }
    uint8_t parkingImpact[124];
    std::memset(parkingImpact, 'N', sizeof parkingImpact);
    parkingImpact[123] = 0;
    parkingImpact[73] = 'Y';
    parkingImpact[76] = 'D';
    EXPECT_EQ('S', EventLetterOfRecord(parkingImpact));
}

} // namespace
} // namespace kestrel
