/*
 * Reads a track's sample tables from a box tree into run-length and per-sample vectors, answers
 * where a sample lies in time, in the key-picture list and in the file, and builds new tables by
 * appending slices of other tables before writing them back as boxes. Read starts from a default
 * table and reads stsz first, because the number of samples it holds is what every other table is
 * checked against. Append keeps runs merged, numbers new samples after the ones already held and
 * reports each kept byte range as a Piece. Chunks it adds have offset 0 until PlaceChunk sets
 * them, so Boxes writes real offsets only after placement.
 */
#include "engine/SampleTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian read with no bounds check: the caller has made sure that `at + 4` is within the
// bytes. For example, 00 00 01 02 gives 258.
uint32_t Get32(const Bytes& bytes, size_t at) {
    const uint8_t* p = bytes.data() + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// High word first, as the tables store 64-bit chunk offsets.
uint64_t Get64(const Bytes& bytes, size_t at) {
    return (uint64_t{Get32(bytes, at)} << 32) | Get32(bytes, at + 4);
}

// Appends the four bytes most significant first, mirroring Get32.
void Put32(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void Put64(Bytes& bytes, uint64_t value) {
    Put32(bytes, static_cast<uint32_t>(value >> 32));
    Put32(bytes, static_cast<uint32_t>(value));
}

// A full-box table: version and flags, an entry count at `countAt`, then the entries. The
// entries present must be exactly the ones the count announces.
bool Entries(const BoxNode& node, size_t countAt, size_t entrySize, uint32_t& count) {
    // The size must match exactly: stts with a count of 3 at offset 4 and 8-byte entries needs 4 +
    // 4 + 24 = 32 bytes. The product is taken in 64 bits so a huge count cannot wrap.
    if (!node.Payload || node.Payload->size() < countAt + 4)
        return false;
    count = Get32(*node.Payload, countAt);
    return node.Payload->size() == countAt + 4 + uint64_t{count} * entrySize;
}

// Returns the first child of that type; any later duplicate is ignored.
const BoxNode* Child(const BoxNode& parent, const char* type) {
    for (const BoxNode& child : parent.Children) {
        if (child.Is(type))
            return &child;
    }
    return nullptr;
}

// A table that only describes the samples as they are; a cut leaves it right.
bool IsCarriedTable(const BoxNode& node) {
    // Read refuses a table whose child is of any type outside this list.
    for (const char* type : {"stsd", "stts", "ctts", "stss", "stsc", "stsz", "stco", "co64"}) {
        if (node.Is(type))
            return true;
    }
    return false;
}

// A raw node holding the given bytes, with its payload size, original size and copied size all set
// to their length.
BoxNode TableBox(const char* type, Bytes payload, int depth, const platform::FileMapping* source) {
    BoxNode node;
    node.Depth = depth;
    node.Raw = 1;
    std::memcpy(node.Name, type, 4);
    node.Source = source;
    node.PayloadSize = node.PayloadSizeOriginal = node.CopiedSize = payload.size();
    node.Payload = std::move(payload);
    return node;
}

// Version byte followed by three zero flag bytes.
Bytes FullBoxHead(uint8_t version = 0) {
    return {version, 0, 0, 0};
}

} // namespace

bool SampleTable::Read(const BoxNode& stbl, std::string& error) {
    *this = SampleTable{};
    for (const BoxNode& table : stbl.Children) {
        if (!IsCarriedTable(table)) {
            error = std::string("its picture index holds a '") + table.Name +
                    "' table that a cut would leave wrong";
            return false;
        }
    }
    const BoxNode* stts = Child(stbl, "stts");
    const BoxNode* stsz = Child(stbl, "stsz");
    const BoxNode* stsc = Child(stbl, "stsc");
    const BoxNode* offsets = Child(stbl, "stco");
    // stco is taken when both offset tables are present.
    if (!offsets)
        offsets = Child(stbl, "co64");
    if (!stts || !stsz || !stsc || !offsets) {
        error = "its picture index is incomplete";
        return false;
    }
    // ReadSizes must come first because it sets count_, which the time and chunk readers compare
    // against. The || stops at the first failure, keeping its message.
    if (!ReadSizes(*stsz, error) || !ReadTimes(*stts, error) ||
        !ReadChunks(*stsc, *offsets, error)) {
        return false;
    }
    // Without an stss, allSync_ stays true and every sample counts as a key picture.
    if (const BoxNode* stss = Child(stbl, "stss"); stss && !ReadSync(*stss, error))
        return false;
    if (const BoxNode* ctts = Child(stbl, "ctts"); ctts && !ReadComposition(*ctts, error))
        return false;
    return true;
}

bool SampleTable::ReadSizes(const BoxNode& stsz, std::string& error) {
    if (!stsz.Payload || stsz.Payload->size() < 12) {
        error = "its picture index is cut short";
        return false;
    }
    const Bytes& p = *stsz.Payload;
    // Offsets 4 and 8 follow the version and flags. A fixed size means no per-sample list follows.
    fixedSize_ = Get32(p, 4);
    count_ = Get32(p, 8);
    if (fixedSize_ == 0) {
        // The 64-bit product keeps a large count from wrapping.
        if (p.size() != 12 + 4ull * count_) {
            error = "its picture index is cut short";
            return false;
        }
        sizes_.reserve(count_);
        for (size_t at = 12; at < p.size(); at += 4)
            sizes_.push_back(Get32(p, at));
    }
    return true;
}

bool SampleTable::ReadTimes(const BoxNode& stts, std::string& error) {
    uint32_t entries = 0;
    if (!Entries(stts, 4, 8, entries)) {
        error = "its picture index is cut short";
        return false;
    }
    uint64_t samples = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t count = Get32(*stts.Payload, 8 + 8 * size_t{i});
        const uint32_t delta = Get32(*stts.Payload, 12 + 8 * size_t{i});
        // An entry that would overshoot count_ is still counted, so the check below fails instead
        // of timing samples that do not exist.
        if (samples + count > count_) {
            samples += count;
            break;
        }
        AddTimes(static_cast<uint32_t>(samples), count, delta);
        samples += count;
    }
    if (samples != count_) {
        error = "its picture index does not time every picture";
        return false;
    }
    return true;
}

