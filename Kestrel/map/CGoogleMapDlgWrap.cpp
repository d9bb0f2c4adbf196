/*
 * Answers the map page's calls from the shown tracks, the engine state and the tile settings, and
 * drives the page by scripts run in the dialog's browser. Nothing is sent before the page has
 * called OnInitHtml, which sets PageReady. The main window's triggers go through PeriodicStep,
 * which draws the track once per page load (TrackDrawn) and then sets the play status. Marker
 * moves shown while not playing are paced by a single-shot timer, and a monitor thread probes the
 * tile source, whose result IsConnected reads.
 */
#include "map/CGoogleMapDlgWrap.h"

#include "engine/EngineContext.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CMapConnectionMonitor.h"
#include "shell/AppEvent.h"
#include "views/EventKindText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <utility>

namespace kestrel {
namespace {

// The shortest time between two marker placements sent while paused.
constexpr int kMarkerPaceMs = 100;

// `text` as a script string literal, quoted and escaped.
QString ScriptString(const QString& text) {
    // A one-string JSON array compacts to ["..."], so dropping its first and last character leaves
    // the quoted, escaped literal: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

CGoogleMapDlgWrap::CGoogleMapDlgWrap(CGoogleMapDlg2* dialog, EngineContext& engine,
                                     platform::RecursiveNamedMutex& cpSetMutex, QObject* mainWindow,
                                     MapTileSettings tiles)
    : dialog_(dialog), engine_(engine), cpSet_(cpSetMutex), mainWindow_(mainWindow),
      tiles_(std::move(tiles)) {
    // The dialog creates its browser only once this bridge is set; the destructor clears it again.
    if (dialog_)
        dialog_->Bridge = this;
    // With local tiles the monitor checks the folder, not the URL.
    monitor_ = std::make_unique<CMapConnectionMonitor>(
        tiles_.ProbeUrl(), tiles_.IsLocalFolder() ? tiles_.LocalFolder() : QString());
    monitor_->start();
    markerPace_.setSingleShot(true);
    markerPace_.setInterval(kMarkerPaceMs);
    // A placement asked while the timer ran is sent when it ends, which restarts the timer: at
    // most one every 100 ms, and the last one asked is never dropped.
    connect(&markerPace_, &QTimer::timeout, this, [this] {
        if (std::exchange(markerWanted_, false))
            PlaceMarker();
    });
}

CGoogleMapDlgWrap::~CGoogleMapDlgWrap() {
    // Stop waits for the probe thread to end before the browser is closed.
    monitor_->Stop();
    if (dialog_) {
        dialog_->Browser.Close();
        dialog_->Bridge = nullptr;
    }
}

int CGoogleMapDlgWrap::IsConnected() const {
    return monitor_->IsConnected.load();
}

// ---- What the page asks ----

int CGoogleMapDlgWrap::ConnectTest() {
    // The page keeps its map without a connection (only the tiles go), so a missing connection
    // does not make the page unready.
    return IsConnected();
}

void CGoogleMapDlgWrap::OnInitHtml() {
    PageReady = 1;
    PostAppEvent(mainWindow_, WM_APP_MAP_LOADED, 0, 0);
}

QVariantList CGoogleMapDlgWrap::ValueArray(const std::vector<TrackPoint>& points) {
    QVariantList values;
    values.reserve(static_cast<qsizetype>(points.size() * 3 + 1));
    for (const TrackPoint& p : points) {
        values.append(p.Latitude);
        values.append(p.Longitude);
        values.append(p.Time);
    }
    // The count is of the values appended, three per point: two points give seven entries, the
    // last being 6.
    values.append(static_cast<int>(values.size()));
    return values;
}

std::vector<MapEventMarker> CGoogleMapDlgWrap::MarkersOf(const std::vector<EventPosition>& events) {
    std::vector<MapEventMarker> markers;
    markers.reserve(events.size());
    for (const EventPosition& e : events) {
        MapEventMarker m;
        m.Kind = e.Kind;
        m.Time = e.Slot;
        m.HasGps = e.HasGps;
        m.X = e.X;
        m.Y = e.Y;
        m.Z = e.Z;
        m.Latitude = e.Latitude;
        m.Longitude = e.Longitude;
        m.Valid = e.Valid;
        m.SpeedKmh = e.SpeedKmh;
        m.Heading = e.Heading;
        markers.push_back(m);
    }
    return markers;
}

QVariantList CGoogleMapDlgWrap::GetGPSData() {
    // Without tracks the page gets a list holding only 0.
    return ValueArray(tracks_ ? tracks_->AllFiles : std::vector<TrackPoint>{});
}

QVariant CGoogleMapDlgWrap::GetGridData(const QString&) {
    // An invalid QVariant answers when the engine is not ready or no recording is shown.
    if (!engine_.Ready || !tracks_ || !tracks_->Recording)
        return {};
    return ValueArray(*tracks_->Recording);
}

QString CGoogleMapDlgWrap::GetRelJpgNum() {
    return QString::number(CurrentFrame);
}

void CGoogleMapDlgWrap::OnClickCrashPoint(int, int, int ipos, int, double, double, double, double) {
    PostAppEvent(mainWindow_, WM_APP_MAP_PICKED, 0, ipos);
}

QString CGoogleMapDlgWrap::GetMapURL() {
    // The map library travels with the program.
    return QStringLiteral("qrc:/map/leaflet.js");
}

QVariantMap CGoogleMapDlgWrap::GetTileLayer() {
    return {{QStringLiteral("url"), tiles_.PageTemplate()},
            {QStringLiteral("attribution"), tiles_.Attribution},
            {QStringLiteral("source"), tiles_.PageSource()}};
}

void CGoogleMapDlgWrap::SetSend() {
    if (dialog_)
        dialog_->Browser.PostUpdate(dialog_->MapStatus, dialog_->MapLatitude,
                                    dialog_->MapLongitude);
}

// ---- What the viewer sends ----

bool CGoogleMapDlgWrap::CreateMapTrack(int recordingIndex) {
    if (!PageReady || !dialog_)
        return false;
    // Held through the collection and every send, as the collector requires.
    std::lock_guard events(cpSet_);
    CWebView2Holder& browser = dialog_->Browser;
    browser.RunScript(QStringLiteral("cplist.ClearCrashPos()"));
    browser.RunScript(QStringLiteral("orbitgrplist.RemoveLineList()"));
    browser.RunScript(QStringLiteral("orbitgrplist.CreateLine()"));
    browser.RunScript(QString::asprintf("orbitgrplist.CreateGridLine(%d)", recordingIndex));
    const std::vector<MapEventMarker> list = collect_ ? collect_() : std::vector<MapEventMarker>{};
    // From the last collected to the first: the page's marker list ends up reversed.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const MapEventMarker& e = *it;
        if (!e.ShowOnMap)
            continue;
        // The send stops here with false, the lines already cleared; the periodic step sends
        // everything again from the start.
        if (!e.HasGps)
            return false;
        // A position of exactly 0,0 is taken as no fix and gets no marker.
        if (e.Latitude == 0.0 && e.Longitude == 0.0)
            continue;
        // The last argument, the kind in words, is the icon's tooltip.
        browser.RunScript(
            QString::asprintf("cplist.AddCrashPos(%d,%f,%f,%f,%d,%d,%d,%f,%f,%d,%f,%f,", e.Kind,
                              e.X, e.Y, e.Z, 0, recordingIndex, e.Time, e.Latitude, e.Longitude,
                              e.Valid, e.SpeedKmh, e.Heading) +
            ScriptString(EventKindText(e.Kind)) + QLatin1Char(')'));
    }
    return true;
}

void CGoogleMapDlgWrap::SetMapStatus(int state) {
    if (!dialog_)
        return;
    if (state == 0) {
        dialog_->MapStatus.clear();
    } else if (state == 1) {
        dialog_->MapStatus = QStringLiteral("pause");
    } else if (state == 2) {
        dialog_->MapStatus = QStringLiteral("stop");
        // Stopping places the marker once more; other states send nothing now.
        dialog_->Browser.RunScript(QStringLiteral("orbitgrplist.MoveMarker()"));
    }
}

bool CGoogleMapDlgWrap::ShowMap(bool show) {
    if (!dialog_)
        return false;
    if (show) {
        // Showing an already visible map, or hiding one this bridge did not show, does nothing and
        // returns false.
        if (dialog_->isVisible())
            return false;
        dialog_->show();
        MapShown = 1;
        return true;
    }
    if (!MapShown || !dialog_->isVisible())
        return false;
    dialog_->hide();
    MapShown = 0;
    return true;
}

void CGoogleMapDlgWrap::SetMapPosition(int frame, bool valid, double latitude, double longitude) {
    // Compared before CurrentFrame is replaced, so a repeated frame places no marker.
    const bool moved = frame != CurrentFrame;
    CurrentFrame = frame;
    if (valid && dialog_) {
        dialog_->MapLatitude = latitude;
        dialog_->MapLongitude = longitude;
    }
    // While playing the page follows the position itself; a negative frame places nothing.
    if (moved && frame >= 0 && engine_.PlayState != kPlayStatePlaying)
        PlaceMarker();
}

void CGoogleMapDlgWrap::PlaceMarker() {
    if (!PageReady || !dialog_)
        return;
    // Within the pace only a flag is left, for the timer to act on.
    if (markerPace_.isActive()) {
        markerWanted_ = true;
        return;
    }
    dialog_->Browser.RunScript(QStringLiteral("orbitgrplist.MoveMarker()"));
    markerPace_.start();
}

void CGoogleMapDlgWrap::PeriodicStep(int selectedIndex) {
    // Once the track is drawn the step does nothing until a page load or a failed recording send
    // clears TrackDrawn.
    if (TrackDrawn || !PageReady)
        return;
    // The main window is raised once, on the first step after the page is ready.
    if (!FirstPageSeen) {
        FirstPageSeen = true;
        if (auto* window = qobject_cast<QWidget*>(mainWindow_))
            window->raise();
    }
    // A negative index sends no track.
    if (selectedIndex >= 0 && CreateMapTrack(selectedIndex))
        TrackDrawn = true;
    if (!engine_.Ready)
        return;
    // While playing the status is left as OnPlayState set it; otherwise it is refreshed, a stop
    // also placing the marker.
    if (engine_.PlayState == kPlayStatePlaying)
        return;
    if (engine_.PlayState == kPlayStatePaused)
        SetMapStatus(1);
    else
        SetMapStatus(2);
}

void CGoogleMapDlgWrap::OnPageReady(int selectedIndex) {
    // A reloaded page has lost its lines, so the track is drawn again.
    TrackDrawn = false;
    PeriodicStep(selectedIndex);
}

void CGoogleMapDlgWrap::OnRecordingOpened(int selectedIndex) {
    // A new recording needs its own lines; a failed send is tried again by the periodic step
    // instead of leaving the previous recording's markers up.
    if (!CreateMapTrack(selectedIndex))
        TrackDrawn = false;
    PeriodicStep(selectedIndex);
}

void CGoogleMapDlgWrap::OnPlayState(int playState) {
    if (playState == kPlayStatePlaying)
        SetMapStatus(0);
    else if (playState == kPlayStatePaused)
        SetMapStatus(1);
    else
        SetMapStatus(2);
}

} // namespace kestrel
