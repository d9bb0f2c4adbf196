#pragma once
// The recordings and folders a catalogue walk passes over because they cannot be read: a
// movie file (by its name) that cannot be opened, and a folder that cannot be listed. The
// walks list what they can, as the viewer does; this names the rest, so that a command and
// the window say which recordings were left out instead of showing fewer in silence.
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel {

class UnreadableFiles {
  public:
    // One sentence per file or folder below `folder` that cannot be read, naming it once
    // ("P cannot be read: permission denied"), in name order. `depth` is how many folder
    // levels below `folder` are looked at: 0 for the folder's own files, kMaxWalkDepth for
    // the reach of a card's or a flat walk.
    static std::vector<std::string> Below(const std::filesystem::path& folder, int depth);
};

} // namespace kestrel
