// Recordings made by the generator, decoded by the engine and compared with what the
// generator was asked to write.
#include "engine/FrameIndexBuilder.h"
#include "engine/MovieMeasurement.h"
#include "engine/RecorderHeaderReader.h"

#include "MiniMovie.h"
#include "mkrec/MovieMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace kestrel {
namespace {

using mkrec::HeaderValues;
using mkrec::RecordValues;

// Each test writes a generated movie into its temp folder and decodes it with the one scanner.
// SetUp fixes the zone and prepares the scanner before any OpenAndAnalyse; TearDown destroys it.
class GeneratedRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting TZ and calling tzset makes the C library's local-time conversions in this
        // process independent of the machine's own zone.
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        scanner.Prepare();
    }
    void TearDown() override { scanner.Destroy(); }

    // Baseline options: two seconds of 64 by 64 video, no audio and a fixed drive start. Tests
    // change a copy to get their own layout.
    static mkrec::MovieOptions Small() {
        mkrec::MovieOptions options;
        options.Seconds = 2.0;
        options.Video.Width = 64;
        options.Video.Height = 64;
        options.Audio = mkrec::AudioKind::None;
        options.Drive.Start = *mkrec::ParseCivilTime("2024-05-01 08:30:00");
        return options;
    }

    mkrec::MovieSummary Make(const mkrec::MovieOptions& options) {
        // Every call writes the same path, so file names the last movie made; the truncation test
        // relies on its second movie taking the first one's place.
        file = folder / "240501_083000_G.MOV";
        return mkrec::MakeMovie(options, file);
    }

    testing::TempFolder folder;
    std::filesystem::path file;
    BoxScanner scanner;
};

// With no end pointer, text that does not start with a number gives 0.0 instead of throwing, and
// trailing characters are ignored; "0800" gives 800.
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The wall-clock time of a record plus its offset, as calendar fields with the weekday.
DateTime Expected(const RecordValues& r) {
    mkrec::CivilTime t;
    // DateTime holds six two-digit fields: year within the century, month, day, hour, minute,
    // second.
    t.Year = 2000 + std::stoi(r.DateTime.substr(0, 2));
    t.Month = std::stoi(r.DateTime.substr(2, 2));
    t.Day = std::stoi(r.DateTime.substr(4, 2));
    t.Hour = std::stoi(r.DateTime.substr(6, 2));
    t.Minute = std::stoi(r.DateTime.substr(8, 2));
    t.Second = std::stoi(r.DateTime.substr(10, 2));
    // An offset beginning with '*' leaves the written time as it is. Otherwise std::stoi reads the
    // signed seconds and AddSeconds adds them, as the decoded local time includes the offset.
    if (r.TimeOffset[0] != '*') t = mkrec::AddSeconds(t, std::stoi(r.TimeOffset));
    const int64_t days = mkrec::DaysFromCivil(t.Year, t.Month, t.Day);
    // The +11 keeps the value positive for days before the epoch, and Sunday comes out as 0: day 0
    // gives 11 % 7 = 4 (Thursday), day 3 gives 14 % 7 = 0.
    const auto weekday = static_cast<uint16_t>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // The weekday sits between month and day, and a zero closes the list, to match the field order
    // of the decoded LocalTime.
    return {static_cast<uint16_t>(t.Year), static_cast<uint16_t>(t.Month), weekday,
            static_cast<uint16_t>(t.Day), static_cast<uint16_t>(t.Hour),
            static_cast<uint16_t>(t.Minute), static_cast<uint16_t>(t.Second), 0};
}

int ExpectedEventCode(const RecordValues& r) {
    // The flags are checked in a fixed order: a record with both SecondEvent and Manual set to 'D'
    // expects 6. Event letters H, A and B map to 11, 12 and 13, and anything else expects -1.
    if (r.SecondEvent == 'D') return 6;
    if (r.Manual == 'D') return 5;
    if (r.Parking == 'D') return 7;
    return r.Event == 'H' ? 11 : r.Event == 'A' ? 12 : r.Event == 'B' ? 13 : -1;
}

