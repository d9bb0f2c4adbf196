/*
 * Deletes the recordings the user marks. Run rewinds, opens the file select dialog in delete mode,
 * closes the open recording if it is marked, and then moves each marked file to the trash on the
 * job thread. The work posts progress for each file, then PostDeleteDone after the last file, or
 * PostDone on a stop or a failure. Finish runs on the user-interface thread once the thread is
 * joined: it removes the moved entries from the panel's lists and reports a failure. On the
 * delete-done message, OnDeleteDone reads the source again. openPath_ carries the closed recording
 * from Run to Finish.
 */
#include "jobs/CDeleteCommand.h"

#include "engine/SensorCache.h"
#include "jobs/CJobController.h"
#include "jobs/JobHost.h"
#include "jobs/TrashCan.h"
#include "shell/UiQText.h"
#include "skin/CMsgBox.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFileSelectDlg.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"
#include "video/CMovieStatic.h"
#include "window/ButtonEnabling.h"

#include <cstdio>

namespace kestrel {

void CDeleteCommand::Run() {
    const JobContext& c = jobs_.Context();
    CTransportController& transport = c.Transport;
    CFilerContainerDlg& panel = c.Panel;
    // When the transport refuses, nothing has started and no job is begun.
    if (transport.GuardRefuses())
        return;
    transport.ToStart();
    PrefetchSensorData(c.Engine, nullptr);
    jobs_.BeginJob();
    // Cleared so that a path closed by an earlier run is not taken for this one.
    openPath_.clear();

    CFileSelectDlg dialog(&c.Window);
    dialog.SelectMode = CFileSelectDlg::ModeDelete;
    // currentRow is -1 when no row is selected; max turns that into 0. Row may still return null
    // for an empty list, which is why the entry is checked.
    const int remembered = std::max(0, panel.List()->currentRow());
    const RecordingEntry* rememberedEntry = panel.Row(remembered);
    const std::string rememberedName = rememberedEntry ? rememberedEntry->FileName : std::string();
    if (!dialog.SetAllEntries(panel.CollectAllRecordings())) {
        // 表示数が1500を超えています。1500項目表示します。
        CMsgBox(&c.Window).Show(UiQText(105), CMsgBox::ErrorCaption());
    }
    dialog.SetListEntries(panel.List()->Rows);
    // A cancel or an empty marking restores the row the user had and ends the job without work.
    if (dialog.exec() != QDialog::Accepted || dialog.Result().empty()) {
        panel.SelectRow(remembered);
        jobs_.EndWithoutWork(false);
        return;
    }
    // This is a copy because the work captures it by value and runs after Run has returned.
    const Catalogue marked = dialog.Result();

    transport.StopPlayback();
    // The open recording is let go of before anything is moved.
    const RecordingEntry* open = transport.CurrentEntry();
    // Only the row that was current in the list is compared, by file name. If it is marked and a
    // recording is open, that recording's path is kept and the recording is closed before any file
    // moves.
    for (const RecordingEntry& entry : marked) {
        if (entry.FileName == rememberedName && open && transport.RecordingOpen()) {
            openPath_ = open->FullPath;
            transport.CloseForJob();
            break;
        }
    }

    auto outcome = std::make_shared<Outcome>();
    jobs_.RunOnJobThread(
        [this, marked, outcome] {
            const auto count = static_cast<int64_t>(marked.size());
            for (int64_t i = count - 1; i >= 0; --i) {
                // When JobRunning is cleared, the walk stops between files through PostDone.
                // Finish still runs and removes the entries that were already moved.
                if (jobs_.JobRunning == 0) {
                    jobs_.PostDone(true);
                    return;
                }
                const RecordingEntry& entry = marked[static_cast<size_t>(i)];
                // The path goes to the system as the listing gave its bytes: a name that
                // is not UTF-8 is never taken for another that reads the same.
                if (std::string error; !TrashCan::Move(entry.FullPath, error)) {
                    outcome->Failed = true;
                    outcome->FailedName = entry.FileName;
                    std::fprintf(stderr, "kestrel: %s\n", error.c_str());
                    jobs_.JobRunning = 0;
                    jobs_.PostDone(true);
                    return;
                }
                outcome->Deleted.push_back(entry);
                // With 4 files marked, the first move posts 0 of 4 and the last posts 3 of 4, then
                // 4 of 4 follows. OnProgress turns these into 0, 75 and 100.
                jobs_.PostProgress(static_cast<int64_t>(outcome->Deleted.size()) - 1, count);
            }
            jobs_.PostProgress(count, count);
            // Success goes through the delete-done message, so OnDeleteDone reads the source again
            // before it posts the job's end itself.
            jobs_.PostDeleteDone(true);
        },
        [this, outcome] { Finish(*outcome); });
}

void CDeleteCommand::Finish(const Outcome& outcome) {
    const JobContext& c = jobs_.Context();
    CFilerContainerDlg& panel = c.Panel;
    CTransportController& transport = c.Transport;
    // Moved entries leave all three lists by name. AllRecordings' ListIndex is then renumbered
    // 0..n-1 to close the gaps.
    RemoveEntriesByName(panel.Recordings, outcome.Deleted);
    RemoveEntriesByName(panel.FolderEntries, outcome.Deleted);
    RemoveEntriesByName(panel.AllRecordings, outcome.Deleted);
    for (size_t i = 0; i < panel.AllRecordings.size(); ++i)
        panel.AllRecordings[i].ListIndex = static_cast<int32_t>(i);
    panel.List()->Refill(panel.Recordings);
    panel.update();
    if (!outcome.Failed)
        return;
    // 動画ファイルの削除に失敗しました。 The file that stays where it is is named.
    CMsgBox(&c.Window).Show(UiQText(97) + QLatin1Char('\n') +
                                QString::fromStdString(outcome.FailedName),
                            CMsgBox::ErrorCaption());
    if (openPath_.empty())
        return;
    // The recording closed for the job is still there: it is shown again; one that went is
    // gone from the views as well.
    for (int row = 0; row < panel.RowCount(); ++row) {
        if (panel.Row(row)->FullPath == openPath_) {
            transport.ForgetCurrentRow();
            transport.SelectRecording(row, CTransportController::OpenByUser);
            return;
        }
    }
    transport.ResetPlaybackViews();
}

void CDeleteCommand::OnDeleteDone(bool success) {
    const JobContext& c = jobs_.Context();
    CFilerContainerDlg& panel = c.Panel;
    CTransportController& transport = c.Transport;
    transport.ForgetCurrentRow();
    panel.OpenMode = 0;
    // Only card and folder sources are read again. Other kinds keep the lists that Finish pruned.
    if (panel.SourceKind == SourceSdCard || panel.SourceKind == SourceFolder)
        panel.OpenSource(panel.SourcePath, panel.SourceKind);
    if (panel.RowCount() > 0) {
        transport.SelectRecording(0, CTransportController::OpenByUser);
    } else {
        transport.ResetPlaybackViews();
    }
    // A card left with no recordings is reported to the host through SetCsvBlocked(1) and
    // ClearAfterEmptiedSource.
    if (panel.SourceKind == SourceSdCard && panel.RowCount() == 0) {
        c.Host.SetCsvBlocked(1);
        c.Host.ClearAfterEmptiedSource();
    }
    panel.update();
    // JobCompleted makes OnJobDone show the done message. JobRunning is cleared here because the
    // successful work returned without clearing it.
    jobs_.JobCompleted = 1;
    jobs_.JobRunning = 0;
    jobs_.PostDone(success);
}

} // namespace kestrel
