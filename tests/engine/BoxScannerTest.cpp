/*
 * Exercises BoxScanner on small generated movies: opening a file, walking its boxes, and decoding
 * the records of the udat box that follows the media data into GPS, G-sensor and OBD sample lists.
 * It also covers MeasureMovie's byte scan for duration and frame period, box sizes that cannot be
 * followed, truncated or shrinking files, wrapped record counts, cancellation, view mapping and
 * its error box, and the reuse of list storage. The fixture's scanner is prepared in SetUp,
 * analyses one file per OpenAndAnalyse, is cleared with Release before the next file, and is
 * destroyed in TearDown.
 */
#include "engine/BoxScanner.h"
#include "engine/MovieMeasurement.h"
#include "engine/SystemMessageBox.h"

#include "RecorderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace kestrel {
namespace {

using fixture::Append;
using fixture::Box;
using fixture::Bytes;
using fixture::Filler;

// Each test gets one prepared scanner and a temporary folder; every movie is written into that
// folder before it is opened.
class BoxScannerTest : public testing::Test {
protected:
    // A scanner must be prepared before any open, so a failed Prepare ends the test here instead
    // of failing later walks.
    void SetUp() override { ASSERT_TRUE(scanner.Prepare()); }
    void TearDown() override { scanner.Destroy(); }

    // The ftyp box always comes first, then the boxes in the order given; that order matters,
    // since where a udat sits relative to mdat decides what is decoded.
    fixture::Bytes MovieWith(const std::vector<Bytes>& boxes) {
        Bytes out = fixture::Ftyp();
        for (const Bytes& b : boxes) Append(out, b);
        return out;
    }
    // The header is encoded from default fields, which the expectations below decode as mode 'M';
    // each record text is left at its defaults.
    Bytes DefaultUdat(size_t records = 3) {
        return fixture::Udat(fixture::EncodeHeader({}), std::vector<fixture::RecordText>(records));
    }
    // Timescale 1000, duration 2000 and delta 3000: 2 seconds at 30 pictures a second.
    Bytes DefaultMoov() { return fixture::Moov(1000, 2000, 3000); }

    fixture::TempFolder folder;
    BoxScanner scanner;
};

// After a full analysis the file is closed, but the path, header and lists stay on the scanner.
TEST_F(BoxScannerTest, AnalysesARecorderMovieAndClosesIt) {
    const fixture::Bytes mdat = fixture::Mdat(100);
    const auto file = folder.Write("a.MOV", MovieWith({mdat, DefaultMoov(), DefaultUdat(3)}));
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    EXPECT_EQ(1, scanner.Analysed);
    EXPECT_FALSE(scanner.File.IsOpen());
    EXPECT_EQ(file, scanner.Path);
    EXPECT_EQ(3, scanner.RecordCount);
    EXPECT_EQ(3u, scanner.GpsSamples->size());
    EXPECT_EQ(3u, scanner.GSensorSamples->size());
    EXPECT_EQ(3u, scanner.ObdSamples->size());
    EXPECT_TRUE(scanner.FrameIndex && scanner.FrameIndex->empty());
    EXPECT_EQ('M', scanner.Header.Mode);
    // 108 is the 100 payload bytes of Mdat(100) plus its 8-byte box header.
    EXPECT_EQ(108, scanner.MediaDataSize);
    EXPECT_GT(scanner.ViewCount, 0);
}

// An empty file, a missing one and a directory all fail before any view is mapped, so the path
// stays empty and no list is allocated.
TEST_F(BoxScannerTest, FilesThatCannotBeOpenedRunNoWalk) {
    const auto empty = folder.Write("empty.MOV", {});
    EXPECT_FALSE(scanner.OpenFile(empty));
    EXPECT_FALSE(scanner.OpenAndAnalyse(empty));
    EXPECT_FALSE(scanner.OpenAndAnalyse(folder.Path() / "missing.MOV"));
    EXPECT_FALSE(scanner.OpenAndAnalyse(folder.Path()));
    EXPECT_EQ(0, scanner.ViewCount);
    EXPECT_TRUE(scanner.Path.empty());
    EXPECT_FALSE(scanner.GpsSamples);
}

// Where the recorder's box sits decides what is decoded; a walk that does not find its box
// still succeeds.
TEST_F(BoxScannerTest, RecordsAreDecodedOnlyFromTheUdatAfterTheMediaData) {
    // The two boxes differ in record count, so the decoded count tells which box the records came
    // from.
    const Bytes udat1 = DefaultUdat(1);
    const Bytes udat2 = DefaultUdat(2);
    struct Case {
        const char* name;
        std::vector<Bytes> boxes;
        bool headerFound;
        size_t records;
    };
    // A udat before mdat still yields the header mode, but only a udat after mdat yields records;
    // without mdat no udat counts as following it.
    const Case cases[] = {
        {"no udat", {fixture::Mdat(), DefaultMoov()}, false, 0},
        {"udat before mdat only", {udat1, fixture::Mdat(), DefaultMoov()}, true, 0},
        {"udat before and after mdat", {udat1, fixture::Mdat(), DefaultMoov(), udat2}, true, 2},
        {"no mdat", {DefaultMoov(), udat2}, true, 0},
    };
    // Every case writes the same file name, and Release clears the scanner so that each analysis
    // starts without the previous results.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Write("f.MOV", MovieWith(c.boxes));
        ASSERT_TRUE(scanner.OpenAndAnalyse(file));
        EXPECT_EQ(c.headerFound ? 'M' : 0, scanner.Header.Mode);
        EXPECT_EQ(c.records, scanner.GpsSamples->size());
        EXPECT_EQ(static_cast<int>(c.records), scanner.RecordCount);
        scanner.Release();
    }
}

