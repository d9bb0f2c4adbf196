#pragma once
// The sample tables of one track ("stbl": times, composition offsets, key pictures, sizes and
// chunks) in a form that can be asked where a sample lies in time and in the file, and that
// can be built again from slices of other tracks' tables. The clip export reads the
// recordings' tables with it and writes the clip's.
#include "engine/BoxTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

class SampleTable {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // One chunk: samples stored one after the other from `Offset`.
    struct Chunk {
        uint64_t Offset = 0;
        uint32_t FirstSample = 0; // counted from 0
        uint32_t Count = 0;
        uint32_t Description = 1; // sample description index
    };
    // Bytes of a source file that a built table's chunk is made of.
    struct Piece {
        size_t Source = 0;   // the caller's number of the source file
        uint64_t Offset = 0; // in the source file
        uint64_t Length = 0;
        size_t Chunk = 0; // the chunk of the built table that holds them
    };

    // Reads the tables below a track's "stbl" node. False, with the reason, when a table is
    // missing, cut short or inconsistent with the others, or when the track carries a table
    // that a cut would leave wrong.
    bool Read(const BoxNode& stbl, std::string& error);

    uint32_t Count() const { return count_; }
    // Decode time of a sample (Count() gives the track's duration), in media units.
    uint64_t TimeOf(uint32_t sample) const;
    uint64_t Duration() const { return TimeOf(count_); }
    // The sample being decoded at `time`: the last one that starts at or before it; Count()
    // at or past the end.
    uint32_t SampleAt(uint64_t time) const;
    // The first sample that starts at or after `time`; Count() when none does.
    uint32_t FirstStartingAtOrAfter(uint64_t time) const;
    bool IsSync(uint32_t sample) const;
    // The last key picture at or before `sample`; kNone when there is none.
    uint32_t SyncAtOrBefore(uint32_t sample) const;
    // The first key picture at or after `sample`; Count() when there is none.
    uint32_t SyncAtOrAfter(uint32_t sample) const;
    // True when pictures are shown in another order than they are decoded.
    bool Reorders() const { return !composition_.empty(); }
    uint32_t SizeOf(uint32_t sample) const;
    const std::vector<Chunk>& Chunks() const { return chunks_; }

    // Appends samples [begin, end) of `source` to this (built) table; their bytes are added to
    // `pieces`, numbered `sourceNumber`.
    void Append(const SampleTable& source, uint32_t begin, uint32_t end, size_t sourceNumber,
                std::vector<Piece>& pieces);
    // Sets where a built chunk's samples are in the written file.
    void PlaceChunk(size_t chunk, uint64_t offset) { chunks_[chunk].Offset = offset; }

    // The payloads of the built tables, and the boxes to write, in the usual order: stts,
    // ctts (when pictures are reordered), stss (when not every sample is a key picture or the
    // source had the table), stsc, stsz, and stco, or co64 when an offset needs 64 bits.
    std::vector<BoxNode> Boxes(int depth, const platform::FileMapping* source) const;

  private:
    struct TimeRun {
        uint32_t Count = 0;
        uint32_t Delta = 0;
        uint32_t FirstSample = 0;
        uint64_t FirstTime = 0;
    };
    struct OffsetRun {
        uint32_t Count = 0;
        uint32_t Offset = 0; // as stored: signed in version 1, unsigned in version 0
    };

    bool ReadTimes(const BoxNode& stts, std::string& error);
    bool ReadSizes(const BoxNode& stsz, std::string& error);
    bool ReadChunks(const BoxNode& stsc, const BoxNode& offsets, std::string& error);
    bool ReadSync(const BoxNode& stss, std::string& error);
    bool ReadComposition(const BoxNode& ctts, std::string& error);
    uint64_t BytesBefore(const Chunk& chunk, uint32_t sample) const;
    void AddTimes(uint32_t firstSample, uint32_t count, uint32_t delta);
    void AddComposition(uint32_t count, uint32_t offset);

    uint32_t count_ = 0;
    std::vector<TimeRun> times_;
    uint32_t fixedSize_ = 0;      // every sample's size, or 0: one size per sample
    std::vector<uint32_t> sizes_; // when fixedSize_ is 0
    std::vector<Chunk> chunks_;
    bool hasSyncTable_ = false;  // the track (or one it was built from) has the table
    bool allSync_ = true;        // every sample is a key picture; sync_ is then empty
    std::vector<uint32_t> sync_; // counted from 0, ascending
    std::vector<OffsetRun> composition_;
    uint8_t compositionVersion_ = 0;
};

} // namespace kestrel
