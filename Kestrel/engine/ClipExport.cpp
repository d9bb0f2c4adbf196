/*
 * Exports one clip around a moment without re-encoding. The moment's recording is loaded as a
 * ClipSource, and neighbouring recordings are added before or after it while the requested seconds
 * reach into them and they follow on. PlanClipSpan then cuts the span into parts over those
 * sources. The parts' recorder records give the file name, the kind letter and a GPX track;
 * ClipWriter prepares and writes the movie, and both files are created through OutputFile and
 * committed together. FindClipMoment turns a wall-clock time into a recording and a millisecond by
 * scanning the records of the recording that started last before that time.
 */
#include "engine/ClipExport.h"

#include "engine/BoxTree.h"
#include "engine/ClipSource.h"
#include "engine/ClipSpan.h"
#include "engine/ClipWriter.h"
#include "engine/OutputFile.h"
#include "engine/RecordedTimeConverter.h"
#include "engine/RecordingCatalogue.h"
#include "engine/RecordingJoiner.h"
#include "engine/SensorDecoder.h"
#include "engine/TrackExport.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <sys/stat.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

using Sources = std::deque<std::unique_ptr<ClipSource>>;

// A result carrying only the error, with Ok false.
ClipResult Refuse(std::string error) {
    ClipResult result;
    result.Error = std::move(error);
    return result;
}

// Without a Running flag a job is never stopped; with one, a value of zero stops it.
bool IsStopped(const ClipRequest& request) {
    return request.Running && request.Running->load() == 0;
}

// The video track's duration in seconds: its table duration divided by its timescale.
double Seconds(const ClipSource& source) {
    const ClipTrack& video = source.Video();
    return static_cast<double>(video.Table.Duration()) / video.Timescale;
}

// Takes the recordings next to the loaded ones while the span reaches into them and they
// follow on; says in `note` where and why it stops short.
void TakeNeighbours(const ClipRequest& request, Sources& sources, size_t& moment,
                    double momentSeconds, std::string& note) {
    // Example: Before 15 with the moment 5 s into its recording leaves 10 s to take from earlier
    // recordings.
    double needed = request.Before - momentSeconds;
    // Walks back from the recording before the moment's; each one taken is pushed to the front, so
    // the moment's index in sources moves up by one.
    for (size_t i = request.Moment; needed > 0 && i > 0; --i) {
        auto previous = std::make_unique<ClipSource>();
        std::string why;
        if (!previous->Load(request.Recordings[i - 1], why) ||
            !(why = previous->CannotBeFollowedBy(*sources.front())).empty()) {
            note = "the clip starts with " + sources.front()->Path().string() + ": " + why;
            break;
        }
        needed -= Seconds(*previous);
        sources.push_front(std::move(previous));
        ++moment;
    }
    // Example: a 60 s recording with the moment at 50 s and After 15 leaves 5 s to take from later
    // recordings.
    needed = request.After - (Seconds(*sources[moment]) - momentSeconds);
    for (size_t i = request.Moment + 1; needed > 0 && i < request.Recordings.size(); ++i) {
        auto next = std::make_unique<ClipSource>();
        std::string why;
        if (!next->Load(request.Recordings[i], why) ||
            !(why = sources.back()->CannotBeFollowedBy(*next)).empty()) {
            // When both ends stop short, both notes are kept, joined by "; ".
            note += (note.empty() ? "" : "; ") + std::string("the clip ends with ") +
                    sources.back()->Path().string() + ": " + why;
            break;
        }
        needed -= Seconds(*next);
        sources.push_back(std::move(next));
    }
}

// The letter of the first event among the records that make up the moment; without one,
// the recording's own kind when it names no event, else continuous.
char KindLetterAt(const ClipRequest& request, const ClipSource& source, uint64_t momentMs) {
    if (request.KindLetter != 0)
        return request.KindLetter;
    uint8_t record[kUdatRecordSize];
    // Records are counted one per 100 ms, as FindClipMoment also counts them: a moment at 5230 ms
    // starts at record 52.
    const uint64_t first = momentMs / 100;
    // At least one record is read even when MomentRecords is 0; a failed read ends the scan.
    for (uint64_t r = first; r < first + std::max<uint32_t>(1, request.MomentRecords); ++r) {
        if (!source.ReadRecord(r, record))
            break;
        if (const char letter = EventLetterOfRecord(record))
            return letter;
    }
    // Reached when no record at the moment names an event.
    switch (ClassifyName(source.Path().filename().string())) {
    case KindParking:
        return 'P';
    case KindParkingT:
        return 'T';
    default:
        return 'A';
    }
}

