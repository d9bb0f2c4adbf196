/*
 * Loads one recording for cutting. Load reads its box tree; LoadTracks and LoadTrack check the
 * movie and track headers and build each track's sample table; LoadRecords finds the recorder
 * data, its record count, its stored header and the time of its first record. Tracks hold pointers
 * into the tree owned by tree_, so those pointers stay valid only while this object keeps the
 * tree. Records are read on demand from the data box. CannotBeFollowedBy compares two loaded
 * recordings before they are joined.
 */
#include "engine/ClipSource.h"

#include "engine/SampleDescription.h"
#include "engine/SensorDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrel {
namespace {

// Neighbouring recordings belong to one drive when the second starts within this much of
// the first one's end (the records tell time to the second).
constexpr double kFollowSeconds = 2.0;
// Chained headers are followed this far at most.
constexpr int kMaxChain = 64;

// Reads four bytes as a big-endian number: 00 00 03 E8 gives 1000. Each call here comes after a
// check of the payload length.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    const uint8_t* p = bytes.data() + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

BoxNode* Child(BoxNode& parent, const char* type) {
    for (BoxNode& child : parent.Children) {
        if (child.Is(type))
            return &child;
    }
    return nullptr;
}

// A full box of version 0 whose copied payload holds at least `size` bytes.
bool PlainBox(const BoxNode* node, size_t size) {
    // The first payload byte is the full box's version. Only version 0 is accepted, because the
    // fields are read at that layout's fixed offsets.
    return node && node->Payload && node->Payload->size() >= size && (*node->Payload)[0] == 0;
}

} // namespace

bool ClipSource::Load(const std::filesystem::path& path, std::string& error) {
    path_ = path;
    tree_ = LoadBoxTree(path, true, &error);
    if (!tree_)
        return false;
    std::string problem;
    // Both steps report only the fault itself. The path is put in front once here, so every
    // message names the file.
    if (!LoadTracks(problem) || !LoadRecords(problem)) {
        error = path.string() + " " + problem;
        return false;
    }
    return true;
}

bool ClipSource::LoadTracks(std::string& error) {
    const std::string unusual = "is not laid out as the recorder writes its movies";
    BoxNode* moov = tree_->Root.Raw ? nullptr : Child(tree_->Root, "moov");
    if (!moov || tree_->Mdat.empty()) {
        error = unusual;
        return false;
    }
    BoxNode* mvhd = Child(*moov, "mvhd");
    if (!PlainBox(mvhd, 20)) {
        error = unusual;
        return false;
    }
    movieTimescale_ = Get32(*mvhd->Payload, 12);
    for (BoxNode& child : moov->Children) {
        if (child.Is("trak") && !LoadTrack(child, error))
            return false;
    }
    size_t pictures = 0;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (tracks_[i].IsVideo()) {
            video_ = i;
            ++pictures;
        }
    }
    // Exactly one picture track is allowed, and video_ holds its index. Zero picture tracks get
    // their own message; more than one gets the generic one.
    if (pictures != 1 || movieTimescale_ == 0) {
        error = pictures == 0 ? "has no pictures" : unusual;
        return false;
    }
    return true;
}

bool ClipSource::LoadTrack(BoxNode& trak, std::string& error) {
    const std::string unusual = "is not laid out as the recorder writes its movies";
    BoxNode* mdia = Child(trak, "mdia");
    BoxNode* minf = mdia ? Child(*mdia, "minf") : nullptr;
    BoxNode* stbl = minf ? Child(*minf, "stbl") : nullptr;
    BoxNode* mdhd = mdia ? Child(*mdia, "mdhd") : nullptr;
    BoxNode* hdlr = mdia ? Child(*mdia, "hdlr") : nullptr;
    // tkhd needs 24 bytes because the clip writer rewrites its duration at bytes 20 to 23. hdlr
    // needs 12 bytes to reach the handler type at byte 8.
    if (!stbl || !PlainBox(mdhd, 20) || !PlainBox(Child(trak, "tkhd"), 24) || !hdlr ||
        !hdlr->Payload || hdlr->Payload->size() < 12) {
        error = unusual;
        return false;
    }
    // An edit list may only show the media from its start at normal speed: the clip's own
    // edits are made from that.
    if (BoxNode* edts = Child(trak, "edts")) {
        BoxNode* elst = Child(*edts, "elst");
        // Only one entry is allowed (count at byte 4), in exactly 20 bytes. That entry needs media
        // time 0 at byte 12 and rate 1.0, as 16.16 fixed point, at byte 16.
        if (!PlainBox(elst, 20) || elst->Payload->size() != 20 || Get32(*elst->Payload, 4) != 1 ||
            Get32(*elst->Payload, 12) != 0 || Get32(*elst->Payload, 16) != 0x00010000) {
            error = unusual;
            return false;
        }
    }
    ClipTrack track;
    track.Trak = &trak;
    track.Timescale = Get32(*mdhd->Payload, 12);
    // Four bytes are copied into five zeroed ones, so the fifth stays a terminator for IsVideo's
    // string compare.
    std::memcpy(track.Handler.data(), hdlr->Payload->data() + 8, 4);
    std::string problem;
    if (track.Timescale == 0 || !track.Table.Read(*stbl, problem)) {
        // A zero time scale leaves `problem` empty and gets the generic message. A fault named by
        // the table is reported as damage.
        error = problem.empty() ? unusual : "is damaged: " + problem;
        return false;
    }
    tracks_.push_back(std::move(track));
    return true;
}

