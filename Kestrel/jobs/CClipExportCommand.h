#pragma once
// The incident clip from the window: the span around the shown picture (the video's context
// menu) or around an event (the event list) written as one recorder movie with its GPX track,
// after the clip dialog has asked for the seconds before and after and the folder. The file
// work runs on the JobThread with the progress bar; playback stands paused where it was.
#include <cstdint>
#include <string>

namespace kestrel {

class CClipExportDlg;
class CJobController;

class CClipExportCommand {
  public:
    explicit CClipExportCommand(CJobController& jobs) : jobs_(jobs) {}

    // Around the picture on screen.
    void Run();
    // Around picture `frame` of the recording at `path` (the catalogue's bytes). `kindLetter`
    // names the event's kind in the clip's name (0: the records at the moment tell it). The
    // recording's neighbours in the source are taken when the span reaches into them.
    void ExportClipAt(const std::string& path, uint32_t frame, char kindLetter = 0);

    // The dialog while it is open, for tests; nullptr otherwise.
    CClipExportDlg* OpenDialog() const { return dialog_; }

  private:
    CJobController& jobs_;
    CClipExportDlg* dialog_ = nullptr;
};

} // namespace kestrel
