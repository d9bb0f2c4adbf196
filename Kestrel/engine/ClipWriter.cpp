/*
 * Writes one clip by re-serialising the box tree of the clip's first recording. Prepare must run
 * first. It merges the span's sample ranges into one table per track, collapses their media bytes
 * into sorted runs, rewrites durations and sizes in that tree in place, and places chunk offsets.
 * Write then emits the tree's top-level boxes, streaming the media box from the runs and the
 * recorder data box from each part's records. Fail keeps the first error, and Write reports it.
 */
#include "engine/ClipWriter.h"

#include "engine/SensorDecoder.h"

#include "platform/MappedView.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace kestrel {
namespace {

// Media are copied in pieces of this size; after each the piece starts on its way to the
// storage while the next one is copied, so that the flush at the end finds little to write.
constexpr uint64_t kPieceSize = 8ull << 20;
// Box sizes and every duration written here are 32-bit fields; larger values are refused before
// they are set.
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
// The media box starts with bytes that are not media; the clip keeps the first recording's.
constexpr uint64_t kMediaLead = 8;

// Writes the low 32 bits of `value` big-endian. SetDurations checks the range before each call.
void Set32(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

BoxNode* Child(BoxNode& parent, const char* type) {
    for (BoxNode& child : parent.Children) {
        if (child.Is(type))
            return &child;
    }
    return nullptr;
}

// Rounds down: 10 at scale 3 into scale 1000 gives 3 * 1000 + 1 * 1000 / 3 = 3333, and splitting
// off q avoids overflowing value * to.
uint64_t Rescale(uint64_t value, uint64_t from, uint64_t to) {
    const uint64_t q = value / from, r = value % from;
    return q * to + r * to / from;
}

} // namespace

// Only the first failure is kept, and an error reported by the output wins over the caller's text.
// Returning false lets callers write `return Fail(...)` or `ok = ... || Fail(...)`.
bool ClipWriter::Fail(std::string text) {
    if (failure_.empty())
        failure_ = out_ && out_->Failed() ? out_->Error() : std::move(text);
    return false;
}

bool ClipWriter::Prepare(std::string& error) {
    if (span_.Parts.empty() || sources_.empty()) {
        error = "the span holds no pictures";
        return false;
    }
    // The clip is built in this recording's tree, so Prepare changes that source's boxes for good.
    tree_ = &sources_[span_.Parts.front().Source]->Tree();
    // The order matters. Durations need the combined tables, and the sizes below need the media
    // byte total from CheckPieces.
    if (!BuildTables(error) || !CheckPieces(error) || !SetDurations(error))
        return false;
    if (span_.Records() > kMaxSensorRecords) {
        error = "the clip would hold more than " + std::to_string(kMaxSensorRecords) +
                " recorder records";
        return false;
    }
    BoxNode& udat = *tree_->Udat.front();
    // The fixed part before the records, every kept record and the trailer: the same bytes
    // WriteRecords emits.
    udat.PayloadSize = kUdatRecordsOffset + span_.Records() * kUdatRecordSize + kUdatTrailerSize;
    BoxNode& mdat = *tree_->Mdat.front();
    mdat.PayloadSize = kMediaLead + mediaBytes_;
    if (mdat.PayloadSizeOriginal < kMediaLead) {
        error = sources_[span_.Parts.front().Source]->Path().string() +
                " is damaged: it holds no pictures or sound";
        return false;
    }
    // Where the media land depends on the boxes before them, whose tables hold where the
    // media land: place them until the sizes no longer change.
    for (int round = 0; round < 3; ++round)
        PlaceChunks();
    // Each of the three rounds above places chunks from the previous round's box sizes and
    // rebuilds the tables. The media box's total must then fit the 4-byte size WriteNode writes.
    if (NodeSize(mdat) > kMax32) {
        error = "the clip would be larger than 4 GiB";
        return false;
    }
    return true;
}

bool ClipWriter::BuildTables(std::string& error) {
    const ClipSource& first = *sources_[span_.Parts.front().Source];
    const size_t tracks = first.Tracks().size();
    // One table per track of the first recording; every part must match that track count, as
    // checked below.
    tables_.assign(tracks, SampleTable{});
    pieces_.assign(tracks, {});
    for (const ClipPart& part : span_.Parts) {
        const ClipSource& source = *sources_[part.Source];
        if (source.Tracks().size() != tracks || part.Samples.size() != tracks) {
            error = source.Path().string() + " was recorded with different settings";
            return false;
        }
        for (size_t t = 0; t < tracks; ++t) {
            const auto [begin, end] = part.Samples[t];
            // Each part's [begin, end) of each track joins the combined table. The table also
            // records the source bytes of those samples as pieces.
            tables_[t].Append(source.Tracks()[t].Table, begin, end, part.Source, pieces_[t]);
        }
    }
    for (size_t t = 0; t < tracks; ++t) {
        BoxNode* trak = first.Tracks()[t].Trak;
        BoxNode* mdia = Child(*trak, "mdia");
        BoxNode* minf = Child(*mdia, "minf");
        tableParents_.push_back(Child(*minf, "stbl"));
    }
    return true;
}

bool ClipWriter::CheckPieces(std::string& error) {
    std::vector<std::tuple<size_t, uint64_t, uint64_t>> all;
    for (const auto& track : pieces_) {
        for (const SampleTable::Piece& piece : track)
            all.emplace_back(piece.Source, piece.Offset, piece.Length);
    }
    // Sorting by source, then offset, lets neighbouring pieces merge. (0, 100, 50) then (0, 150,
    // 20) become the run (0, 100, 70), while (0, 180, 10) starts a new run, and the gap between
    // them is never copied.
    std::sort(all.begin(), all.end());
    runs_.clear();
    mediaBytes_ = 0;
    for (const auto& [source, offset, length] : all) {
        const ClipSource& file = *sources_[source];
        const BoxNode& mdat = *file.Tree().Mdat.front();
        const uint64_t mediaEnd = mdat.PayloadOffsetOriginal + mdat.PayloadSizeOriginal;
        // A piece must lie wholly inside the source's original media payload. The tests are
        // ordered so that offset + length cannot overflow.
        if (offset < mdat.PayloadOffsetOriginal || offset > mediaEnd ||
            length > mediaEnd - offset) {
            error = file.Path().string() + " is damaged: its picture index points past its "
                                           "pictures and sound";
            return false;
        }
        if (!runs_.empty() && runs_.back().Source == source) {
            Run& last = runs_.back();
            // Offsets ascend, so an overlap can only be with the last run of the same source.
            if (offset < last.Offset + last.Length) {
                error = file.Path().string() + " is damaged: its picture index places two "
                                               "samples in the same bytes";
                return false;
            }
            if (offset == last.Offset + last.Length) {
                last.Length += length;
                mediaBytes_ += length;
                continue;
            }
        }
        runs_.push_back({source, offset, length});
        mediaBytes_ += length;
    }
    return true;
}

bool ClipWriter::SetDurations(std::string& error) {
    const ClipSource& first = *sources_[span_.Parts.front().Source];
    const uint32_t movieScale = first.MovieTimescale();
    const size_t videoTrack = first.VideoIndex();
    // shown is the combined picture duration in movie units; the movie header and every edit use
    // it.
    const uint64_t shown =
        Rescale(tables_[videoTrack].Duration(), first.Tracks()[videoTrack].Timescale, movieScale);
    for (size_t t = 0; t < tables_.size(); ++t) {
        BoxNode& trak = *first.Tracks()[t].Trak;
        const uint32_t scale = first.Tracks()[t].Timescale;
        const uint64_t media = tables_[t].Duration();
        // Example: a sound track at scale 48000 holding 480000 units with a lead of 1024, and
        // movie scale 1000. The remaining 478976 units rescale to 9978, so the edit is 9978 when
        // the pictures last 10000.
        const uint64_t lead = span_.Lead.size() > t ? span_.Lead[t] : 0;
        // The edit shows the track from the clip's first picture, never longer than it.
        const uint64_t edit =
            std::min(shown, Rescale(media - std::min(media, lead), scale, movieScale));
        if (media > kMax32 || shown > kMax32 || lead > kMax32) {
            error = "the clip would be too long for its movie header";
            return false;
        }
        BoxNode* mdia = Child(trak, "mdia");
        // These offsets belong to the version 0 headers LoadTrack checked: mdhd duration at 16,
        // tkhd duration at 20, the edit's segment duration at 8 and its media time at 12.
        Set32(*Child(*mdia, "mdhd")->Payload, 16, media);
        Set32(*Child(trak, "tkhd")->Payload, 20, edit);
        if (BoxNode* edts = Child(trak, "edts")) {
            std::vector<uint8_t>& elst = *Child(*edts, "elst")->Payload;
            Set32(elst, 8, edit);
            Set32(elst, 12, lead);
        }
    }
    BoxNode* moov = Child(tree_->Root, "moov");
    Set32(*Child(*moov, "mvhd")->Payload, 16, shown);
    return true;
}

bool ClipWriter::Written(const BoxNode& node) const {
    // Another media or records box of the first recording is not the clip's.
    if (node.Is("mdat"))
        return &node == tree_->Mdat.front();
    if (node.Is("udat"))
        return &node == tree_->Udat.front();
    return true;
}

uint64_t ClipWriter::MediaStart() const {
    uint64_t position = 0;
    for (const BoxNode& node : tree_->Root.Children) {
        if (!Written(node))
            continue;
        // Skips the 8 bytes of size and type WriteNode writes before the payload, and the kept
        // lead bytes.
        if (&node == tree_->Mdat.front())
            return position + 8 + kMediaLead;
        position += NodeSize(node);
    }
    return position;
}

void ClipWriter::PlaceChunks() {
    // Pieces land in the order of the runs: by recording, then by their place in it.
    std::vector<std::tuple<size_t, uint64_t, size_t, size_t>> order; // source, offset, track, piece
    for (size_t t = 0; t < pieces_.size(); ++t) {
        for (size_t p = 0; p < pieces_[t].size(); ++p)
            order.emplace_back(pieces_[t][p].Source, pieces_[t][p].Offset, t, p);
    }
    // Source and offset give the same order as runs_, which WriteMedia copies back to back. So
    // each piece lands right after the one before, with no gaps.
    std::sort(order.begin(), order.end());
    uint64_t position = MediaStart();
    for (const auto& [source, offset, track, piece] : order) {
        const SampleTable::Piece& placed = pieces_[track][piece];
        tables_[track].PlaceChunk(placed.Chunk, position);
        position += placed.Length;
    }
    for (size_t t = 0; t < tables_.size(); ++t) {
        BoxNode& stbl = *tableParents_[t];
        // Only the sample description box is kept. All other table boxes are replaced by the
        // combined table's boxes, which carry the new chunk positions.
        std::vector<BoxNode> children;
        for (BoxNode& child : stbl.Children) {
            if (child.Is("stsd"))
                children.push_back(std::move(child));
        }
        for (BoxNode& table : tables_[t].Boxes(stbl.Depth + 1, stbl.Source))
            children.push_back(std::move(table));
        stbl.Children = std::move(children);
    }
}

uint64_t ClipWriter::Size() const {
    uint64_t size = 0;
    for (const BoxNode& node : tree_->Root.Children)
        size += Written(node) ? NodeSize(node) : 0;
    return size;
}

bool ClipWriter::Copy(size_t source, uint64_t offset, uint64_t length) {
    const platform::FileMapping& file = sources_[source]->Tree().File;
    while (length > 0) {
        if (running_ && running_->load() == 0)
            return Fail("the clip was stopped");
        const uint64_t piece = std::min(length, kPieceSize);
        // Once the output reports a kernel copy as unsupported, kernelCopy_ stays false for every
        // later piece and every later call.
        const OutputFile::CopyResult copied = kernelCopy_
                                                  ? out_->CopyFrom(file.Descriptor(), offset, piece)
                                                  : OutputFile::CopyResult::Unsupported;
        if (copied == OutputFile::CopyResult::Failed)
            return Fail("cannot write the clip");
        if (copied == OutputFile::CopyResult::Unsupported) {
            // The file systems cannot copy between them: through a mapped view.
            kernelCopy_ = false;
            platform::MappedView view;
            std::string error;
            if (!view.Map(file, offset, static_cast<size_t>(piece), &error))
                return Fail(file.Path().string() + " cannot be read: " + error);
            if (!out_->Write(view.Data(), view.Size()))
                return Fail("cannot write the clip");
            // The source is checked after its bytes were written, so a file cut short during the
            // copy fails the clip.
            if (file.Shrunk())
                return Fail(file.Path().string() + " became shorter while it was being read");
        }
        out_->StartWriteBack();
        offset += piece;
        length -= piece;
        done_ += piece;
        // The total counts media and record bytes only, so WriteMedia takes the lead bytes back
        // out of done_.
        if (*progress_)
            (*progress_)(done_, mediaBytes_ + span_.Records() * kUdatRecordSize);
    }
    return true;
}

bool ClipWriter::WriteMedia() {
    const BoxNode& mdat = *tree_->Mdat.front();
    // The first recording's leading media bytes go first, so chunk positions from MediaStart land
    // right after them.
    if (!Copy(span_.Parts.front().Source, mdat.PayloadOffsetOriginal, kMediaLead))
        return false;
    done_ -= kMediaLead;
    for (const Run& run : runs_) {
        if (!Copy(run.Source, run.Offset, run.Length))
            return false;
    }
    return true;
}

bool ClipWriter::WriteRecords() {
    const ClipSource& first = *sources_[span_.Parts.front().Source];
    const uint64_t count = span_.Records();
    // Only the low 16 bits of the count go out, big-endian; Prepare refused spans over
    // kMaxSensorRecords.
    const uint8_t head[2] = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    // The layout is the tag, the first recording's stored header, the count, each part's records
    // in order, and then the first recording's trailer.
    if (!out_->Write("CSNDAT", 6) || !out_->Write(first.Header().data(), first.Header().size()) ||
        !out_->Write(head, sizeof head)) {
        return Fail("cannot write the clip");
    }
    for (const ClipPart& part : span_.Parts) {
        const BoxNode& udat = *sources_[part.Source]->Tree().Udat.front();
        // Records are copied as raw bytes from each source's data box, at the same offsets
        // ReadRecords uses.
        if (part.EndRecord > part.FirstRecord &&
            !Copy(part.Source,
                  udat.PayloadOffsetOriginal + kUdatRecordsOffset +
                      part.FirstRecord * kUdatRecordSize,
                  (part.EndRecord - part.FirstRecord) * kUdatRecordSize)) {
            return false;
        }
    }
    const BoxNode& udat = *tree_->Udat.front();
    return out_->Write(udat.Trailer.data(), udat.Trailer.size()) || Fail("cannot write the clip");
}

bool ClipWriter::WriteNode(const BoxNode& node) {
    const uint64_t size = NodeSize(node);
    if (size > kMax32)
        return Fail(std::string("the '") + node.Name + "' box would exceed 4 GiB");
    const uint64_t start = out_->BytesWritten();
    const uint8_t header[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    if (!out_->Write(header, 4) || !out_->Write(node.Name, 4))
        return Fail("cannot write the clip");
    bool ok = true;
    // The kept media and data boxes are produced from the sources rather than from loaded
    // payloads. Other raw boxes are written as loaded.
    if (&node == tree_->Mdat.front()) {
        ok = WriteMedia();
    } else if (&node == tree_->Udat.front()) {
        ok = WriteRecords();
    } else if (node.Raw) {
        if (!node.Payload)
            return Fail(std::string("the '") + node.Name + "' box was not loaded");
        ok = out_->Write(node.Payload->data(), node.Payload->size()) ||
             Fail("cannot write the clip");
    }
    // A box that is not raw is written through its children, stopping at the first failure.
    for (size_t i = 0; ok && !node.Raw && i < node.Children.size(); ++i)
        ok = WriteNode(node.Children[i]);
    // Every box must hold exactly what its size field says, or the movie cannot be read.
    if (ok && out_->BytesWritten() - start != size)
        return Fail(std::string("the '") + node.Name + "' box does not match its size");
    return ok;
}

bool ClipWriter::Write(OutputFile& out, const Progress& progress, const std::atomic<int>* running,
                       std::string& error) {
    out_ = &out;
    progress_ = &progress;
    running_ = running;
    done_ = 0;
    // tree_ is set by Prepare, so Write needs a successful Prepare first. Boxes that Written
    // rejects are skipped.
    for (const BoxNode& node : tree_->Root.Children) {
        if (Written(node) && !WriteNode(node)) {
            error = failure_;
            return false;
        }
    }
    return true;
}

} // namespace kestrel
