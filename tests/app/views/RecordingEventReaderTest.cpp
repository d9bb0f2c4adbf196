// The event list's reader against the graph's own walk over every frame of the same decoded
// recording, on a generated recording whose events touch each other: stretches of one kind
// apart by a few empty records, one kind on consecutive records, two kinds on one record, an
// event on the first and on the last record; with every mark shown and with speeding hidden.
#include "events/RecordingEventReader.h"
#include "engine/FrameIndexBuilder.h"
#include "engine/MovieMeasurement.h"
#include "mkrec/MovieMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Mark = std::pair<int, int>; // frame and kind

constexpr int kRecords = 30;

class TouchingEvents {
  public:
    static const TouchingEvents& Get() {
        static TouchingEvents recording;
        return recording;
    }
    const fs::path& File() const { return file_; }

  private:
    TouchingEvents() {
        std::string pattern = testing::TempDir() + "kestrel-touching-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            dir_ = made;
        using K = mkrec::ScriptEventKind;
        mkrec::MovieOptions options;
        options.Seconds = kRecords / 10.0;
        options.Video.Width = 160;
        options.Video.Height = 90;
        options.RecordsOverride = kRecords;
        options.DefaultEvents = false;
        options.Drive.Start = mkrec::CivilTime{2024, 5, 1, 9, 0, 0};
        options.Drive.Events = {
            {0, K::Manual},        {5, K::Speeding},      {6, K::Speeding},
            {9, K::Speeding},      {10, K::Speeding},     {12, K::Manual},
            {12, K::ImpactX},      {15, K::Radar},        {16, K::RadarAlt},
            {18, K::Speeding},     {18, K::Manual},       {20, K::SupportSteer},
            {21, K::SupportSteer}, {23, K::SupportSteer}, {29, K::EmergencyStop},
        };
        file_ = dir_ / "240501_090000_G.MOV";
        mkrec::MakeMovie(options, file_);
    }
    ~TouchingEvents() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path file_;
};

// The graph's walk over every frame, as the window does it for the shown recording.
std::vector<Mark> GraphMarks(const fs::path& file, const GraphEvents& flags) {
    BoxScanner scanner;
    scanner.Prepare();
    const MovieMeasurement movie = MeasureMovie(scanner, file);
    std::vector<Mark> marks;
    if (scanner.OpenAndAnalyse(file)) {
        scanner.FramePeriod = movie.FramePeriodMs;
        if (BuildFrameIndex(scanner, movie.TotalFrames)) {
            GraphEvents events = flags;
            const GraphSamples data{scanner.GSensorSamples.get(), scanner.FrameIndex.get()};
            for (const EventPosition& p : events.CollectAll(data))
                marks.emplace_back(p.Slot, p.Kind);
        }
    }
    scanner.Destroy();
    return marks;
}

std::vector<Mark> ReaderMarks(const fs::path& file, const GraphEvents& flags) {
    RecordingEventReader reader(flags);
    RecordingEntry entry;
    entry.FullPath = file.string();
    entry.FileName = file.filename().string();
    std::vector<SourceEvent> events;
    SourceRecording shown;
    EXPECT_TRUE(reader.Read(entry, 0, events, shown));
    std::vector<Mark> marks;
    for (const SourceEvent& e : events)
        marks.emplace_back(e.Frame, e.Kind);
    return marks;
}

TEST(RecordingEventReader, FindsWhatTheGraphsWalkOverEveryFrameFinds) {
    const fs::path& file = TouchingEvents::Get().File();
    GraphEvents all;
    GraphEvents noSpeeding;
    noSpeeding.Entries[GraphEvents::kSpeedingEntry] = {0, 0};
    for (const GraphEvents* flags : {&all, &noSpeeding}) {
        SCOPED_TRACE(flags == &all ? "every mark shown" : "speeding hidden");
        const std::vector<Mark> want = GraphMarks(file, *flags);
        ASSERT_GE(want.size(), 7u);
        EXPECT_EQ(ReaderMarks(file, *flags), want);
    }
    // The two speeding stretches are two events, the radar records one.
    int speeding = 0;
    int radar = 0;
    for (const Mark& m : GraphMarks(file, all)) {
        speeding += m.second == 8 ? 1 : 0;
        radar += m.second == 10 ? 1 : 0;
    }
    EXPECT_EQ(speeding, 3);
    EXPECT_EQ(radar, 1);
}

} // namespace
} // namespace kestrel