void ExpectHeader(const HeaderValues& h, const RecorderHeader& out) {
    // Thresholds are written as text in thousandths; "1350" must decode as 1.35, compared at float
    // precision.
    EXPECT_FLOAT_EQ(static_cast<float>(Number(h.Thresholds[0]) / 1000), out.ThresholdX);
    EXPECT_FLOAT_EQ(static_cast<float>(Number(h.Thresholds[1]) / 1000), out.ThresholdY);
    EXPECT_FLOAT_EQ(static_cast<float>(Number(h.Thresholds[2]) / 1000), out.ThresholdZ);
    EXPECT_FLOAT_EQ(static_cast<float>(Number(h.Thresholds[3]) / 1000), out.ThresholdW);
    EXPECT_EQ(h.Mode, out.Mode);
    // The six decoded characters must be the suffix letter followed by major, minor and build. The
    // length is passed, so no terminator is needed.
    EXPECT_EQ(std::string(1, h.VersionSuffix) + h.Major + h.Minor + h.Build,
              std::string(out.VersionChars, 6));
    EXPECT_EQ(h.Picture, out.PictureLetter);
    EXPECT_EQ(static_cast<char>(h.Byte24), out.Byte24);
    EXPECT_EQ(h.RecordingType, out.RecordingType);
    EXPECT_EQ(h.VehicleData, out.VehicleData);
}

