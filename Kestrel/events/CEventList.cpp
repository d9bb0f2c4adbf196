#include "events/CEventList.h"

#include "events/CEventListDlg.h"
#include "jobs/CJobController.h"
#include "jobs/CTrackExportCommand.h"
#include "shell/EventListCommands.h"
#include "shell/EventListTexts.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CFolderTreeCtrl.h"
#include "transport/CTransportController.h"
#include "views/ShownRecording.h"
#include "window/ButtonEnabling.h"

#include <QTreeWidgetItemIterator>
#include <QWidget>

namespace kestrel {
namespace {

bool SameFlags(const GraphEvents& a, const GraphEvents& b) {
    for (size_t i = 0; i < a.Entries.size(); ++i) {
        if (a.Entries[i].ShowOnGraph != b.Entries[i].ShowOnGraph ||
            a.Entries[i].ShowOnMap != b.Entries[i].ShowOnMap)
            return false;
    }
    return true;
}

} // namespace

CEventList::CEventList(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts), builder_(this),
      trackExport_(std::make_unique<CTrackExportCommand>(parts.Jobs)) {
    dialog_ = new CEventListDlg(&parts_.Window);
    dialog_->setObjectName(QStringLiteral("EventListDialog"));
    dialog_->hide();
    connect(&builder_, &CEventListBuilder::Progress, dialog_, &CEventListDlg::ShowProgress);
    connect(&builder_, &CEventListBuilder::Finished, dialog_,
            [this](const EventListContent& content) { dialog_->ShowContent(content); });
    connect(dialog_, &CEventListDlg::EventActivated, this, [this](int index) { ShowEvent(index); });
    connect(dialog_, &CEventListDlg::ClipRequested, this, [this](int index) {
        const EventListContent& c = dialog_->Model().Content();
        if (index < 0 || static_cast<size_t>(index) >= c.Events.size())
            return;
        const SourceEvent& e = c.Events[static_cast<size_t>(index)];
        emit ClipRequested(c.Recordings[static_cast<size_t>(e.Recording)].FullPath, e.Frame);
    });
}

CEventList::~CEventList() = default;

bool CEventList::OnCommand(int id) {
    switch (id) {
    case IdEventList:
        ShowWindow();
        return true;
    case IdTrackExport:
        trackExport_->Run();
        return true;
    default:
        return false;
    }
}

CEventListBuilder::Source CEventList::SourceOfPanel() const {
    const CFilerContainerDlg& panel = parts_.Panel;
    CEventListBuilder::Source source;
    source.Kind = panel.SourceKind;
    switch (panel.SourceKind) {
    case SourceSdCard:
        // The card's tree starts at its DCIM folder when it has one.
        source.Root = panel.Tree()->BasePath;
        break;
    case SourceFolder:
    case SourceFile:
        source.Root = panel.SourcePath;
        break;
    default:
        source.Kind = 0;
        break;
    }
    return source;
}

void CEventList::StartBuild() {
    builtFlags_ = parts_.Transport.Shown().Events();
    dialog_->ShowBuilding();
    builder_.Start(SourceOfPanel(), builtFlags_);
}

void CEventList::OnSourceOpened() {
    StartBuild();
}

void CEventList::OnFlagsChanged() {
    if (!SameFlags(builtFlags_, parts_.Transport.Shown().Events()))
        StartBuild();
}

void CEventList::ShowWindow() {
    if (!dialog_->isVisible()) {
        // Beside the main window's top-left corner, on its first showing.
        dialog_->move(parts_.Window.geometry().topLeft() + QPoint(40, 60));
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

int CEventList::ListRecording(const std::filesystem::path& path) {
    CFilerContainerDlg& panel = parts_.Panel;
    const auto rowOf = [&]() {
        for (int row = 0; row < panel.RowCount(); ++row) {
            if (std::filesystem::path(panel.Row(row)->FullPath) == path)
                return row;
        }
        return -1;
    };
    int row = rowOf();
    if (row >= 0)
        return row;
    // The folder of the recording becomes the listed one, as a click in the tree would make it.
    CFolderTreeCtrl* tree = panel.Tree();
    const std::filesystem::path folder = path.parent_path();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (tree->ItemPath(*it) == folder) {
            tree->setCurrentItem(*it);
            row = rowOf();
            break;
        }
    }
    return row;
}

bool CEventList::ShowEvent(int index) {
    const EventListContent& c = dialog_->Model().Content();
    if (index < 0 || static_cast<size_t>(index) >= c.Events.size() || parts_.Jobs.JobRunning)
        return false;
    const SourceEvent& e = c.Events[static_cast<size_t>(index)];
    const std::filesystem::path path(c.Recordings[static_cast<size_t>(e.Recording)].FullPath);
    const int row = ListRecording(path);
    if (row < 0) {
        dialog_->ShowNote(EventListQText(EventListText::NotListed));
        return false;
    }
    dialog_->ShowNote({});
    CTransportController& transport = parts_.Transport;
    const bool shown = row == transport.CurrentIndex() && transport.RecordingOpen() &&
                       !transport.WaitingForMovie() && transport.Shown().DataLoaded();
    // Frames within the end margin would be held back by a seek: those reopen the recording.
    const int margin = CTransportController::EndMargin(1);
    if (shown && e.Frame < transport.TotalFrames() - margin) {
        transport.PauseAndHold();
        transport.SeekTo(e.Frame);
        return true;
    }
    // Opened (again), it stands paused at the frame once its data is loaded.
    transport.SetSavedFrame(e.Frame);
    transport.SetRestoreAfterJob(true);
    if (row == transport.CurrentIndex())
        parts_.Panel.ForceReopen = 1;
    transport.SelectRecording(row, CTransportController::OpenByUser);
    return true;
}

} // namespace kestrel
