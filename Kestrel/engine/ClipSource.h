#pragma once
// One recording loaded for cutting a clip out of it: its box tree with copied tables, each
// track's sample tables and time scale, and where its recorder records are.
#include "engine/BoxTree.h"
#include "engine/DateTime.h"
#include "engine/SampleTable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

struct ClipTrack {
    BoxNode* Trak = nullptr; // in the source's tree
    SampleTable Table;
    uint32_t Timescale = 0;
    std::array<char, 5> Handler{}; // "vide", "soun", ...
    bool IsVideo() const { return std::string(Handler.data()) == "vide"; }
};

class ClipSource {
  public:
    // Loads the recording. False, with a sentence that names the file, when it cannot be
    // read or is not laid out as the recorder writes its movies (one picture track, tables a
    // cut can carry, plain edit lists, its recorder data).
    bool Load(const std::filesystem::path& path, std::string& error);

    const std::filesystem::path& Path() const { return path_; }
    BoxTree& Tree() { return *tree_; }
    const BoxTree& Tree() const { return *tree_; }
    std::vector<ClipTrack>& Tracks() { return tracks_; }
    const std::vector<ClipTrack>& Tracks() const { return tracks_; }
    const ClipTrack& Video() const { return tracks_[video_]; }
    size_t VideoIndex() const { return video_; }
    uint32_t MovieTimescale() const { return movieTimescale_; }
    // Records present in its recorder data (the stated count, cut to what the box holds).
    uint64_t RecordCount() const { return records_; }
    // The 124 bytes of record `r`; false when it cannot be read.
    bool ReadRecord(uint64_t r, uint8_t* out) const;
    // Records [first, first + count) in one read; false when they cannot be read.
    bool ReadRecords(uint64_t first, uint64_t count, std::vector<uint8_t>& out) const;
    // The local time of its first record; zero without records or time.
    const DateTime& FirstRecordTime() const { return firstTime_; }
    // The stored header the recorder data decodes to (the last of a chain), 28 bytes.
    const std::vector<uint8_t>& Header() const { return header_; }
    // Why `next` cannot follow this recording in one clip; empty when it can: the same tracks
    // recorded the same way, and its first record within a few seconds of this one's end.
    std::string CannotBeFollowedBy(const ClipSource& next) const;

  private:
    bool LoadTracks(std::string& error);
    bool LoadTrack(BoxNode& trak, std::string& error);
    bool LoadRecords(std::string& error);

    std::filesystem::path path_;
    std::unique_ptr<BoxTree> tree_;
    std::vector<ClipTrack> tracks_;
    size_t video_ = 0;
    uint32_t movieTimescale_ = 0;
    uint64_t records_ = 0;
    DateTime firstTime_;
    std::vector<uint8_t> header_;
};

} // namespace kestrel
