// kestrel-mkrec as a command: the movies it makes (box layout, what FFmpeg reads of
// them, the frame pattern in their pictures), its odd files, its errors and its card.
#include "../TempFolder.h"
#include "JsonValue.h"

#include "mkrec/BoxWriter.h"
#include "mkrec/DenseScene.h"
#include "mkrec/FramePattern.h"
#include "mkrec/RecorderScript.h"
#include "mkrec/UdatBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace kestrel::mkrec {
namespace {

namespace fs = std::filesystem;
using testing_json::JsonValue;
using Bytes = std::vector<uint8_t>;


// Reads the whole file as bytes; a file that cannot be opened gives an empty vector rather than an
// error, so callers see a size mismatch instead.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// Wraps the argument in single quotes for /bin/sh, turning each quote inside into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and spaces or backslashes reach the program
// unchanged.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// exitCode stays -1 when the program did not exit normally, for example when a signal killed it;
// err is everything it wrote to standard error.
struct RunResult {
    int exitCode = -1;
    std::string err;
};

// Runs a program with its standard output sent to `out` (or dropped).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
              const fs::path& out = "/dev/null") {
    // Standard error goes to a file in a folder of its own; ReadText runs inside the return
    // expression, before that folder is destroyed at the end of the call.
    TempFolder capture;
    const fs::path err = capture.Path() / "err";
    std::string command = Quote(program);
    for (const std::string& a : args) command += " " + Quote(a);
    // Standard input comes from /dev/null so a program that tries to read input sees end of file
    // instead of waiting on the test's terminal.
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    // WIFEXITED separates a normal exit from a killed process; only a normal exit reports its
    // code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(err)};
}

// The program path comes from the KESTREL_MKREC macro given to the build; standard output is
// dropped.
RunResult Mkrec(const std::vector<std::string>& args) { return RunProgram(KESTREL_MKREC, args); }

// Offset is where the box's 8-byte header (32-bit size, then four-letter type) starts, Size counts
// that header, and Payload is the first byte after it.
struct Box {
    std::string Type;
    size_t Offset = 0;
    size_t Size = 0;
    size_t Payload() const { return Offset + 8; }
};

// The boxes in [begin, end); stops at a size that does not fit.
std::vector<Box> BoxesIn(const Bytes& b, size_t begin, size_t end) {
    std::vector<Box> boxes;
    // The loop needs a whole 8-byte header inside [begin, end) before it reads a size.
    for (size_t at = begin; at + 8 <= end;) {
        const size_t size = GetU32(&b[at]);
        // A size below 8 (as 0 for "to the end" or 1 for a 64-bit size) or one running past end
        // stops the walk, so only plain 32-bit boxes are listed; a 20-byte box at 100 inside end
        // 110 ends the list.
        if (size < 8 || at + size > end) break;
        boxes.push_back({std::string(reinterpret_cast<const char*>(&b[at + 4]), 4), at, size});
        at += size;
    }
    return boxes;
}

// The first box along a path of types, as the viewer follows it (first match per level).
Box Find(const Bytes& b, const std::vector<std::string>& path) {
    // Each level searches only inside the payload of the box found at the level before, starting
    // with the whole file.
    size_t begin = 0;
    size_t end = b.size();
    Box found;
    for (const std::string& type : path) {
        const std::vector<Box> boxes = BoxesIn(b, begin, end);
        const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& x) { return x.Type == type; });
        // A missing type gives a default Box with an empty type and Size 0, whose Payload is still
        // 8; only UdatOf checks Size before using it.
        if (it == boxes.end()) return {};
        found = *it;
        begin = found.Payload();
        end = found.Offset + found.Size;
    }
    return found;
}

std::vector<std::string> Types(const std::vector<Box>& boxes) {
    std::vector<std::string> types;
    for (const Box& x : boxes) types.push_back(x.Type);
    return types;
}

// Depth-first, parents before children; only the listed container types are entered, so stsd's
// sample entries and boxes inside mvhd or tkhd are never collected.
void CollectTypes(const Bytes& b, const Box& parent, std::vector<std::string>& out) {
    static const std::set<std::string> kContainers = {"moov", "trak", "edts", "mdia", "minf", "dinf", "stbl"};
    for (const Box& child : BoxesIn(b, parent.Payload(), parent.Offset + parent.Size)) {
        out.push_back(child.Type);
        if (kContainers.count(child.Type)) CollectTypes(b, child, out);
    }
}