// Runs of equal delta are merged. A new run starts where the last one ends: after {3 samples,
// delta 10, time 0}, adding 2 samples of delta 20 gives a run starting at time 30.
void SampleTable::AddTimes(uint32_t firstSample, uint32_t count, uint32_t delta) {
    if (count == 0)
        return;
    if (!times_.empty() && times_.back().Delta == delta) {
        times_.back().Count += count;
        return;
    }
    const uint64_t start = times_.empty() ? 0
                                          : times_.back().FirstTime +
                                                uint64_t{times_.back().Count} * times_.back().Delta;
    times_.push_back({count, delta, firstSample, start});
}

bool SampleTable::ReadChunks(const BoxNode& stsc, const BoxNode& offsets, std::string& error) {
    const bool wide = offsets.Is("co64");
    uint32_t chunkCount = 0, entries = 0;
    if (!Entries(offsets, 4, wide ? 8 : 4, chunkCount) || !Entries(stsc, 4, 12, entries)) {
        error = "its picture index is cut short";
        return false;
    }
    const Bytes& map = *stsc.Payload;
    uint64_t sample = 0;
    chunks_.reserve(chunkCount);
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t first = Get32(map, 8 + 12 * size_t{e});
        const uint32_t perChunk = Get32(map, 12 + 12 * size_t{e});
        const uint32_t description = Get32(map, 16 + 12 * size_t{e});
        // The last chunk of an entry (1-based, inclusive) is the next entry's first minus one, or
        // the final chunk. A next first of 0 wraps to a huge value in 64 bits and is refused
        // below.
        const uint64_t last =
            e + 1 < entries ? Get32(map, 8 + 12 * size_t{e + 1}) - uint64_t{1} : chunkCount;
        // Entries must cover the chunks in order with no gap. With 5 chunks, entries (first 1, 5
        // per chunk) and (first 4, 2 per chunk) give chunks 1–3 five samples each and chunks 4–5
        // two each, 19 in all, which must equal count_.
        if (first == 0 || first - 1 != chunks_.size() || last < first || last > chunkCount) {
            error = "its picture index does not place its pictures";
            return false;
        }
        for (uint64_t c = first - 1; c < last; ++c) {
            const uint64_t at = 8 + c * (wide ? 8 : 4);
            const uint64_t offset =
                wide ? Get64(*offsets.Payload, at) : Get32(*offsets.Payload, at);
            // Checked before each chunk so FirstSample never passes count_ or wraps.
            if (sample + perChunk > count_) {
                error = "its picture index does not place its pictures";
                return false;
            }
            chunks_.push_back({offset, static_cast<uint32_t>(sample), perChunk, description});
            sample += perChunk;
        }
    }
    if (chunks_.size() != chunkCount || sample != count_) {
        error = "its picture index does not place its pictures";
        return false;
    }
    return true;
}