// The clip's records, read part by part.
bool ReadClipRecords(const std::vector<ClipSource*>& sources, const ClipSpan& span,
                     std::vector<uint8_t>& out, std::string& error) {
    // Each part's records, from FirstRecord up to but not including EndRecord, are appended in the
    // span's order.
    out.clear();
    std::vector<uint8_t> part;
    for (const ClipPart& p : span.Parts) {
        const ClipSource& source = *sources[p.Source];
        if (!source.ReadRecords(p.FirstRecord, p.EndRecord - p.FirstRecord, part)) {
            error = source.Path().string() + " cannot be read: its recorder data is cut short";
            return false;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    return true;
}

std::string TrackDocument(const std::vector<uint8_t>& records, const std::string& name) {
    GpsSampleList samples;
    // Each whole record is decoded with its index in the clip, then the samples are split and
    // written as GPX under the given name.
    for (size_t r = 0; r * kUdatRecordSize < records.size(); ++r)
        samples.push_back(
            DecodeGpsPart(records.data() + r * kUdatRecordSize, static_cast<int32_t>(r)));
    return FormatTrack(SplitTrack(samples), TrackFormat::Gpx, name);
}

// The refusals that come before anything is written.
std::string CheckOutputs(const Sources& sources, const ClipResult& result, uint64_t bytes) {
    // Neither the movie nor the track may be the same file as any of the sources.
    for (const fs::path& output : {result.Movie, result.Track}) {
        for (const auto& source : sources) {
            if (OutputFile::IsSameFile(source->Path(), output))
                return "the output " + output.string() + " is one of the recordings";
        }
    }
    // A bare file name is checked against the current folder; the movie's whole size must be
    // strictly less than the free space.
    const fs::path folder = result.Movie.has_parent_path() ? result.Movie.parent_path() : ".";
    if (bytes >= FreeSpaceAt(folder))
        return "not enough free space for " + result.Movie.string();
    return {};
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; only a definite
    // not-found reads as absent.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

} // namespace

char EventLetterOfRecord(const uint8_t* record) {
    // The checks run in a fixed order and the first that holds decides: an axis letter (S when
    // parking, else G), then M, then P, then O and R from the two nibbles of byte 123.
    const bool parking = record[76] == 'D';
    const uint8_t axis = record[73];
    const int high = record[123] >> 4;
    const int low = record[123] & 15;
    if (axis == 'X' || axis == 'Y' || axis == 'Z')
        return parking ? 'S' : 'G';
    if (record[72] == 'D' || record[75] == 'D')
        return 'M';
    if (parking)
        return 'P';
    if (high == 10 && low == 9)
        return 'O';
    if ((high == 8 || high == 9) && low == 8)
        return 'R';
    return 0;
}

std::string ClipFileName(const DateTime& t, char kindLetter) {
    char name[64];
    // The year is written with two digits; the 64-byte buffer holds the whole name.
    std::snprintf(name, sizeof name, "%02d%02d%02d_%02d%02d%02d_%c.MOV", t.Year % 100, t.Month,
                  t.Day, t.Hour, t.Minute, t.Second, kindLetter);
    return name;
}

std::optional<ClipMoment> FindClipMoment(const std::vector<fs::path>& recordings,
                                         const DateTime& time, std::string& error) {
    const int64_t wanted = WallClockSeconds(time);
    // The recording that started last at or before the time holds it, if any does.
    std::optional<size_t> holder;
    std::unique_ptr<BoxTree> holderTree;
    int64_t holderStart = 0;
    for (size_t i = 0; i < recordings.size(); ++i) {
        std::unique_ptr<BoxTree> tree = LoadBoxTree(recordings[i], false);
        DateTime first;
        // Recordings that fail to load, or give no nonzero first record time, are skipped.
        if (!tree || !FirstRecordTime(*tree, first) || first.IsZero())
            continue;
        const int64_t start = WallClockSeconds(first);
        // With >=, a later recording in the list that starts in the same second replaces an
        // earlier one.
        if (start <= wanted && (!holder || start >= holderStart)) {
            holder = i;
            holderStart = start;
            holderTree = std::move(tree);
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.Year, time.Month,
                  time.Day, time.Hour, time.Minute, time.Second);
    // Set before any return, so every empty result carries it.
    error = std::string("no recording holds ") + text;
    if (!holder || holderTree->Udat.empty())
        return std::nullopt;
    const BoxNode& udat = *holderTree->Udat.front();
    // Reads no more records than the smaller of the header count and what the original payload
    // holds past the record offset.
    const uint64_t count =
        udat.PayloadSizeOriginal < kUdatRecordsOffset
            ? 0
            : std::min(udat.RecordCount,
                       (udat.PayloadSizeOriginal - kUdatRecordsOffset) / kUdatRecordSize);
    std::vector<uint8_t> records(count * kUdatRecordSize);
    if (count > 0 && !ReadPayload(udat, kUdatRecordsOffset, records.data(), records.size())) {
        error = recordings[*holder].string() + " cannot be read: its recorder data is cut short";
        return std::nullopt;
    }
    RecordedTimeConverter times;
    std::optional<ClipMoment> moment;
    for (uint64_t r = 0; r < count; ++r) {
        const uint8_t* record = records.data() + r * kUdatRecordSize;
        // Each record's time comes from its bytes at 31 and 44; one converter is used for the
        // whole scan.
        const int64_t at = WallClockSeconds(times.Convert(record + 31, record + 44));
        // The first record telling the wanted second starts the moment at r × 100 ms, and each
        // consecutive match adds a record: records 40 to 49 give Ms 4000 and Records 10. The scan
        // stops at the first later record that tells another second.
        if (at == wanted) {
            if (!moment)
                moment = ClipMoment{*holder, r * 100, 0};
            ++moment->Records;
        } else if (moment) {
            break;
        }
    }
    return moment;
}

namespace {

// Where the moment is in its recording, in milliseconds.
uint64_t MomentMsOf(const ClipRequest& request, const ClipSource& source) {
    if (!request.MomentFrame)
        return request.MomentMs;
    // The viewer counts frames of the period it takes from the first picture's duration in
    // the recorder's 90 kHz clock.
    const SampleTable& pictures = source.Video().Table;
    // delta is 0 with fewer than two pictures, and period is 0 when delta is 0 or longer than one
    // second of the 90 kHz clock, which puts the moment at 0.
    const uint64_t delta = pictures.Count() > 1 ? pictures.TimeOf(1) - pictures.TimeOf(0) : 0;
    const uint64_t period = delta > 0 && delta <= 90000 ? 90000 / delta : 0;
    return uint64_t{*request.MomentFrame} * period;
}

void Describe(const Sources& sources, const ClipSpan& span, ClipResult& result) {
    result.StartMs = span.StartMs;
    result.EndMs = span.EndMs;
    result.Records = span.Records();
    for (const ClipPart& part : span.Parts) {
        // Samples holds a half-open range for each track; only the video track's range counts as
        // pictures.
        const size_t video = sources[part.Source]->VideoIndex();
        result.Pictures += part.Samples[video].second - part.Samples[video].first;
    }
}

// Writes the clip and its track and gives them their names together.
void WriteFiles(const ClipRequest& request, ClipWriter& writer, const std::string& document,
                const ClipProgress& progress, ClipResult& result) {
    OutputFile movie;
    OutputFile track;
    movie.SetDurable(request.Flush);
    track.SetDurable(request.Flush);
    // Passes progress on only when a callback was given.
    const auto report = [&progress](uint64_t done, uint64_t total) {
        if (progress)
            progress(static_cast<int64_t>(done), static_cast<int64_t>(total));
    };
    std::string error;
    // The small track goes first and on its way to the storage, so that the clip's flush
    // takes it along.
    bool written = track.Create(result.Track, request.Overwrite) && track.Write(document);
    if (written)
        track.StartWriteBack();
    written = written && movie.Create(result.Movie, request.Overwrite) &&
              writer.Write(movie, report, request.Running, error);
    if (!written) {
        result.Stopped = IsStopped(request);
        // The movie's error is preferred, then the track's, then the writer's message.
        result.Error = movie.Failed() ? movie.Error() : track.Failed() ? track.Error() : error;
        return; // both temporaries go with their writers
    }
    // The clip and its track come as a pair or not at all.
    if (!OutputFile::CommitTogether(movie, track)) {
        result.Error = movie.Failed() ? movie.Error() : track.Error();
        return;
    }
    // Ok is set only after both files were committed.
    result.Ok = true;
}

} // namespace

ClipResult ExportClip(const ClipRequest& request, const ClipProgress& progress) {
    // These refusals come before any recording is loaded.
    if (request.Moment >= request.Recordings.size())
        return Refuse("the moment lies in no recording");
    if (request.Output.empty())
        return Refuse("no output given");
    if (request.Before < 0 || request.After < 0)
        return Refuse("the seconds before and after the moment cannot be negative");
    Sources sources;
    sources.push_back(std::make_unique<ClipSource>());
    std::string error;
    if (!sources.front()->Load(request.Recordings[request.Moment], error))
        return Refuse(error);
    const uint64_t momentMs = MomentMsOf(request, *sources.front());
    ClipResult result;
    // The moment's source stays at index 0 until TakeNeighbours pushes earlier recordings in front
    // of it.
    size_t moment = 0;
    TakeNeighbours(request, sources, moment, static_cast<double>(momentMs) / 1000.0, result.Note);

    // The same sources, as const pointers for planning and as non-const ones for reading and
    // writing.
    std::vector<const ClipSource*> planned;
    std::vector<ClipSource*> writable;
    for (const auto& source : sources) {
        planned.push_back(source.get());
        writable.push_back(source.get());
    }
    ClipSpan span;
    std::vector<uint8_t> records;
    if (!PlanClipSpan(planned, moment, momentMs, request.Before, request.After, span, error) ||
        !ReadClipRecords(writable, span, records, error)) {
        return Refuse(error);
    }
    if (records.empty())
        return Refuse(sources[moment]->Path().string() + " holds no recorder records there");
    Describe(sources, span, result);

    // The name comes from the clip's first record, not from the moment's.
    const std::string name = ClipFileName(DecodeGpsPart(records.data(), 0).LocalTime,
                                          KindLetterAt(request, *sources[moment], momentMs));
    std::error_code ec;
    // An existing folder gets the generated name inside it; any other path is used as given.
    result.Movie = fs::is_directory(request.Output, ec) ? request.Output / name : request.Output;
    result.Track = fs::path(result.Movie).replace_extension(".gpx");

    ClipWriter writer(writable, span);
    if (!writer.Prepare(error)) {
        result.Error = error;
        return result;
    }
    // Prepare must succeed first, since the free-space check needs the writer's size.
    result.Error = CheckOutputs(sources, result, writer.Size());
    const bool exists = Exists(result.Movie) || Exists(result.Track);
    // A plan or a refusal reports whether either file exists; a plan is Ok even when they do.
    if (!result.Error.empty() || request.PlanOnly) {
        result.Exists = exists;
        result.Ok = result.Error.empty();
        return result;
    }
    // An existing movie or track is refused unless Overwrite is set; the message names the movie
    // when both exist.
    if (exists && !request.Overwrite) {
        result.Exists = true;
        result.Error = "the output " +
                       (Exists(result.Movie) ? result.Movie : result.Track).string() + " exists";
        return result;
    }
    // The track inside the GPX is named after the movie's file name without its extension.
    WriteFiles(request, writer, TrackDocument(records, result.Movie.stem().string()), progress,
               result);
    return result;
}

} // namespace kestrel
