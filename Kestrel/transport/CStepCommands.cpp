#include "transport/CStepCommands.h"

#include "engine/TransportSlots.h"
#include "shell/KeyCommands.h"
#include "skin/CSkinSliderCtrl.h"
#include "transport/CTransportCommands.h"
#include "transport/PlaybackHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrel {

using namespace transport;

bool CStepCommands::OnCommand(int id) {
    switch (id) {
    case IdFrameBack:
        StepPictures(-1);
        return true;
    case IdFrameForward:
        StepPictures(1);
        return true;
    case IdSeekBack:
        SeekBy(-1);
        return true;
    case IdSeekForward:
        SeekBy(1);
        return true;
    case IdVolumeUp:
    case IdVolumeDown:
        // As the volume slider: not while a recording opens.
        if (!c_.State.WaitingForMovie)
            c_.Host.ApplyVolume(c_.Host.Volume() + (id == IdVolumeUp ? kVolumeStep : -kVolumeStep));
        return true;
    default:
        return false;
    }
}

bool CStepCommands::MayMove() {
    return !c_.State.WaitingForMovie && !c_.Commands->GuardRefuses();
}

// From the frame the readouts and the slider show, which is the picture's after a pause or
// a seek. Frames are 30 ms slots and a picture may last over two or more of them: the step
// goes to the first frame of the neighbouring picture, so that every step shows another one
// (the frame, which names snapshots, still counts slots).
void CStepCommands::StepPictures(int direction) {
    if (!MayMove() || c_.Engine.PlayState != kPlayStatePaused)
        return;
    const CSkinSliderCtrl& slider = c_.Seek;
    const int shown = slider.Value();
    const int64_t next = StepPicture(c_.Engine, shown, direction);
    const int target = static_cast<int>(
        std::clamp<int64_t>(next, slider.Min, std::max(slider.Min, slider.Max - 1)));
    if (target != shown)
        c_.Commands->SeekTo(target);
}

void CStepCommands::SeekBy(int direction) {
    if (!MayMove())
        return;
    const double frameMs = c_.Api.GetFrameMs(c_.Engine);
    if (!(frameMs > 0.0))
        return;
    const int frames = static_cast<int>(std::lround(kSeekSeconds * 1000.0 / frameMs));
    const CSkinSliderCtrl& slider = c_.Seek;
    const int shown = slider.Value();
    const int target = std::clamp(shown + direction * frames, slider.Min, slider.Max);
    if (target != shown)
        c_.Commands->SeekTo(target);
}

} // namespace kestrel