// Even an empty stss turns off allSync_. Numbers are 1-based and must rise strictly; they are
// stored 0-based.
bool SampleTable::ReadSync(const BoxNode& stss, std::string& error) {
    uint32_t entries = 0;
    if (!Entries(stss, 4, 4, entries)) {
        error = "its picture index is cut short";
        return false;
    }
    hasSyncTable_ = true;
    allSync_ = false;
    sync_.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t number = Get32(*stss.Payload, 8 + 4 * size_t{i});
        if (number == 0 || number > count_ || (!sync_.empty() && number - 1 <= sync_.back())) {
            error = "its list of key pictures is damaged";
            return false;
        }
        sync_.push_back(number - 1);
    }
    return true;
}

bool SampleTable::ReadComposition(const BoxNode& ctts, std::string& error) {
    uint32_t entries = 0;
    if (!Entries(ctts, 4, 8, entries)) {
        error = "its picture index is cut short";
        return false;
    }
    // The version is the first byte of the full-box head; it decides how Offset is read.
    compositionVersion_ = (*ctts.Payload)[0];
    uint64_t samples = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t count = Get32(*ctts.Payload, 8 + 8 * size_t{i});
        // Summed in 64 bits, so many large counts cannot wrap around to match count_.
        samples += count;
        composition_.push_back({count, Get32(*ctts.Payload, 12 + 8 * size_t{i})});
    }
    if (samples != count_) {
        error = "its picture index does not order every picture";
        return false;
    }
    return true;
}

// Finds the last run starting at or before the sample and clamps within that run, so
// TimeOf(count_) is the end time. With runs {3, delta 10, time 0} and {2, delta 20, time 30},
// TimeOf(5) gives 30 + 2 × 20 = 70.
uint64_t SampleTable::TimeOf(uint32_t sample) const {
    if (times_.empty())
        return 0;
    auto run = std::upper_bound(times_.begin(), times_.end(), sample,
                                [](uint32_t s, const TimeRun& r) { return s < r.FirstSample; });
    if (run != times_.begin())
        --run;
    const uint32_t within = std::min(sample - run->FirstSample, run->Count);
    return run->FirstTime + uint64_t{within} * run->Delta;
}

// With the runs above, time 45 falls in the second run: (45 − 30) / 20 = 0, giving sample 3.
uint32_t SampleTable::SampleAt(uint64_t time) const {
    if (time >= Duration())
        return count_;
    auto run = std::upper_bound(times_.begin(), times_.end(), time,
                                [](uint64_t t, const TimeRun& r) { return t < r.FirstTime; });
    if (run != times_.begin())
        --run;
    // Runs of the same start (a zero delta) give their last sample.
    while (run + 1 != times_.end() && (run + 1)->FirstTime == run->FirstTime)
        ++run;
    // A zero-delta run spans no time, so its last sample is the one decoded there.
    const uint64_t within = run->Delta == 0 ? run->Count - 1 : (time - run->FirstTime) / run->Delta;
    return run->FirstSample + static_cast<uint32_t>(std::min<uint64_t>(within, run->Count - 1));
}

// With the runs above, time 35 maps to sample 3, which starts at 30, so sample 4 is returned.
uint32_t SampleTable::FirstStartingAtOrAfter(uint64_t time) const {
    const uint32_t sample = SampleAt(time);
    if (sample >= count_)
        return count_;
    return TimeOf(sample) >= time ? sample : sample + 1;
}

// binary_search relies on sync_ staying ascending.
bool SampleTable::IsSync(uint32_t sample) const {
    return allSync_ || std::binary_search(sync_.begin(), sync_.end(), sample);
}

// When every sample is a key picture, the sample itself is the answer if it exists.
uint32_t SampleTable::SyncAtOrBefore(uint32_t sample) const {
    if (allSync_)
        return sample < count_ ? sample : kNone;
    auto it = std::upper_bound(sync_.begin(), sync_.end(), sample);
    return it == sync_.begin() ? kNone : *(it - 1);
}

uint32_t SampleTable::SyncAtOrAfter(uint32_t sample) const {
    if (allSync_)
        return std::min(sample, count_);
    auto it = std::lower_bound(sync_.begin(), sync_.end(), sample);
    return it == sync_.end() ? count_ : *it;
}

// No bounds check: the sample must be below count_.
uint32_t SampleTable::SizeOf(uint32_t sample) const {
    return fixedSize_ != 0 ? fixedSize_ : sizes_[sample];
}