uint32_t U32At(const Bytes& b, size_t at) { return GetU32(&b[at]); }

// The stsd payload holds 4 bytes of version and flags, a 4-byte entry count and the first entry's
// 4-byte size, so that entry's type sits at +12.
std::string SampleEntryType(const Bytes& b, const Box& stsd) {
    return std::string(reinterpret_cast<const char*>(&b[stsd.Payload() + 12]), 4);
}

// Only a top-level udat is read; without one the default UdatContent comes back unfilled.
UdatContent UdatOf(const Bytes& b) {
    const Box udat = Find(b, {"udat"});
    UdatContent c;
    if (udat.Size > 0) ReadUdatBox(&b[udat.Offset], udat.Size, c);
    return c;
}

// Reads a version 0 mvhd: after 4 bytes of version and flags and two 4-byte times, the timescale
// is at +12 and the duration at +16, so 180000 over 90000 gives 2.0.
double MovieSeconds(const Bytes& b) {
    const Box mvhd = Find(b, {"moov", "mvhd"});
    return static_cast<double>(U32At(b, mvhd.Payload() + 16)) / U32At(b, mvhd.Payload() + 12);
}

// Every picture of a movie as 8-bit grey, decoded by FFmpeg (scaled when asked).
std::vector<Bytes> GreyFrames(const fs::path& movie, int width, int height, bool scale = false) {
    TempFolder dir;
    const fs::path raw = dir.Path() / "frames.gray";
    std::vector<std::string> args = {"-v", "error", "-i", movie.string()};
    if (scale) args.insert(args.end(), {"-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height)});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "gray", raw.string()});
    const RunResult r = RunProgram("ffmpeg", args);
    // EXPECT rather than ASSERT, since ASSERT can only return from a function returning void.
    EXPECT_EQ(0, r.exitCode) << r.err;
    const Bytes all = ReadFile(raw);
    const size_t frameBytes = static_cast<size_t>(width) * height;
    EXPECT_EQ(0u, all.size() % frameBytes);
    std::vector<Bytes> frames;
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes) {
        frames.emplace_back(all.begin() + static_cast<ptrdiff_t>(at), all.begin() + static_cast<ptrdiff_t>(at + frameBytes));
    }
    return frames;
}

// FFmpeg reads the whole movie without a single message.
void ExpectCleanDecode(const fs::path& movie) {
    // The null muxer makes FFmpeg decode every packet while writing nothing.
    const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", movie.string(), "-f", "null", "-"});
    EXPECT_EQ(0, r.exitCode);
    // With -v error FFmpeg prints only errors, so any text at all fails the check.
    EXPECT_EQ("", r.err) << movie;
}

class MkrecMovie : public testing::Test {
protected:
    // The movie is made once for the whole suite and shared by its tests; an ASSERT failure here
    // fails every test of the fixture.
    static void SetUpTestSuite() {
        // Heap objects so the folder and bytes outlive each single test; TearDownTestSuite deletes
        // them in reverse order.
        dir_ = new TempFolder;
        movie_ = dir_->Path() / "240501_083000_A.MOV";
        json_ = dir_->Path() / "records.json";
        // Two seconds with a group of 10 pictures: the tests below expect 60 pictures, hence 30 a
        // second, and six sync pictures.
        const RunResult r = Mkrec({"movie", movie_.string(), "--seconds", "2", "--size", "320x180",
                                   "--gop", "10", "--records-json", json_.string()});
        ASSERT_EQ(0, r.exitCode) << r.err;
        bytes_ = new Bytes(ReadFile(movie_));
    }
    static void TearDownTestSuite() {
        delete bytes_;
        delete dir_;
    }
    static TempFolder* dir_;
    static fs::path movie_;
    static fs::path json_;
    static Bytes* bytes_;
};

TempFolder* MkrecMovie::dir_ = nullptr;
fs::path MkrecMovie::movie_;
fs::path MkrecMovie::json_;
Bytes* MkrecMovie::bytes_ = nullptr;

TEST_F(MkrecMovie, BoxLayout) {
    const Bytes& b = *bytes_;
    const std::vector<Box> top = BoxesIn(b, 0, b.size());
    // The udat box comes after moov, and the check below proves that no bytes follow it.
    ASSERT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov", "udat"}), Types(top));
    EXPECT_EQ(b.size(), top.back().Offset + top.back().Size);

    // Eight bytes that are no media and no box start the media data; chunks follow them.
    const Box& mdat = top[1];
    EXPECT_TRUE(std::all_of(&b[mdat.Payload()], &b[mdat.Payload() + 8], [](uint8_t v) { return v == 0; }));
    const Box stco = Find(b, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    // In stco, +4 is the entry count and +8 the first chunk offset, which must skip the eight zero
    // bytes.
    EXPECT_EQ(mdat.Payload() + 8, U32At(b, stco.Payload() + 8));

    std::vector<std::string> inside;
    CollectTypes(b, top[2], inside);
    static const std::set<std::string> kAllowed = {"mvhd", "trak", "tkhd", "edts", "elst", "mdia", "mdhd",
                                                   "hdlr", "minf", "vmhd", "smhd", "dinf", "dref", "stbl",
                                                   "stsd", "stts", "stss", "stsc", "stsz", "stco"};
    for (const std::string& type : inside) EXPECT_TRUE(kAllowed.count(type)) << type;
    // The default movie has two tracks, since the stts and stsd checks below read only the first.
    EXPECT_EQ(2, std::count(inside.begin(), inside.end(), "trak"));

    // The first track is the video: its stts holds one entry of 60 frames of 3000.
    const Box hdlr = Find(b, {"moov", "trak", "mdia", "hdlr"});
    // The hdlr payload has 4 bytes of version and flags and 4 pre-defined bytes before the handler
    // type.
    EXPECT_EQ("vide", std::string(reinterpret_cast<const char*>(&b[hdlr.Payload() + 8]), 4));
    const Box stts = Find(b, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
    // stts: entry count at +4, then the first entry's sample count at +8 and its delta at +12.
    EXPECT_EQ(1u, U32At(b, stts.Payload() + 4));
    EXPECT_EQ(60u, U32At(b, stts.Payload() + 8));
    EXPECT_EQ(3000u, U32At(b, stts.Payload() + 12));
    const Box stss = Find(b, {"moov", "trak", "mdia", "minf", "stbl", "stss"});
    ASSERT_EQ(6u, U32At(b, stss.Payload() + 4));
    // Sample numbers count from 1, so a group of 10 gives sync samples 1, 11, 21, 31, 41 and 51.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(1 + 10 * i, U32At(b, stss.Payload() + 8 + 4 * i));
    const Box stsd = Find(b, {"moov", "trak", "mdia", "minf", "stbl", "stsd"});
    EXPECT_EQ("avc1", SampleEntryType(b, stsd));
    // The visual sample entry starts at payload +8; its 8-byte header, 8 reserved bytes and 16
    // pre-defined bytes put the width 32 bytes in, at +40, and the height right after it.
    EXPECT_EQ(320, GetU16(&b[stsd.Payload() + 40]));
    EXPECT_EQ(180, GetU16(&b[stsd.Payload() + 42]));
    EXPECT_DOUBLE_EQ(2.0, MovieSeconds(b));

    const UdatContent udat = UdatOf(b);
    // Twenty records for two seconds, as the one-second files below hold ten.
    EXPECT_EQ(20, udat.Count);
    EXPECT_EQ(MakeDriveScript(DefaultDriveOptions(20)), udat.Records);
    // The signature ends 12 bytes before the end of the file, inside the last box.
    EXPECT_EQ("CSNEND", std::string(b.end() - 18, b.end() - 12));
}

TEST_F(MkrecMovie, RecordsJsonTellsWhatWasWritten) {
    const JsonValue doc = JsonValue::Parse(ReadText(json_));
    EXPECT_EQ(60, doc["frames"].Int());
    EXPECT_EQ(3000, doc["sttsDelta"].Int());
    EXPECT_EQ(static_cast<int64_t>(bytes_->size()), doc["bytes"].Int());
    ASSERT_EQ(1u, doc["headers"].items.size());
    // One header, whose mode letter is M, the same letter the --chained-headers case expects on
    // its last header.
    EXPECT_EQ("M", doc["headers"][size_t{0}]["mode"].Str());
    EXPECT_EQ(20, doc["recordCount"].Int());
    ASSERT_EQ(20u, doc["records"].items.size());
    const std::vector<RecordValues> script = MakeDriveScript(DefaultDriveOptions(20));
    for (size_t i = 0; i < 20; ++i) {
        const JsonValue& r = doc["records"][i];
        // Values come back as strings, so they are compared text for text with the script the
        // movie was built from.
        EXPECT_EQ(script[i].Latitude, r["latitude"].Str());
        EXPECT_EQ(script[i].DateTime, r["dateTime"].Str());
        EXPECT_EQ(script[i].AccelX, r["x"].Str());
        EXPECT_EQ(script[i].Words[2], r["words"][2].Int());
    }
    // The same camera value the card's O recording shows at its record 5.
    EXPECT_EQ(0xA9, doc["records"][17]["cameraNibbles"].Int());
}

TEST_F(MkrecMovie, FfmpegReadsEveryFrameWithItsNumber) {
    ExpectCleanDecode(movie_);
    const std::vector<Bytes> frames = GreyFrames(movie_, 320, 180);
    ASSERT_EQ(60u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // The second argument is the row length in bytes: the grey frames pass 320, the RGB call
        // below passes 320 * 3.
        EXPECT_EQ(static_cast<int>(i), DecodeFramePattern(frames[i].data(), 320, 320, 180)) << i;
    }
    // Scaled to 128x72, only pictures 0, 23 and 59 are checked, proving the pattern survives
    // scaling.
    const std::vector<Bytes> small = GreyFrames(movie_, 128, 72, true);
    ASSERT_EQ(60u, small.size());
    for (const size_t i : {size_t{0}, size_t{23}, size_t{59}}) {
        EXPECT_EQ(static_cast<int>(i), DecodeFramePattern(small[i].data(), 128, 128, 72)) << i;
    }

    // A JPEG of one picture, decoded to RGB.
    TempFolder dir;
    const fs::path jpeg = dir.Path() / "frame.jpg";
    const fs::path rgb = dir.Path() / "frame.rgb";
    // n counts decoded pictures from 0; the comma is escaped for FFmpeg's filter parser, and Quote
    // passes the backslash to it unchanged.
    ASSERT_EQ(0, RunProgram("ffmpeg", {"-v", "error", "-i", movie_.string(), "-vf", "select=eq(n\\,37)",
                                "-frames:v", "1", jpeg.string()}).exitCode);
    ASSERT_EQ(0, RunProgram("ffmpeg", {"-v", "error", "-i", jpeg.string(), "-f", "rawvideo", "-pix_fmt",
                                "rgb24", rgb.string()}).exitCode);
    const Bytes pixels = ReadFile(rgb);
    // rgb24 has 3 bytes per pixel, and the size proves the JPEG kept 320x180.
    ASSERT_EQ(320u * 180u * 3u, pixels.size());
    // Picture 37 must still read as 37 after lossy JPEG compression.
    EXPECT_EQ(37, DecodeFramePatternRgb(pixels.data(), 320 * 3, 320, 180, 3));
}

TEST(MkrecMovieKinds, SoundAndFrameDuration) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> entries; // sample entry per track
        uint32_t delta;
        uint32_t frames;
        double seconds;
    } cases[] = {
        {{"--audio", "pcm"}, {"avc1", "sowt"}, 3000, 30, 1.0},
        {{"--no-audio"}, {"avc1"}, 3000, 30, 1.0},
        {{"--audio", "aac", "--stts-delta", "6000"}, {"avc1", "mp4a"}, 6000, 15, 1.0},
        {{"--seconds", "0.5"}, {"avc1", "mp4a"}, 3000, 15, 0.5},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        // Each case writes the same path, so every run must replace the movie of the case before.
        const fs::path movie = dir.Path() / "m.MOV";
        std::vector<std::string> args = {"movie", movie.string(), "--seconds", "1", "--size", "160x90"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Mkrec(args);
        ASSERT_EQ(0, r.exitCode) << label << ": " << r.err;
        const Bytes b = ReadFile(movie);
        const Box moov = Find(b, {"moov"});
        std::vector<std::string> entries;
        for (const Box& trak : BoxesIn(b, moov.Payload(), moov.Offset + moov.Size)) {
            if (trak.Type != "trak") continue;
            // The trak is copied to its own buffer so Find can start with it at offset 0; Find on
            // the whole file only ever reaches the first trak.
            const Bytes one(b.begin() + static_cast<ptrdiff_t>(trak.Offset),
                            b.begin() + static_cast<ptrdiff_t>(trak.Offset + trak.Size));
            entries.push_back(SampleEntryType(one, Find(one, {"trak", "mdia", "minf", "stbl", "stsd"})));
        }
        EXPECT_EQ(c.entries, entries) << label;
        // Only the first track's stts is checked, which the BoxLayout test shows is the video.
        const Box stts = Find(b, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
        EXPECT_EQ(c.frames, U32At(b, stts.Payload() + 8)) << label;
        EXPECT_EQ(c.delta, U32At(b, stts.Payload() + 12)) << label;
        EXPECT_DOUBLE_EQ(c.seconds, MovieSeconds(b)) << label;
        ExpectCleanDecode(movie);
        EXPECT_EQ(c.frames, GreyFrames(movie, 160, 90).size()) << label;
    }
}

// --dense makes the pictures expensive to code: the movie comes out at the bit rate asked
// for (about 12 Mbit/s at 1080p30, the same bits per pixel at any size), and every picture
// still carries its frame number.
TEST(MkrecMovieKinds, DenseMovieHasTheAskedRateAndItsFrameNumbers) {
    TempFolder dir;
    const fs::path movie = dir.Path() / "d.MOV";
    const RunResult r = Mkrec({"movie", movie.string(), "--seconds", "2", "--size", "320x180",
                               "--gop", "10", "--no-audio", "--dense"});
    ASSERT_EQ(0, r.exitCode) << r.err;
    // The mdat size times 8 bits over 2 seconds; without audio that box holds only pictures, its
    // header and the 8 leading bytes.
    const double bitsPerSecond =
        static_cast<double>(Find(ReadFile(movie), {"mdat"}).Size) * 8.0 / 2.0;
    // kDenseBitsPerPixel times pixels per second, with 30 pictures a second, must land within 30
    // percent either way.
    const double asked = kDenseBitsPerPixel * 320 * 180 * 30;
    EXPECT_GT(bitsPerSecond, 0.7 * asked);
    EXPECT_LT(bitsPerSecond, 1.3 * asked);

    ExpectCleanDecode(movie);
    const std::vector<Bytes> frames = GreyFrames(movie, 320, 180);
    ASSERT_EQ(60u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i), DecodeFramePattern(frames[i].data(), 320, 320, 180)) << i;
    }
}

TEST(MkrecOddFiles, EachOptionMakesWhatItSays) {
    using Check = void (*)(const Bytes&);
    const struct {
        std::vector<std::string> args;
        Check check;
    } cases[] = {
        {{"--no-udat"}, [](const Bytes& b) {
             EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov"}), Types(BoxesIn(b, 0, b.size())));
         }},
        {{"--udat-before-mdat"}, [](const Bytes& b) {
             EXPECT_EQ((std::vector<std::string>{"ftyp", "udat", "mdat", "moov"}), Types(BoxesIn(b, 0, b.size())));
             // One second gives ten records, even with the udat box placed before the media.
             EXPECT_EQ(10, UdatOf(b).Count);
             // The file ends with the movie box, so the recorder's signature is missing.
             EXPECT_NE("CSNEND", std::string(b.end() - 18, b.end() - 12));
         }},
        {{"--bad-trailer"}, [](const Bytes& b) {
             EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov", "udat"}), Types(BoxesIn(b, 0, b.size())));
             EXPECT_EQ("CSNENX", std::string(b.end() - 18, b.end() - 12));
         }},
        {{"--short"}, [](const Bytes& b) {
             // A --short file is under 260 bytes yet still starts with ftyp and ends with the
             // signature.
             EXPECT_LT(b.size(), 260u);
             EXPECT_EQ("ftyp", std::string(b.begin() + 4, b.begin() + 8));
             EXPECT_EQ("CSNEND", std::string(b.end() - 18, b.end() - 12));
             EXPECT_EQ(1, UdatOf(b).Count);
         }},
        {{"--truncate", "1000"}, [](const Bytes& b) { EXPECT_EQ(1000u, b.size()); }},
        {{"--chained-headers", "2"}, [](const Bytes& b) {
             const UdatContent u = UdatOf(b);
             // Two chained headers give three in all; the first and last differ and the last
             // carries mode M.
             ASSERT_EQ(3u, u.Headers.size());
             EXPECT_NE(u.Headers.front(), u.Headers.back());
             EXPECT_EQ('M', u.Headers.back().Mode);
         }},
        {{"--mode-letter", "X"}, [](const Bytes& b) { EXPECT_EQ('X', UdatOf(b).Headers.at(0).Mode); }},
        {{"--timelapse"}, [](const Bytes& b) { EXPECT_EQ('T', UdatOf(b).Headers.at(0).RecordingType); }},
        {{"--vehicle-data", "2"}, [](const Bytes& b) {
             const UdatContent u = UdatOf(b);
             EXPECT_EQ('2', u.Headers.at(0).VehicleData);
             // With vehicle data 2 the last word of a record holds kNoWord while the first holds a
             // value.
             EXPECT_EQ(kNoWord, u.Records.at(5).Words[15]);
             EXPECT_NE(kNoWord, u.Records.at(5).Words[0]);
         }},
        {{"--records", "300"}, [](const Bytes& b) {
             const UdatContent u = UdatOf(b);
             EXPECT_EQ(300, u.Count);
             EXPECT_EQ('X', u.Records.at(204).Axis); // the script goes on past the picture
             EXPECT_EQ("CSNEND", std::string(b.end() - 18, b.end() - 12));
         }},
        {{"--records", "20", "--start", "2023-12-31 23:59:59", "--lat", "3352.1234", "--lat-sign", "S", "--lon",
          "07040.5000", "--lon-sign", "W"},
         [](const Bytes& b) {
             const UdatContent u = UdatOf(b);
             // Starting at 23:59:59, records 0 to 9 share that second and record 10 rolls over the
             // year, ten records a second.
             EXPECT_EQ("231231235959", u.Records.at(9).DateTime);
             EXPECT_EQ("240101000000", u.Records.at(10).DateTime);
             EXPECT_EQ("3352.1234", u.Records.at(0).Latitude);
             // Both sign letters are read back as the number 0.
             EXPECT_EQ(0, u.Records.at(0).LatitudeSign);
             EXPECT_EQ("07040.5000", u.Records.at(0).Longitude);
             EXPECT_EQ(0, u.Records.at(0).LongitudeSign);
         }},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const fs::path movie = dir.Path() / "odd.MOV";
        std::vector<std::string> args = {"movie", movie.string(), "--seconds", "1", "--size", "160x90"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Mkrec(args);
        // ASSERT stops at the first failing case, so the case's option is written into the
        // message; SCOPED_TRACE labels the checks that follow.
        ASSERT_EQ(0, r.exitCode) << c.args[0] << ": " << r.err;
        SCOPED_TRACE(c.args[0]);
        c.check(ReadFile(movie));
    }
}

// Refused arguments exit with 2, output paths that cannot be written with 1, and every message is
// one line starting with the program name.
TEST(MkrecCli, ErrorsSayOneLineAndLeaveNothing) {
    TempFolder dir;
    const std::string out = (dir.Path() / "x.MOV").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"movie", out, "--bogus"}, 2},
        {{"movie", out, "--size", "15x16"}, 2},
        {{"movie", out, "--size", "640"}, 2},
        {{"movie", out, "--seconds", "0"}, 2},
        {{"movie", out, "--seconds"}, 2},
        {{"movie", out, "--records", "524288"}, 2},
        {{"movie", out, "--audio", "mp3"}, 2},
        {{"movie", out, "--start", "2024-13-01 00:00:00"}, 2},
        {{"movie", out, "--lat", "3560.0000"}, 2},
        {{"movie", out, "--chained-headers", "25"}, 2},
        {{"movie"}, 2},
        {{"film", out}, 2},
        {{"movie", (dir.Path() / "missing" / "x.MOV").string()}, 1},
        {{"movie", (dir.Path() / "x.MOV").string(), "--records-json", (dir.Path() / "no" / "r.json").string()}, 1},
    };
    for (const auto& c : cases) {
        const RunResult r = Mkrec(c.args);
        const std::string label = c.args.size() > 2 ? c.args[2] : c.args[0];
        EXPECT_EQ(c.exitCode, r.exitCode) << label;
        // rfind with position 0 returns 0 only when err starts with the prefix.
        EXPECT_EQ(0, r.err.rfind("kestrel-mkrec: ", 0)) << label << ": " << r.err;
        // The first newline is the last character, so the message is a single line.
        EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << label << ": " << r.err;
        // Nothing half-written: no temporary file and, for a refused command, no output.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            // The walk covers every case's output folder, so no name with .part- may remain.
            EXPECT_EQ(std::string::npos, e.path().filename().string().find(".part-")) << label;
        }
        // out is also the movie path of the --records-json case, so a movie whose records file
        // cannot be written must not be left behind either.
        EXPECT_FALSE(fs::exists(out)) << label;
    }
}