TEST_F(GeneratedRecordingTest, EveryRecordDecodesToWhatWasWritten) {
    mkrec::MovieOptions options = Small();
    options.Drive.TimeOffsetSeconds = 9;
    options.Header.VersionSuffix = 'A';
    options.Header.RecordingType = 'T';
    options.Header.Thresholds = {"1350", "0800", "2000", "0500"};
    const mkrec::MovieSummary made = Make(options);
    const std::vector<RecordValues>& written = made.Udat.Records;
    // Two seconds of drive give 20 records, one per 100 ms.
    ASSERT_EQ(20u, written.size());

    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    // When several headers are written, the decoded one must match the last.
    ExpectHeader(made.Udat.Headers.back(), scanner.Header);
    EXPECT_EQ("1.2.3A", FirmwareVersionText(scanner.Header));
    ASSERT_EQ(20, scanner.RecordCount);
    ASSERT_EQ(20u, scanner.GpsSamples->size());
    double peak = 0.0;
    for (size_t r = 0; r < written.size(); ++r) {
        SCOPED_TRACE(::testing::Message() << "record " << r);
        const RecordValues& w = written[r];
        const GpsSample& gps = (*scanner.GpsSamples)[r];
        EXPECT_EQ(static_cast<int>(r), gps.Index);
        // Record r lies 100 r ms into the drive.
        EXPECT_EQ(static_cast<int>(100 * r), gps.Time);
        EXPECT_EQ(w.GpsStatus == 'A' ? 1 : 0, gps.Valid);
        // A set sign flag means a positive coordinate.
        EXPECT_NEAR((w.LatitudeSign ? 1 : -1) * mkrec::DegreesFromText(w.Latitude), gps.Latitude, 1e-9);
        EXPECT_NEAR((w.LongitudeSign ? 1 : -1) * mkrec::DegreesFromText(w.Longitude), gps.Longitude, 1e-9);
        EXPECT_DOUBLE_EQ(Number(w.Speed), gps.SpeedKmh);
        EXPECT_EQ(Expected(w), gps.LocalTime);

        const GSensorSample& g = (*scanner.GSensorSamples)[r];
        EXPECT_EQ(ExpectedEventCode(w), g.EventCode);
        // Axis letters X, Y and Z map to 1, 2 and 3; any other letter maps to 0.
        EXPECT_EQ(w.Axis == 'X' ? 1 : w.Axis == 'Y' ? 2 : w.Axis == 'Z' ? 3 : 0, g.Axis);
        EXPECT_EQ(w.Warning == 'D' ? 8 : 0, g.WarningFlag);
        EXPECT_NEAR(Number(w.AccelX) / 1000, g.X, 1e-6);
        EXPECT_NEAR(Number(w.AccelY) / 1000, g.Y, 1e-6);
        EXPECT_NEAR(Number(w.AccelZ) / 1000, g.Z, 1e-6);
        EXPECT_EQ(w.Camera, g.CameraByte);
        // The camera nibbles split into high and low halves, so 0x5A expects 5 and 10.
        EXPECT_EQ(w.CameraNibbles >> 4, g.CameraHigh);
        EXPECT_EQ(w.CameraNibbles & 15, g.CameraLow);
        // peak is the largest absolute acceleration in g over every axis of every record, to be
        // compared with the scanner's PeakG below.
        for (const std::string& a : {w.AccelX, w.AccelY, w.AccelZ}) peak = std::max(peak, std::fabs(Number(a) / 1000));

        const ObdSample& obd = (*scanner.ObdSamples)[r];
        // Status and Words are compared element by element over the written lengths.
        EXPECT_TRUE(std::equal(w.Status.begin(), w.Status.end(), obd.Status));
        EXPECT_TRUE(std::equal(w.Words.begin(), w.Words.end(), obd.Words));
    }
    // The drive has every kind of event, GPS loss and gaps in the vehicle data.
    EXPECT_EQ(6, (*scanner.GSensorSamples)[13].EventCode);
    EXPECT_EQ(0, (*scanner.GpsSamples)[17].Valid);

    // Frames as the player counts them: 2 s at 90000 / 3000 = 30 ms per frame.
    const MovieMeasurement m = MeasureMovie(file);
    // 2000 ms / 30 ms = 66.7, and 66 frames are expected, so a partial frame is not counted.
    EXPECT_FLOAT_EQ(2.0f, m.DurationSeconds);
    EXPECT_FLOAT_EQ(30.0f, m.FramePeriodMs);
    ASSERT_EQ(66, m.TotalFrames);
    // The measured period is set on the scanner before BuildFrameIndex is called.
    scanner.FramePeriod = m.FramePeriodMs;
    ASSERT_TRUE(BuildFrameIndex(scanner, m.TotalFrames));
    ASSERT_EQ(66u, scanner.FrameIndex->size());
    // Records are sparser than frames: a frame shows the last record whose frame (100 r / 30
    // ms) lies before it.
    for (int f = 0; f < 66; ++f) {
        // Frame 0 always shows record 0. Frame 4 shows record 1 (100 / 30 = 3 < 4). Frame 7 shows
        // record 2 (200 / 30 = 6). Frame 65 shows record 19 (1900 / 30 = 63).
        int expected = 0;
        for (int r = 0; r < 20; ++r) {
            if (f > 0 && (100 * r) / 30 < f) expected = r;
        }
        EXPECT_EQ(expected, (*scanner.FrameIndex)[f]->Index) << "frame " << f;
    }
    // PeakG is checked after BuildFrameIndex and must equal the largest written acceleration.
    EXPECT_NEAR(peak, scanner.PeakG, 1e-6);
    EXPECT_NEAR(1.35, scanner.PeakG, 1e-6);
}

