#pragma once
// Writes a planned clip as a recorder movie: the first recording's boxes with sample tables,
// durations and edits made for the kept samples, the kept sample bytes of every recording
// copied as they are (nothing is decoded or encoded), and the recorder's data with its header,
// the kept records and its trailer.
#include "engine/ClipSource.h"
#include "engine/ClipSpan.h"
#include "engine/OutputFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrel {

class ClipWriter {
  public:
    // Bytes written so far out of the clip's media and record bytes.
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    // `sources` as planned; the first part's recording lends its boxes and is changed in
    // memory (never on disk). `running`, when given and cleared, stops the writing.
    ClipWriter(std::vector<ClipSource*> sources, const ClipSpan& span)
        : sources_(std::move(sources)), span_(span) {}

    // Builds the clip's boxes. False, with the reason, when the kept samples do not lie in
    // their recordings' media or the clip would not fit the movie's fields.
    bool Prepare(std::string& error);
    // The bytes the clip will take.
    uint64_t Size() const;
    // Writes the clip; the output is not committed here.
    bool Write(OutputFile& out, const Progress& progress, const std::atomic<int>* running,
               std::string& error);

  private:
    struct Run {
        size_t Source = 0; // number in sources_
        uint64_t Offset = 0;
        uint64_t Length = 0;
    };

    bool BuildTables(std::string& error);
    bool CheckPieces(std::string& error);
    bool SetDurations(std::string& error);
    void PlaceChunks();
    bool Written(const BoxNode& node) const;
    uint64_t MediaStart() const;
    bool WriteNode(const BoxNode& node);
    bool WriteMedia();
    bool WriteRecords();
    bool Copy(size_t source, uint64_t offset, uint64_t length);
    bool Fail(std::string text);

    std::vector<ClipSource*> sources_;
    const ClipSpan& span_;
    BoxTree* tree_ = nullptr;                             // the first part's tree, rebuilt
    std::vector<SampleTable> tables_;                     // per track, built
    std::vector<BoxNode*> tableParents_;                  // per track: its "stbl"
    std::vector<std::vector<SampleTable::Piece>> pieces_; // per track
    std::vector<Run> runs_;                               // the media bytes in written order
    uint64_t mediaBytes_ = 0;

    OutputFile* out_ = nullptr;
    const Progress* progress_ = nullptr;
    const std::atomic<int>* running_ = nullptr;
    uint64_t done_ = 0;
    bool kernelCopy_ = true;
    std::string failure_;
};

} // namespace kestrel
