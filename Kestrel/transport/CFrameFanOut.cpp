/*
 * Pushes one frame's position to every view: the info readouts, the map, the vehicle values, the
 * seek bar and the graph. Tick polls the engine while it plays, locks the controls near the end,
 * and shows the engine's frame once it lands near any pending seek.
 */
#include "transport/CFrameFanOut.h"

#include "skin/CSkinSliderCtrl.h"
#include "transport/CTransportController.h"
#include "transport/PlaybackHost.h"
#include "views/CGSensorDlg.h"
#include "views/CInfoDlg.h"
#include "views/ShownRecording.h"

#include <algorithm>

namespace kestrel {

using namespace transport;

void CFrameFanOut::ShowFrame(int frame) {
    TransportState& s = c_.State;
    // Clamps to [Min, Max - 1]; for example, with Min 0 and Max 300, frame 500 becomes 299 and
    // frame -3 becomes 0.
    const int f = std::max(c_.Seek.Min, std::min(frame, c_.Seek.Max - 1));
    // Records the frame shown; Tick waits for the engine to reach near this frame before it shows
    // frames itself.
    s.PendingSeek = f;
    const FrameValues v = c_.Shown.At(f);
    CInfoDlg& info = c_.Info;
    if (v.HasSample) {
        info.SetAccel(v.AccelX, v.AccelY, v.AccelZ);
        info.AudioState = static_cast<char>(v.CameraByte);
        // The first valid GPS sample after an open sets MapHasData, so DecideMapOrLogo runs once
        // per recording.
        if (v.GpsValid && !s.ResetPending && !s.MapHasData) {
            s.MapHasData = 1;
            c_.Host.DecideMapOrLogo();
        }
        info.SpeedKmh = v.SpeedKmh;
        info.GpsValid = v.GpsValid;
    } else {
        // With no sample for the frame, the acceleration is set to -5 on every axis and GPS is
        // marked invalid.
        info.SetAccel(-5.0, -5.0, -5.0);
        info.GpsValid = 0;
    }
    c_.Host.ShowMapPosition(f, v.Located(), v.Latitude, v.Longitude);
    c_.Host.ShowVehicleValues(v.HasObd ? &v.Obd : nullptr, v.VehicleData, v.GpsValid);
    info.Slot = f;
    // The info panel is not refreshed in full screen, although its fields are still updated.
    if (!c_.Host.FullScreen())
        info.Refresh();
    c_.Seek.SetValue(f);
    c_.Graph.SetPlaybackPosition(f, c_.Seek.Max - c_.Seek.Min);
}

void CFrameFanOut::Tick() {
    EngineContext& engine = c_.Engine;
    TransportState& s = c_.State;
    if (!engine.Ready || engine.PlayState != kPlayStatePlaying)
        return;
    const int frame = c_.Api.GetCurrentFrame(engine);
    const int64_t total = c_.Api.GetTotalFrames(engine);
    // For example, with 1000 frames and an end margin of 30, frame 970 counts as near the end. The
    // lock is raised or released only when this state changes.
    const bool nearEnd =
        total != 0 && frame + CTransportController::EndMargin(engine.SpeedCode) >= total;
    if (nearEnd && !s.NearEndLock) {
        c_.Host.DisableAllControls();
        s.NearEndLock = 1;
    } else if (!nearEnd && s.NearEndLock) {
        c_.Host.RefreshButtons();
        s.NearEndLock = 0;
    }
    // Frame 0 or below is never shown from a tick.
    if (frame <= 0)
        return;
    // The tolerance grows with the length; for example, 9000 frames gives 39, so with a pending
    // seek to 500, frames 462 to 538 are accepted. Resetting to -1 afterwards lets every later
    // tick show its frame.
    const int64_t near = total / 1000 + 30;
    if (s.PendingSeek == -1 || (s.PendingSeek - near < frame && frame < s.PendingSeek + near)) {
        ShowFrame(frame);
        s.PendingSeek = -1;
    }
}

} // namespace kestrel
