/*
 * Holds the zoom state, the stored aspect flag and zoom mode for the video surface, and turns
 * commands, clicks and the context menu into calls on the host window and the engine API. Every
 * zoom change reaches the engine through ApplyZoom, and leaving zoom mode or full screen resets to
 * the whole picture. Full screen changes only in SetFullScreen, which ToggleFullScreen and
 * FullScreenByUser gate by the open recording, the list, a running job and nearness to the end.
 * The menu is held through a QPointer, so one that deleted itself on close reads as null.
 */
#include "video/VideoModeHandler.h"

#include "engine/EngineApi.h"
#include "shell/KeyCommands.h"
#include "video/CMovieMenu.h"
#include "video/CMovieStatic.h"
#include "video/VideoModeHost.h"
#include "video/VideoZoom.h"

#include <QWidget>

namespace kestrel {
namespace {
} // namespace

// Zoom starts at the reset state for the host's display size at construction.
VideoModeHandler::VideoModeHandler(VideoModeHost& host, CMovieStatic& surface, const EngineApi& api,
                                   EngineContext& engine)
    : host_(host), surface_(surface), api_(api), engine_(engine),
      zoom_(ZoomState::ResetFor(host.DisplaySize())) {}

VideoModeHandler::~VideoModeHandler() {
    // A menu that already closed has deleted itself and reads null here, so nothing is deleted
    // twice.
    delete menu_.data();
}

void VideoModeHandler::ReadAspectSetting() {
    aspect_ = host_.StoredAspect();
}

// True for the four ids handled here, so the caller stops looking; false passes any other id on.
bool VideoModeHandler::OnCommand(int id) {
    switch (id) {
    case IdZoomMode:
        OnZoomModeCommand();
        return true;
    case IdAspectMode:
        OnAspectCommand();
        return true;
    case IdFullScreenToggle:
        // As a double click: zoom mode keeps the window.
        if (!zoomMode_)
            FullScreenByUser();
        return true;
    case IdLeaveFullScreen:
        if (host_.FullScreen())
            ToggleFullScreen(true);
        return true;
    default:
        return false;
    }
}

// The repaint flag goes to the engine unchanged: ZoomStep passes 1, the resets pass 0.
void VideoModeHandler::ApplyZoom(int repaint) {
    api_.SetVideoRect(engine_, zoom_.AnchorX, zoom_.AnchorY, zoom_.OffsetX, zoom_.OffsetY,
                      zoom_.Scale, repaint);
}

void VideoModeHandler::ResetZoom() {
    ResetZoomState();
    ApplyZoomState();
}

void VideoModeHandler::ResetZoomState() {
    zoom_ = ZoomState::ResetFor(host_.DisplaySize());
}

void VideoModeHandler::ApplyZoomState() {
    ApplyZoom(0);
}

// ---- Zoom ----

void VideoModeHandler::OnZoomModeCommand() {
    if (host_.GuardRefuses())
        return;
    SetZoomMode(!zoomMode_);
}

void VideoModeHandler::EndZoomMode() {
    if (zoomMode_)
        SetZoomMode(false);
}

void VideoModeHandler::SetZoomMode(bool on) {
    // Stored as an int, the form ZoomMode reports.
    zoomMode_ = on ? 1 : 0;
    // While zooming the file panel's controls stand aside: a click meant for the picture must
    // not open another recording.
    host_.ShowZoomMode(on);
    surface_.SetZoomMode(on);
    // Turning zoom mode off always returns to the whole picture.
    if (!on)
        ResetZoom();
}

void VideoModeHandler::ZoomStep(const QPoint& point) {
    if (!zoomMode_)
        return;
    // No new state means the click changes nothing, and the engine is not called.
    const std::optional<ZoomState> next = VideoZoom::Step(
        zoom_, surface_.rect(), point, engine_.DestinationRect, host_.DisplaySize());
    if (!next)
        return;
    zoom_ = *next;
    ApplyZoom(1);
}

// ---- Aspect ----

void VideoModeHandler::OnAspectCommand() {
    if (!host_.RecordingOpen())
        return;
    // The engine keeps the picture's shape only in full screen; outside it the stored flag
    // says what full screen will do.
    const bool fullScreen = host_.FullScreen();
    // In the window with aspect_ 0, the command sets 1 and stores it without touching the engine;
    // in full screen an engine that is not ready counts as 0, so the command switches to 1.
    const int current = fullScreen ? (engine_.Ready ? engine_.AspectMode : 0) : aspect_;
    if (current == 0) {
        aspect_ = 1;
        if (fullScreen) {
            api_.SetAspect(engine_, 1);
            // The picture is placed again with the current zoom after the engine's aspect changed.
            ApplyZoom(0);
        }
        host_.StoreAspect(1);
    } else {
        aspect_ = 0;
        if (fullScreen)
            api_.SetAspect(engine_, 0);
        host_.StoreAspect(0);
    }
    // The speed label is refreshed in every case that reaches here.
    host_.RefreshSpeedLabel();
}

// ---- Full screen ----

void VideoModeHandler::SetFullScreen(bool on) {
    // Asking for the current state does nothing, so the aspect and layout are not applied again.
    if (on == host_.FullScreen())
        return;
    if (on) {
        host_.ApplyFullScreenLayout(true);
        host_.RefreshSpeedLabel();
        // Entering full screen applies the stored flag, not the engine's last mode.
        api_.SetAspect(engine_, aspect_);
        return;
    }
    // In the window the picture always fills the video surface.
    api_.SetAspect(engine_, 0);
    host_.ApplyFullScreenLayout(false);
    ResetZoom();
    host_.SetPlayFace(engine_.PlayState == kPlayStatePlaying);
    host_.RefreshButtons();
}

void VideoModeHandler::ToggleFullScreen(bool request) {
    const bool wasFullScreen = host_.FullScreen();
    // Entering is refused near the end: with 1000 frames, frame 990 is refused and 989 allowed.
    // Leaving is never blocked here.
    if (!wasFullScreen && api_.GetCurrentFrame(engine_) + kLastFramesWithoutFullScreen >=
                              api_.GetTotalFrames(engine_)) {
        return;
    }
    const bool open = host_.RecordingOpen() != 0;
    bool leftForWantOfRecording = false;
    // With a request full screen flips; without one, only full screen with no open recording is
    // left, and any other case stops here.
    if (request) {
        SetFullScreen(!wasFullScreen);
    } else if (wasFullScreen && !open) {
        SetFullScreen(false);
        leftForWantOfRecording = true;
    } else if (wasFullScreen || !open) {
        return;
    }
    // Still full screen means it was just entered, and the window work below is not wanted.
    if (host_.FullScreen())
        return;
    // Leaving full screen has just laid the window out and reset the zoom.
    if (!wasFullScreen) {
        // When it was not full screen before, SetFullScreen(false) did not run, so its layout and
        // zoom reset happen here instead.
        host_.ApplyLayout();
        ResetZoom();
    }
    if (!leftForWantOfRecording)
        host_.SetPlayFace(engine_.PlayState == kPlayStatePlaying);
    host_.PlaceFilePanel();
}

void VideoModeHandler::FullScreenByUser() {
    // A running job, an empty list or no open recording turns the double click into the rule
    // without a request, which can only leave full screen.
    const bool allowed = !host_.JobRunning() && host_.ListCount() > 0 && host_.RecordingOpen();
    ToggleFullScreen(allowed);
}

// ---- The surface ----

void VideoModeHandler::VideoMenuRequested(const QPoint& globalPoint) {
    // No menu while the host's guard refuses or a movie is awaited.
    if (host_.GuardRefuses() || host_.WaitingForMovie())
        return;
    // A menu still open from an earlier request is removed before the new one is built.
    delete menu_.data();
    MovieMenuInputs in;
    // An engine that is not ready counts as no movie, so the menu offers the play item alone.
    in.PlayState = engine_.Ready ? engine_.PlayState : 0;
    in.SpeedCode = engine_.SpeedCode;
    in.FullScreen = host_.FullScreen();
    in.DisplaySize = host_.DisplaySize();
    in.AspectMode = engine_.AspectMode;
    auto* menu = new CMovieMenu(in.FullScreen, CMovieMenu::Items(in), host_.MenuOwner());
    // The menu deletes itself on close, and menu_ then reads null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Run once the menu has closed: a command may open a dialog of its own.
    QObject::connect(
        menu, &CMovieMenu::Command, host_.MenuOwner(), [this](int id) { host_.RunCommand(id); },
        Qt::QueuedConnection);
    menu_ = menu;
    menu->popup(globalPoint);
}

bool VideoModeHandler::MovieShown() const {
    return engine_.Ready && engine_.PlayState != 0;
}

} // namespace kestrel