// Offset within the chunk of `sample`: a product for fixed sizes, otherwise a sum over the chunk's
// earlier samples.
uint64_t SampleTable::BytesBefore(const Chunk& chunk, uint32_t sample) const {
    if (fixedSize_ != 0)
        return uint64_t{fixedSize_} * (sample - chunk.FirstSample);
    uint64_t bytes = 0;
    for (uint32_t s = chunk.FirstSample; s < sample; ++s)
        bytes += sizes_[s];
    return bytes;
}

void SampleTable::AddComposition(uint32_t count, uint32_t offset) {
    if (count == 0)
        return;
    if (!composition_.empty() && composition_.back().Offset == offset)
        composition_.back().Count += count;
    else
        composition_.push_back({count, offset});
}

void SampleTable::Append(const SampleTable& source, uint32_t begin, uint32_t end,
                         size_t sourceNumber, std::vector<Piece>& pieces) {
    // An empty or inverted range after clamping adds nothing.
    end = std::min(end, source.count_);
    if (begin >= end)
        return;
    // Samples already held; appended ones are numbered from here.
    const uint32_t base = count_;
    const uint32_t added = end - begin;

    // Times, run by run.
    for (const TimeRun& run : source.times_) {
        // Each source run is clipped to [begin, end). With runs {3, delta 10, first 0} and {2,
        // delta 20, first 3}, begin 2 and end 4 add one sample of delta 10, then one of delta 20.
        const uint32_t from = std::max(begin, run.FirstSample);
        const uint32_t to = std::min(end, run.FirstSample + run.Count);
        if (from < to)
            AddTimes(base + (from - begin), to - from, run.Delta);
    }
    // Composition offsets: a part without them shows its pictures as decoded.
    if (source.Reorders() || Reorders()) {
        // When only the source reorders, the earlier samples get a zero-offset run of `base`
        // samples, and the version is taken from the source; with base 0 AddComposition adds
        // nothing.
        if (!Reorders()) {
            compositionVersion_ = source.compositionVersion_;
            AddComposition(base, 0);
        }
        if (!source.Reorders()) {
            AddComposition(added, 0);
        } else {
            // OffsetRun holds no first sample, so the running total gives where each run begins.
            uint32_t first = 0;
            for (const OffsetRun& run : source.composition_) {
                const uint32_t from = std::max(begin, first);
                const uint32_t to = std::min(end, first + run.Count);
                if (from < to)
                    AddComposition(to - from, run.Offset);
                first += run.Count;
            }
        }
    }
    // Sizes: one for all while every part has the same one.
    if (base == 0 && sizes_.empty())
        fixedSize_ = source.fixedSize_;
    // A part with a different fixed size (or per-sample sizes) spells out the earlier samples: ten
    // of 100 bytes then parts of 120 become a per-sample list.
    if (fixedSize_ != 0 && fixedSize_ != source.fixedSize_) {
        sizes_.assign(base, fixedSize_);
        fixedSize_ = 0;
    }
    if (fixedSize_ == 0) {
        for (uint32_t s = begin; s < end; ++s)
            sizes_.push_back(source.SizeOf(s));
    }
    // Key pictures.
    hasSyncTable_ = hasSyncTable_ || source.hasSyncTable_;
    bool allKeys = true;
    // Skipped when the source marks every sample as a key picture.
    for (uint32_t s = begin; s < end && allKeys && !source.allSync_; ++s)
        allKeys = source.IsSync(s);
    // The first part with a non-key sample turns the implicit "all keys" into an explicit list of
    // every earlier sample.
    if (allSync_ && !allKeys) {
        for (uint32_t s = 0; s < base; ++s)
            sync_.push_back(s);
        allSync_ = false;
    }
    if (!allSync_) {
        for (uint32_t s = begin; s < end; ++s) {
            // Shifted into the new numbering; the list stays ascending because every earlier entry
            // is below base.
            if (source.IsSync(s))
                sync_.push_back(base + s - begin);
        }
    }
    // Chunks: each one met keeps the samples of it that are kept.
    auto chunk =
        std::upper_bound(source.chunks_.begin(), source.chunks_.end(), begin,
                         [](uint32_t s, const Chunk& c) { return s < c.FirstSample + c.Count; });
    // upper_bound finds the first chunk whose end passes begin, relying on chunks ordered by first
    // sample.
    for (; chunk != source.chunks_.end() && chunk->FirstSample < end; ++chunk) {
        const uint32_t from = std::max(begin, chunk->FirstSample);
        const uint32_t to = std::min(end, chunk->FirstSample + chunk->Count);
        if (from >= to)
            continue;
        // For a chunk at 1000 with sample sizes 50, 60 and 70 where `from` is the second sample,
        // the piece starts at 1050.
        const uint64_t offset = chunk->Offset + source.BytesBefore(*chunk, from);
        uint64_t length = 0;
        for (uint32_t s = from; s < to && source.fixedSize_ == 0; ++s)
            length += source.sizes_[s];
        if (source.fixedSize_ != 0)
            length = uint64_t{source.fixedSize_} * (to - from);
        pieces.push_back({sourceNumber, offset, length, chunks_.size()});
        // Offset 0 until PlaceChunk; the piece's Chunk index ties its bytes to this chunk.
        chunks_.push_back({0, base + (from - begin), to - from, chunk->Description});
    }
    // Updated last, since everything above numbers new samples from base.
    count_ = base + added;
}