// The card's 12 recordings are one second each, starting 2024-05-01 23:59:54 and crossing
// midnight, so they fall into two folders, one per day.
TEST(MkrecCard, MakesOneDriveInTwoDayFolders) {
    TempFolder dir;
    const fs::path card = dir.Path() / "card";
    const RunResult r = Mkrec({"card", card.string(), "--seconds", "1", "--size", "160x90"});
    ASSERT_EQ(0, r.exitCode) << r.err;

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(card)) {
        files.push_back(fs::relative(e.path(), card).string() + (e.is_directory() ? "/" : ""));
    }
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected = {
        "DCIM/",
        "DCIM/100_0501/",
        "DCIM/100_0501/240501_235954_A.MOV",
        "DCIM/100_0501/240501_235955_A.MOV",
        "DCIM/100_0501/240501_235956_G.MOV",
        "DCIM/100_0501/240501_235957_M.MOV",
        "DCIM/100_0501/240501_235958_A.MOV",
        "DCIM/100_0501/240501_235959_O.MOV",
        "DCIM/101_0502/",
        "DCIM/101_0502/240502_000000_R.MOV",
        "DCIM/101_0502/240502_000001_A.MOV",
        "DCIM/101_0502/240502_000002_P.MOV",
        "DCIM/101_0502/240502_000003_S.MOV",
        "DCIM/101_0502/240502_000004_T.MOV",
        "DCIM/101_0502/240502_000005_U.MOV",
        "DCIM/102_EMPTY/",
        "DCIM/103_TEXT/",
        "DCIM/103_TEXT/README.TXT",
    };
    EXPECT_EQ(expected, files);

    // Each recording starts where the one before stopped, and its kind shows in its data.
    std::string lastTime;
    std::string lastLatitude;
    for (const std::string& name : expected) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".MOV") continue;
        SCOPED_TRACE(name);
        const Bytes b = ReadFile(card / name);
        const UdatContent u = UdatOf(b);
        ASSERT_EQ(10u, u.Records.size());
        const std::string stem = fs::path(name).stem().string();
        // A name YYMMDD_HHMMSS_K yields the first record's time: 240501_235954_A gives
        // 240501235954.
        EXPECT_EQ(stem.substr(0, 6) + stem.substr(7, 6), u.Records[0].DateTime);
        if (!lastTime.empty()) {
            // Fixed-width digit strings compare in time order, so each recording must start after
            // the last record of the one before.
            EXPECT_LT(lastTime, u.Records[0].DateTime);
        }
        lastTime = u.Records.back().DateTime;
        const char kind = stem.back();
        // The names ending in T or U are the time-lapse recordings; all others are normal.
        const bool timeLapse = kind == 'T' || kind == 'U';
        EXPECT_EQ(timeLapse ? 'T' : 'N', u.Headers.at(0).RecordingType);
        if (kind == 'G') {
            EXPECT_EQ('X', u.Records[5].Axis);
        }
        if (kind == 'M') {
            EXPECT_EQ('D', u.Records[3].Manual);
        }
        if (kind == 'O') {
            EXPECT_EQ(0xA9, u.Records[5].CameraNibbles);
        }
        if (kind == 'P') {
            EXPECT_EQ("00.0", u.Records[0].Speed);
        }
        ExpectCleanDecode(card / name);
    }

    // A card is never made over another folder's files.
    const RunResult again = Mkrec({"card", card.string(), "--seconds", "1", "--size", "160x90"});
    // A second card over the same folder is refused with exit 2 and leaves the text file in place.
    EXPECT_EQ(2, again.exitCode);
    EXPECT_TRUE(fs::exists(card / "DCIM" / "103_TEXT" / "README.TXT"));

    // Recordings shorter than a second would share their names: refused, nothing left.
    const fs::path brief = dir.Path() / "brief";
    // Half-second recordings would start within the same second and so share names; the card is
    // refused and its folder is never created.
    const RunResult shortCard = Mkrec({"card", brief.string(), "--seconds", "0.5", "--size", "160x90"});
    EXPECT_NE(0, shortCard.exitCode);
    EXPECT_NE(std::string::npos, shortCard.err.find("share the name")) << shortCard.err;
    EXPECT_FALSE(fs::exists(brief));
}

} // namespace
} // namespace kestrel::mkrec
