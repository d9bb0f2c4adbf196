#pragma once
// The recordings of a path as `kestrel-cli list PATH` lists them: a folder's own recordings
// in the viewer's order (or, flat, the recordings of its whole tree), or one movie file.
#include "engine/RecordingCatalogue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::cli {

// False, with the reason in `error`, when the path cannot be read or is a folder without
// recordings (of its own, or in its tree when flat). Recordings and folders within reach
// that cannot be read are left out of the catalogue and, when `unreadable` is given, named
// there one sentence each.
bool CatalogueOfPath(const std::filesystem::path& path, bool flat, Catalogue& out,
                     std::string& error, std::vector<std::string>* unreadable = nullptr);

} // namespace kestrel::cli
