/*
 * Handles the end of a recording during continuous playback. It steps to the next row, and when
 * the folder is used up it moves the tree on to the next folder, skipping any folder with no
 * recordings. EndHandling marks calls made while an end is being processed, so that they neither
 * stop playback nor refresh the buttons. FolderAdvance carries the wish to keep playing across the
 * opens that follow, and AdvancePick marks the row selection made here as automatic rather than
 * the user's.
 */
#include "transport/CContinuousPlayback.h"

#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CFolderTreeCtrl.h"
#include "transport/CFrameFanOut.h"
#include "transport/COpenSequence.h"
#include "transport/CTransportCommands.h"
#include "transport/CTransportController.h"
#include "transport/PlaybackHost.h"
#include "views/ShownRecording.h"

#include <mutex>

namespace kestrel {

using namespace transport;
using C = CTransportController;

bool CContinuousPlayback::EndOfRecording() {
    // OpenRequest(true) sets IgnoreNextEnd, so this end belongs to the recording being replaced.
    // The view is rewound to frame 0 and stopped, and false is returned so that no folder advance
    // follows.
    if (c_.State.IgnoreNextEnd) {
        c_.Timers.StartTimer(C::TimerIgnoreEnd, 1000);
        c_.Frames->ShowFrame(0);
        c_.Commands->StopPlayback();
        c_.Api.SetVolume(c_.Engine, c_.Host.Volume());
        return false;
    }
    NextRecording();
    return true;
}

void CContinuousPlayback::OnEndOfMedia() {
    if (!c_.State.IgnoreNextEnd)
        c_.Frames->ShowFrame(static_cast<int>(c_.Api.GetTotalFrames(c_.Engine) - 1));
    // Raised around EndOfRecording, so that NextRecording pauses without calling StopPlayback.
    c_.State.EndHandling = 1;
    const bool advanced = EndOfRecording();
    c_.State.EndHandling = 0;
    if (advanced)
        NextFolder();
}

void CContinuousPlayback::NextRecording() {
    TransportState& s = c_.State;
    std::lock_guard lock(c_.MutexCache);
    // For example, row 3 of 5 steps to row 4 with OpenByNext, and no folder advance is flagged.
    if (s.CurrentIndex + 1 < c_.Panel.RowCount()) {
        c_.Commands->StepTo(s.CurrentIndex + 1, C::OpenByNext);
        return;
    }
    // Another folder follows: playback only pauses here, and NextFolder makes the move.
    if (c_.Panel.NextFolder()) {
        c_.Api.Pause(c_.Engine);
        c_.Commands->RefreshSpeedLabel();
        if (!s.EndHandling)
            c_.Commands->StopPlayback();
    } else {
        // No folder follows: the speed is reset to 1, the recording is rewound to frame 0, and
        // playback stops.
        if (c_.Engine.SpeedCode != 1)
            c_.Api.SetSpeed(c_.Engine, 1);
        c_.Api.Pause(c_.Engine);
        c_.Commands->RefreshSpeedLabel();
        c_.Api.JumpToFrame(c_.Engine, 0);
        c_.Frames->ShowFrame(0);
        s.EndHandling = 0;
        c_.Commands->StopPlayback();
    }
    // Set in both of the folder-end branches; NextFolder acts only on this flag.
    s.FolderAdvance = 1;
}

void CContinuousPlayback::NextFolder() {
    if (!c_.State.FolderAdvance)
        return;
    if (QTreeWidgetItem* next = c_.Panel.NextFolder()) {
        // Only the tree's current item is changed here; no folder is loaded in this method.
        c_.Panel.Tree()->setCurrentItem(next);
        return;
    }
    c_.State.FolderAdvance = 0;
    c_.Host.EndFolderAdvance();
    c_.Host.RefreshButtons();
}

void CContinuousPlayback::OnFolderSelected(QTreeWidgetItem* current) {
    TransportState& s = c_.State;
    // LoadFolderOrFollowing raises SuppressTreeEvents around its own setCurrentItem, so that
    // change does not come back in here.
    if (c_.Panel.SuppressTreeEvents || !current)
        return;
    std::lock_guard lock(c_.MutexCache);
    // A folder picked while playing stops playback, unless the pick is part of end handling.
    if (c_.Engine.PlayState != 0 && !s.EndHandling) {
        if (c_.Engine.PlayState != kPlayStatePaused)
            c_.Api.Pause(c_.Engine);
        c_.Commands->StopPlayback();
    }
    // The speed is reset to 1 only when the folder was picked by the user rather than reached by
    // an advance.
    if (!s.FolderAdvance)
        c_.Api.SetSpeed(c_.Engine, 1);
    c_.Open->ResetPlaybackViews();
    if (LoadFolderOrFollowing(current))
        return;
    // No folder from here on holds a recording: playback cannot continue.
    s.FolderAdvance = 0;
    c_.Host.EndFolderAdvance();
    c_.Host.RefreshButtons();
}

bool CContinuousPlayback::LoadFolderOrFollowing(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* at = item; at; at = c_.Panel.Tree()->NextFolderAfter(at)) {
        // A load that returns more than 0 clears ResetPending.
        if (c_.Panel.LoadFolder(at, false) > 0)
            c_.State.ResetPending = 0;
        if (!c_.State.EndHandling) {
            c_.Host.SetPlayFace(false);
            c_.Host.RefreshButtons();
        }
        // An empty folder moves on to the folder after it, until the tree runs out.
        if (c_.Panel.RowCount() == 0)
            continue;
        // The tree is moved only when a later folder was used, with tree events suppressed so that
        // this does not trigger another load.
        if (at != item) {
            c_.Panel.SuppressTreeEvents = 1;
            c_.Panel.Tree()->setCurrentItem(at);
            c_.Panel.SuppressTreeEvents = 0;
        }
        RebuildAllFilesTrack();
        // Only this selection continues the folder advance; any other is the user's.
        c_.State.AdvancePick = c_.State.FolderAdvance;
        c_.Panel.SelectFirstRow();
        c_.State.AdvancePick = 0;
        return true;
    }
    return false;
}

void CContinuousPlayback::RebuildAllFilesTrack() {
    // The route of the listed recordings of the same type as the first.
    const std::vector<RecordingEntry>& rows = c_.Panel.List()->Rows;
    std::vector<RecordingEntry> same;
    for (const RecordingEntry& row : rows) {
        // rows is not empty here, since LoadFolderOrFollowing calls this only after RowCount() is
        // checked to be nonzero.
        if (row.EntryType == rows.front().EntryType)
            same.push_back(row);
    }
    c_.Shown.RebuildAllFilesTrack(same, c_.Messages);
}

} // namespace kestrel