// Box sizes that cannot be followed end the walk (as the end of the file does) instead of
// looping or reading past the file.
TEST_F(BoxScannerTest, UnfollowableBoxSizesEndTheWalk) {
    struct Case {
        const char* name;
        uint32_t sizeField;
    };
    // A size of 7 is below the 8-byte box header; 0xFFFFFFF8 would be negative if read as a signed
    // 32-bit value.
    const Case cases[] = {
        {"size 0: to the end of the file", 0},
        {"size 1: a 64-bit size follows", 1},
        {"size below a header", 7},
        {"size past the end", 0x7FFFFFF0},
        {"size with the top bit set", 0xFFFFFFF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The broken box comes first, so the mdat and udat behind it are never reached, yet the
        // analysis still reports success.
        const auto file = folder.Write(
            "f.MOV", MovieWith({Box("free", Filler(8), c.sizeField), fixture::Mdat(), DefaultUdat()}));
        ASSERT_TRUE(scanner.OpenAndAnalyse(file));
        EXPECT_TRUE(scanner.GpsSamples->empty());
        EXPECT_EQ(0, scanner.Header.Mode);
        scanner.Release();
    }
}

TEST_F(BoxScannerTest, TruncatedFilesDecodeOnlyWhatIsPresent) {
    const Bytes whole = MovieWith({fixture::Mdat(), DefaultMoov(), DefaultUdat(3)});
    // The udat is the last box, so its start is the file size minus its own size.
    const size_t udatStart = whole.size() - DefaultUdat(3).size();
    struct Case {
        const char* name;
        size_t keep;
        char mode;
        size_t records;
    };
    // 44 bytes precede the first record and each record takes 124, so udatStart + 44 + 248 + 60
    // cuts 60 bytes into the third record and leaves two whole ones.
    const Case cases[] = {
        {"inside the third record", udatStart + 44 + 124 * 2 + 60, 'M', 2},
        {"right after the record count", udatStart + 44, 'M', 0},
        {"inside the header", udatStart + 20, 0, 0},
        {"inside the udat box header", udatStart + 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cut the whole movie to its first `keep` bytes; the cast gives the signed iterator
        // offset.
        const auto file = folder.Write("t.MOV", Bytes(whole.begin(), whole.begin() + static_cast<long>(c.keep)));
        ASSERT_TRUE(scanner.OpenAndAnalyse(file));
        EXPECT_EQ(c.mode, scanner.Header.Mode);
        EXPECT_EQ(c.records, scanner.GpsSamples->size());
        scanner.Release();
    }
}

TEST_F(BoxScannerTest, AStoredCountAboveTheRecordsPresentDecodesTheWholeRecordsOnly) {
    // The stored count says 65535, but only two records follow it.
    Bytes udat = fixture::Udat(fixture::EncodeHeader({}), std::vector<fixture::RecordText>(2), 65535);
    const auto file = folder.Write("c.MOV", MovieWith({fixture::Mdat(), udat}));
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    EXPECT_EQ(2u, scanner.GpsSamples->size());
}

TEST_F(BoxScannerTest, ACountThatWrappedIsReadFromTheRecordsTheBoxHolds) {
    // Each record carries its number in its X text, so the last one decoded tells which it is.
    const auto records = [](size_t n) {
        std::vector<fixture::RecordText> out(n);
        char text[8];
        for (size_t r = 0; r < n; ++r) {
            std::snprintf(text, sizeof text, "+%04zu", r % 10000);
            out[r].X = text;
        }
        return out;
    };
    struct Case {
        const char* name;
        size_t records;
        int countField; // -1: the record count as the 16-bit field keeps it
        size_t expected;
    };
    // 72000 mod 65536 is 6464 and 65536 mod 65536 is 0, so these counts must be rebuilt from the
    // records held; a count of 3 over 40 records is not treated as wrapped, so only 3 are read.
    const Case cases[] = {
        {"72,000 records, stored as 6,464", 72000, -1, 72000},
        {"65,536 records, stored as 0", 65536, -1, 65536},
        {"a count above the records in the box", 2, 3, 2},
        {"records in the box beyond an unwrapped count", 40, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes udat =
            fixture::Udat(fixture::EncodeHeader({}), records(c.records), c.countField);
        // A box after the records' box: its bytes are not records.
        const auto file = folder.Write(
            "w.MOV", MovieWith({fixture::Mdat(), udat, Box("free", Filler(1000, '7'))}));
        ASSERT_TRUE(scanner.OpenAndAnalyse(file));
        // ASSERT rather than EXPECT, so that back() below is never taken on an empty list.
        ASSERT_EQ(c.expected, scanner.GSensorSamples->size());
        EXPECT_EQ(static_cast<int>(c.expected), scanner.RecordCount);
        const GSensorSample& last = scanner.GSensorSamples->back();
        // For 72000 records the last one has index 71999, time 7199900 (100 per record) and X
        // 1.999.
        EXPECT_EQ(static_cast<int>(c.expected - 1), last.Index);
        EXPECT_EQ(static_cast<int>(100 * (c.expected - 1)), last.Time);
        EXPECT_NEAR(static_cast<double>((c.expected - 1) % 10000) / 1000.0, last.X, 1e-6);
        scanner.Release();
    }
}

TEST_F(BoxScannerTest, CancelMakesEveryWalkFailAndIsConsumed) {
    const auto file = folder.Write("a.MOV", MovieWith({fixture::Mdat(), DefaultMoov(), DefaultUdat()}));
    ASSERT_TRUE(scanner.OpenFile(file));
    // udat and mdat need no callback; moov and stts hand their boxes to scanner members.
    BoxPattern udat = BoxPattern::For("udat", nullptr);
    BoxPattern mdat = BoxPattern::For("mdat", nullptr);
    BoxPattern moov = BoxPattern::For("moov", &BoxScanner::MoovFound);
    BoxPattern stts = BoxPattern::For("stts", &BoxScanner::ReadFramePeriod);
    const ScanOutputs none;
    const std::pair<const char*, std::function<bool()>> walks[] = {
        {"top level", [&] { return scanner.FindTopLevelBox(udat, none); }},
        {"after", [&] { return scanner.FindBoxAfter(udat, &mdat, none); }},
        {"pattern", [&] { return scanner.FindPattern(udat, &moov, none); }},
        {"path", [&] { return scanner.FindBoxByPath(stts, none); }},
    };
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        // Each walk fails while Cancel is set, resets it to 0, and the same walk then succeeds.
        scanner.Cancel = 1;
        EXPECT_FALSE(walk());
        EXPECT_EQ(0, scanner.Cancel);
        EXPECT_TRUE(walk()); // the request was consumed
    }
}

TEST_F(BoxScannerTest, MeasuresDurationFramePeriodAndFrames) {
    struct Case {
        uint32_t timescale, duration, delta;
        float seconds, period;
        int64_t frames;
    };
    // Seconds are duration / timescale; the period is 90000 / delta in whole units, so 2700 gives
    // 33 and 90001 gives 0; frames are the duration in ms over the period, so 2000 / 30 gives 66
    // and 500 / 33 gives 15.
    const Case cases[] = {
        {1000, 2000, 3000, 2.0f, 30.0f, 66},   // 30 frames per second: 90000 / 3000
        {600, 6000, 6000, 10.0f, 15.0f, 666},
        {90000, 45000, 2700, 0.5f, 33.0f, 15}, // 90000 / 2700 = 33.3, whole milliseconds
        {1000, 2000, 0, 2.0f, 0.0f, 0},        // no usable delta
        {1000, 2000, 90001, 2.0f, 0.0f, 0},    // a delta above the clock gives 0
        {0, 2000, 3000, 0.0f, 30.0f, 0},       // no usable timescale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timescale << "/" << c.duration << "/" << c.delta);
        const auto file = folder.Write(
            "m.MOV", MovieWith({fixture::Mdat(), fixture::Moov(c.timescale, c.duration, c.delta)}));
        // MeasureMovie opens the file by path on its own, apart from the fixture's scanner.
        const MovieMeasurement m = MeasureMovie(file);
        EXPECT_TRUE(m.Opened);
        EXPECT_FLOAT_EQ(c.seconds, m.DurationSeconds);
        EXPECT_FLOAT_EQ(c.period, m.FramePeriodMs);
        EXPECT_EQ(c.period > 0, m.FoundFramePeriod);
        EXPECT_EQ(c.frames, m.TotalFrames);
    }
    EXPECT_FALSE(MeasureMovie(folder.Path() / "missing.MOV").Opened);
}

// The byte scan only looks for "mvhd" after "moov", and never inside a media payload.
TEST_F(BoxScannerTest, MovieHeaderIsFoundOnlyAfterMoovAndOutsideMediaData) {
    // A "moov" name followed by a 9-second mvhd inside the mdat payload, and a 7-second mvhd
    // before any moov: only the real 3-second moov may be found.
    Bytes decoyInMdat;
    fixture::AppendText(decoyInMdat, "moov");
    Append(decoyInMdat, fixture::Mvhd(1000, 9000));
    Bytes decoyBeforeMoov = fixture::Mvhd(1000, 7000);
    const auto file = folder.Write(
        "d.MOV", MovieWith({Box("free", decoyBeforeMoov), Box("mdat", decoyInMdat),
                            fixture::Moov(1000, 3000, 3000)}));
    EXPECT_FLOAT_EQ(3.0f, MeasureMovie(file).DurationSeconds);

    // An mdat whose size cannot be skipped is scanned like any other bytes.
    const auto broken = folder.Write(
        "b.MOV", MovieWith({Box("mdat", decoyInMdat, 4), fixture::Moov(1000, 3000, 3000)}));
    // With its size of 4 the mdat is not skipped, so the decoy inside it is reached first and
    // gives 9 seconds.
    EXPECT_FLOAT_EQ(9.0f, MeasureMovie(broken).DurationSeconds);
}

// The byte scan maps 32 MiB windows: names and sizes that straddle a window edge are read
// as in one piece.
TEST_F(BoxScannerTest, ByteScanReadsAcrossWindowEdges) {
    constexpr size_t kWindow = BoxScanner::kPatternScanWindow;
    const Bytes moov = fixture::Moov(1000, 4000, 3000);
    for (size_t split : {size_t{1}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE(split);
        // `split` bytes of the "mvhd" name lie after the edge.
        const size_t mvhdName = 8 + 4;  // offset of "mvhd" inside moov
        // The "mvhd" name starts at ftyp + 8 + before + 12, which is kWindow - (4 - split): for
        // split 1, three bytes lie before the edge and one after it.
        const size_t before = kWindow - fixture::Ftyp().size() - 8 - mvhdName - (4 - split);
        const auto file = folder.Write("w.MOV", MovieWith({Box("free", Filler(before, 'x')), moov}));
        EXPECT_FLOAT_EQ(4.0f, MeasureMovie(file).DurationSeconds);
    }
    // An mdat whose size field lies in the first window and its name in the second.
    Bytes decoy;
    fixture::AppendText(decoy, "moov");
    Append(decoy, fixture::Mvhd(1000, 9000));
    // The mdat starts 2 bytes before the edge, so two bytes of its size field lie on each side and
    // its name lies wholly after; if the mdat were not skipped, the decoy inside it would give 9
    // seconds instead of 4.
    const size_t lead = kWindow - fixture::Ftyp().size() - 8 - 2;
    const auto file = folder.Write("m.MOV", MovieWith({Box("free", Filler(lead, 'x')),
                                                       Box("mdat", decoy), moov}));
    EXPECT_FLOAT_EQ(4.0f, MeasureMovie(file).DurationSeconds);
}

// The next recording is read ahead while another program (or a pulled card) cuts it short.
TEST_F(BoxScannerTest, ARecordingCutShortWhileOpenFailsItsAnalysis) {
    // A 64 KiB mdat makes the file far longer than the 200 bytes it is cut to.
    const auto file = folder.Write(
        "a.MOV", MovieWith({fixture::Mdat(64 * 1024), DefaultMoov(), DefaultUdat(3)}));
    ASSERT_TRUE(scanner.OpenFile(file));
    // The file is cut short after OpenFile has taken its size.
    std::filesystem::resize_file(file, 200);
    EXPECT_FALSE(scanner.Analyse());
    EXPECT_TRUE(scanner.File.Shrunk());
    platform::MappedView view;
    // Once the file has shrunk, even the first 16 bytes, which still exist, are refused.
    EXPECT_FALSE(scanner.MapFileView(0, 16, scanner.FileSize, view)) << "it is not read again";
    // Opened again, the shorter file is judged as it now stands.
    ASSERT_TRUE(scanner.OpenFile(file));
    EXPECT_FALSE(scanner.File.Shrunk());
    EXPECT_EQ(200u, scanner.FileSize);
}

TEST_F(BoxScannerTest, MapFileViewCutsAtTheLimitAndCountsViews) {
    const auto file = folder.Write("v.MOV", Bytes(10000, 7));
    ASSERT_TRUE(scanner.OpenFile(file));
    platform::MappedView view;
    // 4096 bytes from offset 9000 are cut at the 10000-byte limit to 1000, so byte 999 is the
    // file's last.
    ASSERT_TRUE(scanner.MapFileView(9000, 4096, scanner.FileSize, view));
    EXPECT_EQ(1000u, view.Size());
    EXPECT_EQ(7, view.Data()[999]);
    EXPECT_EQ(1, scanner.ViewCount);
    // A view starting at the limit or of zero length fails without being counted.
    EXPECT_FALSE(scanner.MapFileView(10000, 16, scanner.FileSize, view));
    EXPECT_FALSE(scanner.MapFileView(0, 0, scanner.FileSize, view));
    EXPECT_EQ(1, scanner.ViewCount);
}

TEST_F(BoxScannerTest, AFailedMappingShowsTheSystemTextInAnErrorMessageBox) {
    std::string caption;
    std::string text;
    // SetSink returns the previous sink so it can be put back at the end.
    const auto previous = SystemMessageBox::SetSink([&](const std::string& c, const std::string& t) {
        caption = c;
        text = t;
    });
    const auto file = folder.Write("v.MOV", Bytes(100, 7));
    ASSERT_TRUE(scanner.OpenFile(file));
    // Swap a directory in under the open descriptor: the system refuses to map it.
    const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_GE(::dup2(directory, scanner.File.Descriptor()), 0);
    ::close(directory);
    platform::MappedView view;
    EXPECT_FALSE(scanner.MapFileView(0, 8, scanner.FileSize, view));
    EXPECT_EQ("Error Message", caption);
    EXPECT_FALSE(text.empty());
    BoxPattern udat = BoxPattern::For("udat", nullptr);
    // A walk whose first mapping fails reports failure too.
    EXPECT_FALSE(scanner.FindTopLevelBox(udat, ScanOutputs{}));
    SystemMessageBox::SetSink(previous);
}

TEST_F(BoxScannerTest, MoveResultsHandsOverTheListsWithoutCopying) {
    const auto file = folder.Write("a.MOV", MovieWith({fixture::Mdat(), DefaultUdat(2)}));
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    const GpsSample* first = scanner.GpsSamples->data();
    BoxScanner destination;
    // The destination's own five-element list must give way to the source's list, not be appended
    // to.
    destination.GpsSamples = std::make_unique<GpsSampleList>(5);
    EXPECT_TRUE(BoxScanner::MoveResults(scanner, destination));
    EXPECT_EQ(first, destination.GpsSamples->data());
    EXPECT_EQ(2, destination.RecordCount);
    EXPECT_EQ('M', destination.Header.Mode);
    EXPECT_EQ(file, destination.Path);
    // The source is left empty: no lists, no count, no mode, no path.
    EXPECT_FALSE(scanner.GpsSamples);
    EXPECT_EQ(0, scanner.RecordCount);
    EXPECT_EQ(0, scanner.Header.Mode);
    EXPECT_TRUE(scanner.Path.empty());
    // Nothing to hand over: the destination ends up empty and the result says so.
    EXPECT_FALSE(BoxScanner::MoveResults(scanner, destination));
    EXPECT_FALSE(destination.GpsSamples);
}

// A scanner decodes into the storage its freed lists leave behind, and MoveResults hands
// the destination's old storage to the source. A decode into reused storage must give
// exactly what a fresh scanner gives: nothing of the longer file before may show through.
TEST_F(BoxScannerTest, DecodesIntoReusedStorageWithoutLeftovers) {
    // Forty records with non-default values in many fields, so anything left over from them would
    // differ from a fresh decode.
    std::vector<fixture::RecordText> busy(40);
    for (size_t i = 0; i < busy.size(); ++i) {
        busy[i].Latitude = "4012.5000";
        busy[i].X = "-0150";
        busy[i].Event = 'H';
        busy[i].Axis = 'Y';
        busy[i].Words[2] = static_cast<uint16_t>(3000 + i);
        busy[i].CameraNibbles = 0xA9;
    }
    const auto first = folder.Write("first.MOV", MovieWith({fixture::Mdat(), DefaultUdat(1)}));
    const auto longer = folder.Write(
        "long.MOV", MovieWith({fixture::Mdat(), fixture::Udat(fixture::EncodeHeader({}), busy)}));
    const auto shorter = folder.Write("short.MOV", MovieWith({fixture::Mdat(), DefaultUdat(3)}));

    // A separate scanner decodes the shorter file into new storage to give the reference results.
    BoxScanner fresh;
    ASSERT_TRUE(fresh.Prepare());
    ASSERT_TRUE(fresh.OpenAndAnalyse(shorter));

    ASSERT_TRUE(scanner.OpenAndAnalyse(longer));
    const GpsSample* longStorage = scanner.GpsSamples->data();
    scanner.Release();
    ASSERT_TRUE(scanner.OpenAndAnalyse(shorter));
    // After Release the same buffer is decoded into again, and its contents must match the fresh
    // decode exactly.
    EXPECT_EQ(longStorage, scanner.GpsSamples->data());
    EXPECT_EQ(3, scanner.RecordCount);
    EXPECT_EQ(*fresh.GpsSamples, *scanner.GpsSamples);
    EXPECT_EQ(*fresh.GSensorSamples, *scanner.GSensorSamples);
    EXPECT_EQ(*fresh.ObdSamples, *scanner.ObdSamples);
    EXPECT_TRUE(scanner.FrameIndex->empty());

    // The displayed lists' storage goes back to the scanner that decodes the next file.
    BoxScanner destination;
    ASSERT_TRUE(destination.Prepare());
    ASSERT_TRUE(destination.OpenAndAnalyse(longer));
    const GpsSample* destinationStorage = destination.GpsSamples->data();
    const GpsSample* shortStorage = scanner.GpsSamples->data();
    // The handover swaps storage: the destination takes the scanner's lists, and the scanner keeps
    // the destination's old buffer.
    ASSERT_TRUE(BoxScanner::MoveResults(scanner, destination));
    EXPECT_EQ(shortStorage, destination.GpsSamples->data());
    EXPECT_EQ(*fresh.GpsSamples, *destination.GpsSamples);
    ASSERT_TRUE(scanner.OpenAndAnalyse(first));
    // The next decode fills the buffer that came from the destination, cut to the single record of
    // the first file.
    EXPECT_EQ(destinationStorage, scanner.GpsSamples->data());
    EXPECT_EQ(1u, scanner.GpsSamples->size());
    EXPECT_EQ(1u, scanner.ObdSamples->size());
    // Both extra scanners are destroyed here; the fixture's scanner is destroyed in TearDown.
    destination.Destroy();
    fresh.Destroy();
}

} // namespace
} // namespace kestrel
