#pragma once
// The event list of the main window: it starts a background build of the list whenever a
// source is opened or the event marks are switched, shows the list's window on its command,
// and opens the recording at the event the user picks in it, standing paused on the event's
// frame with the graph, the readouts and the map on it. It also routes the track export.
#include "events/CEventListBuilder.h"
#include "shell/CommandHandler.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

class QWidget;

namespace kestrel {

class CEventListDlg;
class CFilerContainerDlg;
class CJobController;
class CTrackExportCommand;
class CTransportController;

class CEventList : public QObject, public CommandHandler {
    Q_OBJECT
  public:
    struct Parts {
        CFilerContainerDlg& Panel;
        CTransportController& Transport;
        CJobController& Jobs;
        QWidget& Window; // owns the list's window
    };

    CEventList(const Parts& parts, QObject* parent = nullptr);
    ~CEventList() override;

    // IdEventList and IdTrackExport; false for other ids.
    bool OnCommand(int id) override;
    // The panel opened a source: its list is built anew.
    void OnSourceOpened();
    // The marks' switches may have changed: the list is built anew when they did.
    void OnFlagsChanged();
    // Opens the recording of event `index` of the list at the event's frame. False when the
    // event is not there or its recording is not listed (the kind filters hide it).
    bool ShowEvent(int index);

    // The source whose recordings the list holds, as the panel has it.
    CEventListBuilder::Source SourceOfPanel() const;

    CEventListDlg& Dialog() const { return *dialog_; }
    CEventListBuilder& Builder() { return builder_; }
    CTrackExportCommand& TrackExport() const { return *trackExport_; }

  signals:
    // The incident clip around event `index` was asked for, at `frame` of the recording
    // `recordingPath` (bytes). The window connects this to the clip export.
    void ClipRequested(const std::string& recordingPath, int frame);

  private:
    void StartBuild();
    void ShowWindow();
    // The row of `path` in the panel's list after listing its folder; -1 when not listed.
    int ListRecording(const std::filesystem::path& path);

    Parts parts_;
    CEventListBuilder builder_;
    CEventListDlg* dialog_ = nullptr;
    std::unique_ptr<CTrackExportCommand> trackExport_;
    GraphEvents builtFlags_; // the switches the last build classified with
};

} // namespace kestrel