std::vector<BoxNode> SampleTable::Boxes(int depth, const platform::FileMapping* source) const {
    std::vector<BoxNode> boxes;
    Bytes stts = FullBoxHead();
    Put32(stts, static_cast<uint32_t>(times_.size()));
    for (const TimeRun& run : times_) {
        Put32(stts, run.Count);
        Put32(stts, run.Delta);
    }
    boxes.push_back(TableBox("stts", std::move(stts), depth, source));
    if (Reorders()) {
        Bytes ctts = FullBoxHead(compositionVersion_);
        Put32(ctts, static_cast<uint32_t>(composition_.size()));
        for (const OffsetRun& run : composition_) {
            Put32(ctts, run.Count);
            Put32(ctts, run.Offset);
        }
        boxes.push_back(TableBox("ctts", std::move(ctts), depth, source));
    }
    // A table that had stss but whose samples are all key pictures gets every sample listed, 1 to
    // count.
    if (hasSyncTable_ || !allSync_) {
        Bytes stss = FullBoxHead();
        if (allSync_) {
            Put32(stss, count_);
            for (uint32_t s = 0; s < count_; ++s)
                Put32(stss, s + 1);
        } else {
            Put32(stss, static_cast<uint32_t>(sync_.size()));
            for (uint32_t s : sync_)
                Put32(stss, s + 1);
        }
        boxes.push_back(TableBox("stss", std::move(stss), depth, source));
    }
    // One entry for each run of chunks that hold the same number of samples.
    Bytes stsc = FullBoxHead();
    // Placeholder entry count, patched below once the runs are known.
    Put32(stsc, 0);
    uint32_t runs = 0;
    // Chunk counts 5, 5, 5, 2, 2 with one description give two entries, (1, 5) and (4, 2).
    for (size_t c = 0; c < chunks_.size(); ++c) {
        if (c > 0 && chunks_[c].Count == chunks_[c - 1].Count &&
            chunks_[c].Description == chunks_[c - 1].Description) {
            continue;
        }
        Put32(stsc, static_cast<uint32_t>(c + 1));
        Put32(stsc, chunks_[c].Count);
        Put32(stsc, chunks_[c].Description);
        ++runs;
    }
    stsc[4] = static_cast<uint8_t>(runs >> 24);
    stsc[5] = static_cast<uint8_t>(runs >> 16);
    stsc[6] = static_cast<uint8_t>(runs >> 8);
    stsc[7] = static_cast<uint8_t>(runs);
    boxes.push_back(TableBox("stsc", std::move(stsc), depth, source));
    Bytes stsz = FullBoxHead();
    // Per-sample sizes follow only when the fixed size is 0.
    Put32(stsz, fixedSize_);
    Put32(stsz, count_);
    if (fixedSize_ == 0) {
        for (uint32_t size : sizes_)
            Put32(stsz, size);
    }
    boxes.push_back(TableBox("stsz", std::move(stsz), depth, source));
    uint64_t farthest = 0;
    for (const Chunk& chunk : chunks_)
        farthest = std::max(farthest, chunk.Offset);
    // co64 is used only when an offset exceeds 4,294,967,295; otherwise 32-bit stco entries are
    // written.
    const bool wide = farthest > std::numeric_limits<uint32_t>::max();
    Bytes offsets = FullBoxHead();
    Put32(offsets, static_cast<uint32_t>(chunks_.size()));
    for (const Chunk& chunk : chunks_) {
        if (wide)
            Put64(offsets, chunk.Offset);
        else
            Put32(offsets, static_cast<uint32_t>(chunk.Offset));
    }
    boxes.push_back(TableBox(wide ? "co64" : "stco", std::move(offsets), depth, source));
    return boxes;
}

} // namespace kestrel