bool ClipSource::LoadRecords(std::string& error) {
    if (tree_->Udat.empty()) {
        error = "holds no recorder data";
        return false;
    }
    const BoxNode& udat = *tree_->Udat.front();
    uint8_t tag[6];
    if (udat.PayloadSizeOriginal < kUdatRecordsOffset || !ReadPayload(udat, 0, tag, sizeof tag) ||
        std::memcmp(tag, "CSNDAT", 6) != 0) {
        error = "holds no recorder data";
        return false;
    }
    // The stated count is cut to the whole records the box holds. A stated 500 with room for only
    // 480 gives 480.
    records_ = std::min(udat.RecordCount,
                        (udat.PayloadSizeOriginal - kUdatRecordsOffset) / kUdatRecordSize);
    // The header the data decodes to is the last of a chain; the clip stores it alone.
    header_.assign(kUdatHeaderSize, 0);
    // Chained headers sit 36 bytes apart, with "@CS" and an uppercase letter 32 bytes into each.
    // The loop moves on only while that marker and the next header's first byte are present. So
    // header_ ends as the last header reached, or the 64th if the chain is longer.
    uint64_t at = kUdatTagSize;
    for (int link = 0; link < kMaxChain; ++link) {
        if (!ReadPayload(udat, at, header_.data(), header_.size())) {
            error = "is damaged: its recorder data is cut short";
            return false;
        }
        uint8_t next[4];
        if (!ReadPayload(udat, at + 32, next, sizeof next) || std::memcmp(next, "@CS", 3) != 0 ||
            next[3] < 'A' || next[3] > 'Z' ||
            !ReadPayload(udat, at + 36, next, 1)) { // the next header must be there
            break;
        }
        at += 36;
    }
    uint8_t record[kUdatRecordSize];
    // When record 0 cannot be read, firstTime_ keeps its default, which CannotBeFollowedBy treats
    // as telling no time.
    if (records_ > 0 && ReadRecord(0, record))
        firstTime_ = DecodeGpsPart(record, 0).LocalTime;
    return true;
}

bool ClipSource::ReadRecord(uint64_t r, uint8_t* out) const {
    if (r >= records_ || tree_->Udat.empty())
        return false;
    return ReadPayload(*tree_->Udat.front(), kUdatRecordsOffset + r * kUdatRecordSize, out,
                       kUdatRecordSize);
}

bool ClipSource::ReadRecords(uint64_t first, uint64_t count, std::vector<uint8_t>& out) const {
    out.assign(count * kUdatRecordSize, 0);
    if (count == 0)
        return true;
    // The test is written as count > records_ - first so that first + count cannot overflow. With
    // 10 records, first 8 and count 3, it fails since 3 > 2.
    if (first > records_ || count > records_ - first || tree_->Udat.empty())
        return false;
    return ReadPayload(*tree_->Udat.front(), kUdatRecordsOffset + first * kUdatRecordSize,
                       out.data(), out.size());
}

std::string ClipSource::CannotBeFollowedBy(const ClipSource& next) const {
    const std::string why = next.path_.string() + " cannot follow " + path_.string() + ": ";
    if (tracks_.size() != next.tracks_.size() || movieTimescale_ != next.movieTimescale_)
        return why + "they were recorded with different settings";
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const ClipTrack& a = tracks_[i];
        const ClipTrack& b = next.tracks_[i];
        if (a.Handler != b.Handler || a.Timescale != b.Timescale)
            return why + "they were recorded with different settings";
    }
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const auto description = [](const ClipTrack& track) -> const BoxNode* {
            BoxNode* mdia = Child(*track.Trak, "mdia");
            BoxNode* minf = mdia ? Child(*mdia, "minf") : nullptr;
            BoxNode* stbl = minf ? Child(*minf, "stbl") : nullptr;
            return stbl ? Child(*stbl, "stsd") : nullptr;
        };
        // Descriptions are taken from each track's stsd under mdia, minf and stbl. A missing one
        // counts as a difference.
        const BoxNode* x = description(tracks_[i]);
        const BoxNode* y = description(next.tracks_[i]);
        if (!x || !y || !x->Payload || !y->Payload ||
            !SameDecodingDescription(*x->Payload, *y->Payload)) {
            return why + "their pictures or sound are recorded differently";
        }
    }
    if (firstTime_.IsZero() || next.firstTime_.IsZero())
        return why + "their recorder data tells no time";
    const ClipTrack& video = Video();
    // This recording's length is its picture duration in seconds, and the step is the gap between
    // the two first-record clock times. For example, 180000 units at scale 1000 is 180 s. A next
    // start 181 s later differs by 1 s, which is within kFollowSeconds, so it can follow.
    const double length =
        static_cast<double>(video.Table.Duration()) / static_cast<double>(video.Timescale);
    const auto step =
        static_cast<double>(WallClockSeconds(next.firstTime_) - WallClockSeconds(firstTime_));
    if (std::abs(step - length) > kFollowSeconds)
        return why + "it does not start where the other ends";
    return {};
}

} // namespace kestrel
