#pragma once
// "Export track": the driven track of every recording of the source, written as GPX, KML or
// GeoJSON to a file the user names. The recordings, the track's name and the bytes are those
// of `kestrel-cli track SOURCE --flat`: both write through the engine's track export. The
// work runs on the job thread with a private engine context, so the map's route and the shown
// recording stay as they are.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kestrel {

class CFilerContainerDlg;
class CJobController;
// engine/TrackExport.h; declared here alone, as its TrackPoint is not the map's.
enum class TrackFormat;

class CTrackExportCommand {
  public:
    struct Choice {
        std::filesystem::path File;
        TrackFormat Format{}; // GPX
    };
    // The save dialog over `owner`, opening on `initial`; nothing when cancelled. It asks
    // before an existing file is replaced.
    using ChooseFile =
        std::function<std::optional<Choice>(QWidget* owner, const std::filesystem::path& initial)>;

    explicit CTrackExportCommand(CJobController& jobs);
    void Run();

    // The dialog that asks; a test answers in its place.
    ChooseFile Choose;
    static ChooseFile SystemDialog();

    // The track's name for `source`: its last path component, as the command line names it.
    static std::string TrackName(const std::filesystem::path& source);

  private:
    CJobController& jobs_;
};

} // namespace kestrel
