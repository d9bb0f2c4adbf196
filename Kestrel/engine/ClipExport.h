#pragma once
// The incident clip: the span from B seconds before to A seconds after a moment, written as
// one recorder movie without re-encoding (across consecutive recordings, cut at key
// pictures), with exactly the recorder's records of that span, named after its first record,
// and its track beside it as GPX. Written in full or not at all; the recordings are only read.
#include "engine/DateTime.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

using ClipProgress = std::function<void(int64_t done, int64_t total)>;

inline constexpr double kClipDefaultSeconds = 15.0;

struct ClipRequest {
    // The source's recordings in their order (a folder's list, a card's recordings); the
    // neighbours of the moment's recording are taken when the span reaches into them.
    std::vector<std::filesystem::path> Recordings;
    size_t Moment = 0;                   // the recording that holds the moment
    uint64_t MomentMs = 0;               // where in it, from its start
    // Or the viewer's frame number there (overrides MomentMs): frames of the period the
    // viewer takes from the recording's first picture.
    std::optional<uint32_t> MomentFrame;
    double Before = kClipDefaultSeconds;
    double After = kClipDefaultSeconds;
    // A folder: the clip is named there after its first record. Anything else: the file.
    std::filesystem::path Output;
    // The event's kind letter for the name; 0: the records at the moment tell it.
    char KindLetter = 0;
    uint32_t MomentRecords = 1; // the records that make up the moment
    bool Overwrite = false;     // replace an existing clip
    bool Flush = true;          // on the storage before success is reported
    // Only plan: the result names the files and tells whether they exist; nothing is written.
    bool PlanOnly = false;
    const std::atomic<int>* Running = nullptr; // cleared from outside: the job stops
};

struct ClipResult {
    bool Ok = false;
    bool Exists = false;  // the output exists (refused unless it may be replaced)
    bool Stopped = false; // told to stop; nothing was left behind
    std::string Error;
    std::filesystem::path Movie; // what was (or would have been) written
    std::filesystem::path Track;
    int64_t StartMs = 0; // the clip's first picture, from the moment
    int64_t EndMs = 0;   // its end, from the moment
    uint64_t Pictures = 0;
    uint64_t Records = 0;
    // Why the span stops short of what was asked (a recording that does not follow).
    std::string Note;
};

ClipResult ExportClip(const ClipRequest& request, const ClipProgress& progress = {});

// Where a recorder time is: the recording and the place in it of the first record that
// tells that second, and how many records tell it.
struct ClipMoment {
    size_t Recording = 0;
    uint64_t Ms = 0;
    uint32_t Records = 0;
};
// None, with the reason, when no recording of the list tells that time.
std::optional<ClipMoment> FindClipMoment(const std::vector<std::filesystem::path>& recordings,
                                         const DateTime& time, std::string& error);

// "YYMMDD_HHMMSS_" of the first record, the kind letter and ".MOV", as the recorder names
// its files.
std::string ClipFileName(const DateTime& firstRecord, char kindLetter);
// The recording kind's letter of an event in one 124-byte record (G impact, S parking
// impact, M manual or emergency stop, P parking, O speed camera, R radar); 0 for none.
char EventLetterOfRecord(const uint8_t* record);

} // namespace kestrel
