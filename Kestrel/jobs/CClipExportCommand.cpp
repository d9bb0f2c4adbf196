/*
 * Exports a clip around a moment of a recording. Run takes the current frame from the engine and
 * passes it to ExportClipAt, which pauses playback, opens the clip dialog and runs the export on
 * the job thread. The same ClipRequest is used twice: first with PlanOnly set, to name the file
 * while the dialog changes and to check the final choice, and then in full on the job thread,
 * which posts progress back. Each exit after BeginJob ends the job, either through EndWithoutWork
 * or through the work's own PostDone.
 */
#include "jobs/CClipExportCommand.h"

#include "engine/ClipExport.h"
#include "jobs/CClipExportDlg.h"
#include "jobs/CJobController.h"
#include "shell/UiQText.h"
#include "skin/CMsgBox.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"

#include <algorithm>
#include <memory>

namespace kestrel {
namespace {

// The request for the recording at `path` within the source's recordings, so that the span
// can reach into its neighbours.
ClipRequest RequestFor(CFilerContainerDlg& panel, const std::string& path, uint32_t frame,
                       char kindLetter) {
    // Recordings holds every recording of the source in panel order, so Moment can index the
    // chosen one among its neighbours.
    ClipRequest request;
    for (const RecordingEntry& entry : panel.CollectAllRecordings())
        request.Recordings.emplace_back(entry.FullPath);
    const auto found = std::find(request.Recordings.begin(), request.Recordings.end(),
                                 std::filesystem::path(path));
    // When the path is not among the source's recordings, the request holds only that recording at
    // index 0, so the span has no neighbours to reach into.
    if (found == request.Recordings.end()) {
        request.Recordings = {path};
        request.Moment = 0;
    } else {
        // The index is the distance from the start: a path found as the third entry gives Moment
        // 2.
        request.Moment = static_cast<size_t>(found - request.Recordings.begin());
    }
    request.MomentFrame = frame;
    request.KindLetter = kindLetter;
    return request;
}

} // namespace

void CClipExportCommand::Run() {
    const JobContext& c = jobs_.Context();
    const RecordingEntry* entry = c.Transport.CurrentEntry();
    // Without a current recording, or with the play state at 0, there is no picture to clip
    // around, so no job is begun.
    if (!entry || c.Engine.PlayState == 0)
        return;
    const int frame = c.Api.GetCurrentFrame(c.Engine);
    // A negative frame from the engine is clamped to 0 before the unsigned conversion, so it
    // cannot wrap to a huge frame number.
    ExportClipAt(entry->FullPath, static_cast<uint32_t>(std::max(frame, 0)));
}

void CClipExportCommand::ExportClipAt(const std::string& path, uint32_t frame, char kindLetter) {
    const JobContext& c = jobs_.Context();
    // A second export while a job runs is ignored. The check comes before PauseAndHold, so the
    // running job's playback state is left alone.
    if (jobs_.JobRunning != 0)
        return;
    // The end of the job puts a shown picture back where it was; without one there is none.
    const bool shown = c.Engine.PlayState != 0;
    if (shown)
        c.Transport.PauseAndHold();
    jobs_.BeginJob();

    ClipRequest request = RequestFor(c.Panel, path, frame, kindLetter);
    const CClipExportDlg::Texts texts = CClipExportDlg::FaceTexts();
    // The plan captures request by value and each trial is a copy, so planning never changes the
    // request that is finally run. Callers read only the planned Movie, Exists, Ok and Error.
    const auto plan = [request](double before, double after, const std::filesystem::path& folder) {
        ClipRequest trial = request;
        trial.Before = before;
        trial.After = after;
        trial.Output = folder;
        trial.PlanOnly = true;
        return ExportClip(trial);
    };
    CClipExportDlg dialog(
        [plan](double before, double after, const std::filesystem::path& folder) {
            const ClipResult planned = plan(before, after, folder);
            // An empty path tells the dialog that no file can be named, and the dialog then
            // disables its OK button.
            return planned.Ok ? planned.Movie : std::filesystem::path();
        },
        jobs_.Dialogs.ChooseFolder, &c.Window);
    // dialog_ points at a stack object, so it is valid only while exec runs and is cleared
    // straight after.
    dialog_ = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted;
    dialog_ = nullptr;
    if (!chosen) {
        jobs_.EndWithoutWork(false);
        return;
    }
    request.Before = dialog.Before();
    request.After = dialog.After();
    request.Output = dialog.Folder();
    // The plan is run again with the values the user accepted, to get Exists and Error for exactly
    // that choice.
    const ClipResult planned = plan(request.Before, request.After, request.Output);
    if (!planned.Ok) {
        CMsgBox(&c.Window).Show(texts.Failed + QStringLiteral("\n") +
                                    QString::fromStdString(planned.Error),
                                CMsgBox::ErrorCaption());
        jobs_.EndWithoutWork(false);
        return;
    }
    // 同名のファイルが存在します。続行しますか？
    if (planned.Exists &&
        CMsgBox(&c.Window).Show(UiQText(93), CMsgBox::QuestionCaption(), 1) != 1) {
        jobs_.EndWithoutWork(false);
        return;
    }
    // The export writes exactly the planned file the user confirmed, and Overwrite follows whether
    // that file existed.
    request.Output = planned.Movie;
    request.Overwrite = planned.Exists;
    // The export is handed the controller's JobRunning flag, the one that Stop clears.
    request.Running = &jobs_.JobRunning;

    // The result is shared by the work and the finish callback. finish runs only after
    // TakeFinishedThread has joined the thread, so it reads a complete result.
    auto result = std::make_shared<ClipResult>();
    jobs_.RunOnJobThread(
        [this, request, result, shown] {
            *result = ExportClip(
                request, [this](int64_t done, int64_t total) { jobs_.PostProgress(done, total); });
            if (result->Ok)
                jobs_.JobCompleted = 1;
            jobs_.JobRunning = 0;
            // The value passed is true only when the export succeeded and a picture was shown;
            // OnJobDone then seeks back to that picture.
            jobs_.PostDone(result->Ok && shown);
        },
        [&c, texts, result] {
            // A success or a stopped export shows nothing. Only a failure shows its error text.
            if (result->Ok || result->Stopped)
                return;
            CMsgBox(&c.Window).Show(texts.Failed + QStringLiteral("\n") +
                                        QString::fromStdString(result->Error),
                                    CMsgBox::ErrorCaption());
        });
}

} // namespace kestrel