TEST_F(GeneratedRecordingTest, OddLayoutsDecodeWhatTheWalksCanReach) {
    struct Case {
        const char* name;
        void (*adjust)(mkrec::MovieOptions&);
        bool header;
        // recordsLost of -1 expects no decoded records at all, whatever the script wrote.
        int recordsLost; // records of the script that are not decoded (-1: all)
        float period;
        int64_t frames;
    };
    const Case cases[] = {
        {"chained headers", [](mkrec::MovieOptions& o) { o.ChainedHeaders = 2; }, true, 0, 30.0f, 66},
        {"udat before mdat", [](mkrec::MovieOptions& o) { o.Place = mkrec::UdatPlace::BeforeMdat; }, true, -1, 30.0f, 66},
        {"no udat", [](mkrec::MovieOptions& o) { o.Place = mkrec::UdatPlace::None; }, false, -1, 30.0f, 66},
        {"15 ms frames", [](mkrec::MovieOptions& o) { o.Video.SttsDelta = 6000; }, true, 0, 15.0f, 133},
        {"invalid mode letter", [](mkrec::MovieOptions& o) { o.Header.Mode = 'X'; }, false, 0, 30.0f, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkrec::MovieOptions options = Small();
        c.adjust(options);
        const mkrec::MovieSummary made = Make(options);
        ASSERT_TRUE(scanner.OpenAndAnalyse(file));
        if (c.header) {
            ExpectHeader(made.Udat.Headers.back(), scanner.Header);
        } else {
            // Without a header that decodes, Mode stays 0.
            EXPECT_EQ(0, scanner.Header.Mode);
        }
        // With 20 scripted records, a loss of 0 expects 20 GPS samples and -1 expects none.
        const size_t expected = c.recordsLost < 0 ? 0 : made.Udat.Records.size() - static_cast<size_t>(c.recordsLost);
        EXPECT_EQ(expected, scanner.GpsSamples->size());
        const MovieMeasurement m = MeasureMovie(file);
        EXPECT_FLOAT_EQ(c.period, m.FramePeriodMs);
        EXPECT_EQ(c.frames, m.TotalFrames);
        // Each case releases what it decoded before the next movie is opened in the same scanner.
        scanner.Release();
    }
}

TEST_F(GeneratedRecordingTest, ATruncatedRecordingKeepsItsWholeRecords) {
    mkrec::MovieOptions options = Small();
    const mkrec::MovieSummary whole = Make(options);
    // Cut off the trailer, two records and part of a third.
    options.TruncateTo = static_cast<int64_t>(whole.Bytes) - 18 - 2 * 124 - 60;
    Make(options);
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    // The cut record counts in neither the samples nor RecordCount.
    EXPECT_EQ(whole.Udat.Records.size() - 3, scanner.GpsSamples->size());
    EXPECT_EQ(whole.Udat.Records.size() - 3, static_cast<size_t>(scanner.RecordCount));
}

TEST_F(GeneratedRecordingTest, ALongDriveDecodesEveryRecordPastTheWrappedCount) {
    // Two hours of records behind a short picture: the count field keeps 72,000 modulo 65,536.
    mkrec::MovieOptions options = Small();
    options.RecordsOverride = 72000;
    const mkrec::MovieSummary made = Make(options);
    // 72,000 - 65,536 = 6,464.
    ASSERT_EQ(6464, made.Udat.Count);
    ASSERT_EQ(72000u, made.Udat.Records.size());
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    ASSERT_EQ(72000u, scanner.GpsSamples->size());
    // The records probed are those on either side of the stored count, the last index a 16-bit
    // count can reach, and the very last record.
    for (const size_t r : {size_t{6463}, size_t{6464}, size_t{65535}, size_t{71999}}) {
        SCOPED_TRACE(::testing::Message() << "record " << r);
        const RecordValues& w = made.Udat.Records[r];
        EXPECT_EQ(Expected(w), (*scanner.GpsSamples)[r].LocalTime);
        EXPECT_NEAR(Number(w.AccelY) / 1000, (*scanner.GSensorSamples)[r].Y, 1e-6);
    }
}

TEST_F(GeneratedRecordingTest, AxesWithoutAValueAddNothingToThePeak) {
    mkrec::MovieOptions options = Small();
    // Records in these index ranges are written with no acceleration value; record 1 falls in the
    // first.
    options.Drive.NoAcceleration = {{0, 3}, {10, 12}};
    Make(options);
    ASSERT_TRUE(scanner.OpenAndAnalyse(file));
    // An axis without a value decodes as -5.0; its magnitude 5 would be above the 1.35 peak if it
    // were counted.
    ASSERT_DOUBLE_EQ(-5.0, (*scanner.GSensorSamples)[1].X);
    const MovieMeasurement m = MeasureMovie(file);
    scanner.FramePeriod = m.FramePeriodMs;
    ASSERT_TRUE(BuildFrameIndex(scanner, m.TotalFrames));
    EXPECT_NEAR(1.35, scanner.PeakG, 1e-6); // the X event's peak, not the 5.0 of "no value"
}

} // namespace
} // namespace kestrel
