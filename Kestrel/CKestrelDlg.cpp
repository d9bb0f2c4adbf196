/*
 * The main player window, frameless and of fixed size. Initialise builds, in a set order, the
 * child views, the engine and the controllers that work on them: transport, event jumps, video
 * modes, jobs and event list. It then opens the start source. Clicks, keys, drops and file-panel
 * commands all reach OnCommand, which handles window-level ids itself and offers every other id to
 * the registered handlers in turn. Posted application messages arrive through event() and
 * OnAppMessage. The window's own state (display size, full-screen flag, CSV block and last map
 * marker) feeds the deciders for buttons, layout and map-or-logo. Shutdown tears everything down
 * in reverse dependency order and does its work only once, whichever of the destructor, the close
 * command, closeEvent or a vanished program file reaches it first.
 */
#include "CKestrelDlg.h"

#include "engine/KnownBoxTypes.h"
#include "engine/RecordingCatalogue.h"
#include "events/CEventList.h"
#include "jobs/CClipExportCommand.h"
#include "jobs/CCsvExportCommand.h"
#include "jobs/CDeleteCommand.h"
#include "jobs/CJobController.h"
#include "jobs/CJoinCommand.h"
#include "jobs/CSnapshotCommand.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CGoogleMapDlgWrap.h"
#include "map/MapTileSettings.h"
#include "map/WebEngineRuntime.h"
#include "settings/CSettingDlg.h"
#include "settings/EventMarkerToggles.h"
#include "settings/SettingsStore.h"
#include "shell/AppEvent.h"
#include "shell/BackgroundStartGate.h"
#include "shell/SharedFonts.h"
#include "shell/UiQText.h"
#include "shell/UserLanguage.h"
#include "skin/CLogoDlg.h"
#include "skin/CMovieResource.h"
#include "skin/CMsgBox.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinDialog.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/SkinArtwork.h"
#include "skin/SkinPictures.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CSourceOpenDlg.h"
#include "transport/CEventJumps.h"
#include "transport/CTransportController.h"
#include "update/CInetConnectionAsync.h"
#include "update/RuntimeNotice.h"
#include "update/UpdateSite.h"
#include "video/CMovieStatic.h"
#include "video/VideoModeHandler.h"
#include "views/CGSensorDlg.h"
#include "views/CInfoDlg.h"
#include "views/CObdDlg.h"
#include "views/ShownRecording.h"
#include "window/CEmptyPanel.h"
#include "window/DropOpener.h"
#include "window/MapOrLogo.h"
#include "window/PlayerKeys.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace kestrel {
namespace {

// One row per transport button: the command id its click sends, the picture drawn on it and the UI
// text slot of its tooltip.
struct ButtonSpec {
    int Id;
    int Bitmap;
    int TipSlot;
};

// The row order is the index order of buttons_ and of ButtonEnabling::Compute's result, so
// RefreshButtons and PlaceViews match by index. ButtonEnabled turns an id into an index as id -
// IdStart, so it works only while the ids follow IdStart in this same order.
constexpr ButtonSpec kButtons[ButtonEnabling::kCount] = {
    {CKestrelDlg::IdStart, pictures::kButtonStart, 20},       // 先頭
    {CKestrelDlg::IdPrevious, pictures::kButtonPrevious, 13}, // 前
    {CKestrelDlg::IdPlayPause, pictures::kButtonPlay, 12},    // 再生
    {CKestrelDlg::IdSlower, pictures::kButtonSlower, 17},     // スロー
    {CKestrelDlg::IdFaster, pictures::kButtonFaster, 4},      // 早送り
    {CKestrelDlg::IdNext, pictures::kButtonNext, 9},          // 次
    {CKestrelDlg::IdSnapshot, pictures::kButtonSnapshot, 19}, // 静止画
    {CKestrelDlg::IdJoin, pictures::kButtonJoin, 1},          // 結合
    {CKestrelDlg::IdZoom, pictures::kButtonZoom, 21},         // 拡大
    {CKestrelDlg::IdBrowse, pictures::kButtonBrowse, 10},     // 参照
    {CKestrelDlg::IdDelete, pictures::kButtonDelete, 3},      // 削除
    {CKestrelDlg::IdSettings, pictures::kButtonSettings, 16}, // 設定
    {CKestrelDlg::IdCsv, pictures::kButtonCsv, 2},            // CSV
};

// Used both as the window title and as the text painted on the title strip in paintEvent.
constexpr const char* kTitle = "Ravenlog4";
// The OBD panel: three gauges of 212 pixels, the lists under them and the title strip.
constexpr QSize kObdPanelSize{640, 230};

// Panels of views that have no drawing of their own yet.
const QColor kPanelBackground(0x1b, 0x1f, 0x24);
const QColor kPanelFrame(0x33, 0x3a, 0x43);

} // namespace

// Without a frame the window draws its own caption buttons and is moved by dragging its body. The
// program's own path is captured here so that ProgramDriveRemoved can later test whether that file
// is still there.
CKestrelDlg::CKestrelDlg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      programPath_(QCoreApplication::applicationFilePath()) {
    // paintEvent fills every dirty pixel from the surface, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The layouts are drawn for one size: a window manager may not stretch the window.
    setFixedSize(MainLayout::kWindowSize);
    // Made in the constructor, not in Initialise, because Shutdown calls Stop on it even when
    // Initialise never reached its end.
    updateCheck_ = std::make_unique<CInetConnectionAsync>();
}

// Shutdown returns at once if it has already run, so the destructor is harmless after a close
// command or a closeEvent.
CKestrelDlg::~CKestrelDlg() {
    Shutdown();
    // The children go after the members: the surface must not ask the handler any more.
    if (video_)
        video_->SetHandler(nullptr);
}

// The order of the steps below matters. The fonts must exist before the children, the children
// before the engine and controllers, and the transport before the map bridge. initialised_ is set
// only after all of these, just before the start source opens. The function returns false only at
// the mutex check, before anything else is made.
bool CKestrelDlg::Initialise(const std::filesystem::path& startPath) {
    // The icon is rendered at this window's device pixel ratio.
    setWindowIcon(QIcon(SkinArtwork::Make(pictures::kAppIcon, CResourceImage::RatioFor(this))));

    // mutexCache_ goes to the transport and mutexCpSet_ to the map bridge and the event jumps.
    // Both outlive those users, because Shutdown resets them last.
    mutexCache_ = std::make_unique<platform::RecursiveNamedMutex>("hMutexCache");
    mutexCpSet_ = std::make_unique<platform::RecursiveNamedMutex>("hMutexCpSet");
    if (!mutexCache_ || !mutexCpSet_)
        return false;
    // The walks over the whole source start once this window has painted itself.
    BackgroundStartGate::Hold();

    // Called before the first ReadSetting or WriteSetting below.
    SettingsStore::CaptureSettingsFolder();
    // LanguageRow selects the row of the UI text table. ReportMissingStartPath, for example, shows
    // English text for row 1 and the other text for any other row.
    LanguageRow = UiTextTable::RowForLanguage(UserLanguage::DefaultId());
    UserLanguage::InstallQtTranslations(LanguageRow);
    // The shared fonts are built here from text slot 113 and the window's logical DPI.
    // CreateChildren then gives Font10 to the progress bar.
    SharedFonts::Create(UiQText(113), logicalDpiX(), logicalDpiY());
    QToolTip::setFont(SharedFonts::Font10());

    setWindowTitle(QString::fromUtf8(kTitle));
    // width() and height() are already kWindowSize, fixed by the constructor. The window is
    // centred on the work area: with a work area of 1920x1040 at the origin, its top-left corner
    // is (960 - w/2, 520 - h/2). KeepOnWorkArea then pulls it back if it would overhang the area.
    const QRect work = WorkArea();
    corner_ = MainLayout::KeepOnWorkArea(
        QRect(work.center() - QPoint(width() / 2, height() / 2), MainLayout::kWindowSize), work);
    // corner_ keeps this position, so PlaceViews can put the window back here after full screen.
    move(corner_);

    // The pictures are loaded before any child, popup or paintEvent asks the bank for one.
    bank_.Load(this);
    CreateChildren();

    // Defaults are written only on a run with no settings file, so ReadDisplaySettings and
    // StoredAspect below find these values.
    if (!SettingsStore::File().Exists()) {
        WriteSetting("DISPLAY", "INFOCHECK", "31");
        WriteSetting("DISPLAY", "ASPECT", "on");
        WriteSetting("DISPLAY", "VOLUME", "65535");
        MapTileSettings::WriteDefaults();
        UpdateSite::WriteDefaults();
    }

    // StartEngine hands the panels, sliders and video surface made by CreateChildren to the engine
    // and the controllers.
    StartEngine();
    noMap_ = WebEngineRuntime::CanRun() ? 0 : 1;
    // The bridge reads the transport's tracks through a pointer. Shutdown clears that pointer
    // before the transport is destroyed, and the event collector checks transport_ for the same
    // reason.
    mapBridge_ = std::make_unique<CGoogleMapDlgWrap>(map_, *engine_, *mutexCpSet_, this);
    mapBridge_->SetTracks(&transport_->Shown().Tracks());
    mapBridge_->SetEventCollector([this] {
        return transport_ ? CGoogleMapDlgWrap::MarkersOf(transport_->Shown().EventPositions())
                          : std::vector<MapEventMarker>{};
    });
    KnownBoxTypes::Shared();
    // Needs videoModes_ from StartEngine for the aspect setting. An empty volume value stands for
    // full volume.
    ReadDisplaySettings();
    CreatePopups();

    // The lap-time area draws on the same shared surface as the G-sensor and information views.
    lapTime_ = std::make_unique<CLapTimeArea>(surface_);
    lapTime_->Setup(SharedFonts::Font10());

    ApplyLayout();
    // ApplyVolume clamps the value again, stores it, sends it to the engine and moves the volume
    // slider to it.
    ApplyVolume(volume_);
    SetPlayFace(false);
    RefreshButtons();

    // The progress bar is ranged, placed over the video and raised above its siblings while still
    // hidden, so a job can simply show it.
    progress_->SetRange(0, 100);
    progress_->SetPos(0);
    progress_->PlaceOver(this, video_);
    progress_->raise();
    progress_->repaint();
    progress_->hide();

    // Keys are ignored while a movie is loading or a job runs. Otherwise a key reaches OnCommand
    // only when the button with that id is enabled.
    keys_ = std::make_unique<PlayerKeys>(
        *this, PlayerKeys::Hooks{[this] { return WaitingForMovie() || JobRunning(); },
                                 [this](int id) { return ButtonEnabled(id); },
                                 [this](int id) { OnCommand(id); }});
    // A dropped path is taken only while browsing is enabled and no job runs. It then goes through
    // the same leave-and-open steps as the browse button.
    new DropOpener(*this, {[this] { return ButtonEnabled(IdBrowse) && !JobRunning(); },
                           [this](const std::filesystem::path& path) { OnPathDropped(path); }});
    // Set before OpenStartSource, so that from here on Shutdown tears down the whole object tree
    // and showEvent may create the map browser.
    initialised_ = true;
    OpenStartSource(startPath);
    // Once per run, with or without the map: the recorder's version is known from here on.
    updateCheck_->StartUpdateCheck(QString::fromStdString(filePanel_->FirmwareVersion));
    // The housekeeping timer ticks once a second; timerEvent says what it does.
    SetTimer(TimerHousekeeping, 1000);
    if (noMap_)
        RuntimeNotice::Show(this);
    return true;
}

// A given path that exists is opened directly. A given path that does not exist is reported, and
// then the file panel's own initial source is used, as it is when no path is given. Of those
// initial sources, only an SD card clears the CSV block.
void CKestrelDlg::OpenStartSource(const std::filesystem::path& startPath) {
    std::error_code ec;
    // With the error_code overload an unreadable path gives false instead of throwing, and so
    // counts as missing.
    if (!startPath.empty() && std::filesystem::exists(startPath, ec)) {
        OpenGivenPath(startPath);
        RefreshButtons();
        return;
    }
    if (!startPath.empty())
        ReportMissingStartPath(startPath);
    // Buttons are refreshed when the initial source opened, or when the panel already lists rows.
    if (filePanel_->OpenInitialSource() || filePanel_->RowCount() > 0) {
        if (filePanel_->SourceKind == SourceSdCard)
            csvBlocked_ = 0;
        RefreshButtons();
    }
}

void CKestrelDlg::ReportMissingStartPath(const std::filesystem::path& startPath) {
    std::fprintf(stderr, "kestrel: %s does not exist; opening the last source instead\n",
                 startPath.c_str());
    // QFile::decodeName turns the path's local 8-bit bytes into a QString for the message box.
    const QString shown = QFile::decodeName(QByteArray(startPath.c_str()));
    CMsgBox(this).Show((LanguageRow == 1 ? QStringLiteral("This path does not exist:\n%1")
                                         : QStringLiteral("指定されたパスが見つかりません。\n%1"))
                           .arg(shown),
                       CMsgBox::ErrorCaption());
}

// The surface is a square of the screen's longer side. It therefore covers the window at every
// size and in full screen, whatever the screen's orientation: on a 1920x1080 screen it is
// 1920x1920.
void CKestrelDlg::CreateChildren() {
    const QRect screen = ScreenRect();
    const int side = std::max(screen.width(), screen.height());
    surface_.Create(QSize(side, side), CResourceImage::RatioFor(this));

    filePanel_ = new CFilerContainerDlg(this, this);
    filePanel_->setObjectName(QStringLiteral("FilePanel"));
    // Commands from the file panel go through OnCommand like button clicks, and are dropped like
    // them while a job runs.
    connect(filePanel_, &CFilerContainerDlg::Command, this, [this](int id) { OnCommand(id); });
    video_ = new CMovieStatic(this, this);
    video_->setObjectName(QStringLiteral("VideoSurface"));
    // The map stays hidden until DecideMapOrLogo chooses it.
    map_ = new CGoogleMapDlg2(this);
    map_->hide();
    gsensor_ = new CGSensorDlg(this);
    gsensor_->setObjectName(QStringLiteral("GSensorView"));
    infoPanel_ = new CInfoDlg(this);
    infoPanel_->setObjectName(QStringLiteral("InfoPanel"));
    // The G-sensor and information views draw on the window's shared surface instead of on their
    // own.
    gsensor_->LendSurface(&surface_);
    gsensor_->SetPictures(bank_);
    infoPanel_->LendSurface(&surface_);
    infoPanel_->SetPictures(&bank_);
    logo_ = new CLogoDlg(bank_, this);
    logo_->setObjectName(QStringLiteral("LogoPanel"));
    logo_->hide();

    seekSlider_ = new CSkinSliderCtrl(IdSeekSlider, this);
    seekSlider_->setObjectName(QStringLiteral("SeekSlider"));
    seekSlider_->LoadImages(pictures::kSeekFilled, pictures::kSeekEmpty, pictures::kSeekThumb,
                            pictures::kSeekThumbPressed);
    volumeSlider_ = new CSkinSliderCtrl(IdVolumeSlider, this);
    volumeSlider_->setObjectName(QStringLiteral("VolumeSlider"));
    volumeSlider_->LoadImages(pictures::kVolumeFilled, pictures::kVolumeEmpty,
                              pictures::kVolumeThumb, pictures::kVolumeThumbPressed);
    // The slider's range matches the 0..kMaxVolume clamp in ApplyVolume and ReadDisplaySettings.
    volumeSlider_->Min = 0;
    volumeSlider_->Max = kMaxVolume;

    progress_ = new CSkinProgressBarCtrl(IdProgressBar, this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setFont(SharedFonts::Font10());
    // The bar starts along the bottom edge at full width. PlaceOver later lays it over the video.
    progress_->setGeometry(0, height() - CSkinProgressBarCtrl::kHeight, width(),
                           CSkinProgressBarCtrl::kHeight);

    CreateButtons();
}

// The loop runs over buttons_.size() and indexes kButtons with it, so buttons_ has to hold exactly
// ButtonEnabling::kCount entries. Each click sends the row's id to OnCommand.
void CKestrelDlg::CreateButtons() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new CSkinButton(kButtons[i].Id, QSize(32, 32), this);
        button->setObjectName(QStringLiteral("Button%1").arg(kButtons[i].Id));
        button->SetImage(kButtons[i].Bitmap);
        button->setToolTip(UiQText(kButtons[i].TipSlot));
        connect(button, &QAbstractButton::clicked, this,
                [this, id = kButtons[i].Id] { OnCommand(id); });
        buttons_[i] = button;
    }
    struct CaptionSpec {
        int Id;
        int Bitmap;
        QSize Cell;
        int TipSlot;
    };
    // PlaceViews reaches these buttons as CaptionClose, CaptionSize and CaptionMinimise, so those
    // indices have to follow this order.
    const CaptionSpec captions[3] = {
        {IdClose, pictures::kCaptionClose, QSize(46, 18), 0},         // 閉じる
        {IdNextSize, pictures::kCaptionSize, QSize(26, 18), 8},       // 中
        {IdMinimise, pictures::kCaptionMinimise, QSize(26, 18), 137}, // 最小化
    };
    for (size_t i = 0; i < captions_.size(); ++i) {
        auto* button = new CSkinButton(captions[i].Id, captions[i].Cell, this);
        button->setObjectName(QStringLiteral("Caption%1").arg(captions[i].Id));
        button->SetImage(captions[i].Bitmap);
        button->setToolTip(UiQText(captions[i].TipSlot));
        connect(button, &QAbstractButton::clicked, this,
                [this, id = captions[i].Id] { OnCommand(id); });
        captions_[i] = button;
    }
}

// The marker toggles report back through three callbacks: show or hide one graph entry, repaint
// the G-sensor view, and rebuild the event positions and send them to the map.
void CKestrelDlg::CreatePopups() {
    settingsDlg_ = new CSettingDlg(this);
    settingsDlg_->setObjectName(QStringLiteral("SettingsDialog"));
    markerToggles_ = std::make_unique<EventMarkerToggles>(
        [this](int entry, bool shown) { ShowGraphEntry(entry, shown); },
        [this] { gsensor_->update(); }, [this] { SendEventPositions(); });
    obdPanel_ = new CObdDlg(this);
    obdPanel_->setObjectName(QStringLiteral("ObdPanel"));
    obdPanel_->setWindowTitle(UiQText(140)); // 車両情報
    obdPanel_->CreateCloseButton(2);
    obdPanel_->SetPictures(bank_);
    // The OBD readouts are cleared whenever the information panel resets its own readouts.
    connect(infoPanel_, &CInfoDlg::ReadoutsReset, obdPanel_, &CObdDlg::ResetValues);
    // The OBD panel counts as playing only while the engine is ready and its play state is 2.
    obdPanel_->SetPlayingQuery(
        [this] { return engine_ && engine_->Ready && engine_->PlayState == 2; });
    obdPanel_->hide();
}

// The command handlers are registered in the order transport, video modes, jobs, event list.
// OnCommand asks them in that order and stops at the first that takes the id. Each controller is
// given the objects made before it, so this order cannot be changed freely.
void CKestrelDlg::StartEngine() {
    api_ = &GetEngineApi();
    engine_ = std::make_unique<EngineContext>();
    api_->Init(*engine_, video_, std::string(UiText(113)));
    engine_->Ready = 1;
    engine_->SensorDataLoaded = 0;
    // Hardware decoding is on only when the DECODE/HW setting reads exactly "on".
    api_->SetHardwareDecoding(*engine_, ReadSetting("DECODE", "HW") == "on" ? 1 : 0);

    filePanel_->SetEngine(api_, engine_.get());
    transport_ =
        std::make_unique<CTransportController>(*api_, *engine_, *this, *filePanel_, *seekSlider_,
                                               *infoPanel_, *gsensor_, *mutexCache_, this);
    AddCommandHandler(transport_.get());
    // The G-sensor view reads the transport's shown events and graph data through pointers.
    // Shutdown sets them to null before the transport goes.
    gsensor_->SetData(&transport_->Shown().Events(), &transport_->Shown().GraphData());
    eventJumps_ = std::make_unique<CEventJumps>(*transport_, *gsensor_, *mutexCpSet_,
                                                [this] { SendEventPositionsToMap(); });
    videoModes_ = std::make_unique<VideoModeHandler>(*this, *video_, *api_, *engine_);
    // The video surface calls into this handler. The destructor detaches it again before Qt
    // destroys the child widgets.
    video_->SetHandler(videoModes_.get());
    AddCommandHandler(videoModes_.get());
    jobs_ = std::make_unique<CJobController>(
        JobContext{*api_, *engine_, *transport_, *filePanel_, *progress_, *video_, *this, *this},
        JobDialogs::System());
    AddCommandHandler(jobs_.get());
    eventList_ = std::make_unique<CEventList>(
        CEventList::Parts{*filePanel_, *transport_, *jobs_, *this}, this);
    AddCommandHandler(eventList_.get());
    connect(filePanel_, &CFilerContainerDlg::SourceOpened, eventList_.get(),
            &CEventList::OnSourceOpened);
    // The list's "clip" on an event: the incident export around that event's picture.
    connect(eventList_.get(), &CEventList::ClipRequested, this,
            [this](const std::string& path, int frame) {
                // The clip is exported only when no job is running and the frame is not negative,
                // which is what makes the cast to uint32_t sound.
                if (jobs_ && !jobs_->JobRunning && frame >= 0)
                    jobs_->Clip().ExportClipAt(path, static_cast<uint32_t>(frame));
            });
    connect(filePanel_, &CFilerContainerDlg::RowSelected, this,
            [this](int row) { transport_->OnRowSelected(row); });
    connect(filePanel_, &CFilerContainerDlg::FolderSelected, this,
            [this](QTreeWidgetItem* previous, QTreeWidgetItem* current) {
                transport_->OnFolderSelected(previous, current);
            });
}

void CKestrelDlg::ReadDisplaySettings() {
    videoModes_->ReadAspectSetting();
    const std::string volume = ReadSetting("DISPLAY", "VOLUME");
    // A hand-edited value outside 0..65535 is held to the range the engine accepts.
    volume_ = volume.empty() ? kMaxVolume : std::clamp(SettingToInt(volume), 0, kMaxVolume);
}

// screen() can be null before the window is placed on a screen. The primary screen is the next
// choice, and a window-sized rectangle at the origin the last.
QRect CKestrelDlg::WorkArea() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(QPoint(0, 0), MainLayout::kWindowSize);
}

QRect CKestrelDlg::ScreenRect() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(QPoint(0, 0), MainLayout::kWindowSize);
}

QWidget* CKestrelDlg::InfoPanel() const {
    return infoPanel_;
}
QWidget* CKestrelDlg::GSensorView() const {
    return gsensor_;
}
QWidget* CKestrelDlg::MapWindow() const {
    return map_;
}
QWidget* CKestrelDlg::FilePanel() const {
    return filePanel_;
}

// ---- Shutdown ----

void CKestrelDlg::Shutdown() {
    // shutDown_ is set first, so that re-entry from a close or quit that follows returns here.
    if (shutDown_)
        return;
    shutDown_ = true;
    KillTimer(TimerHousekeeping);
    // The update check gives up a fetch in progress and its notice goes with the window.
    updateCheck_->Stop();
    // Before Initialise finished, only the mutexes are released. The controllers are not touched.
    if (!initialised_) {
        mutexCache_.reset();
        mutexCpSet_.reset();
        return;
    }
    // A running job is told to stop and waited for before anything it uses goes.
    if (jobs_)
        jobs_->Stop();
    // StopAndClearPlayback uses the engine and the transport, so it runs before either goes.
    StopAndClearPlayback();
    // The handler list is emptied before the objects it points to are destroyed, so no late
    // command reaches a freed handler.
    commandHandlers_.clear();
    // The event list refers to the jobs and the transport, and the event jumps to the transport,
    // so these go first, in this order.
    eventList_.reset();
    jobs_.reset();
    eventJumps_.reset();
    gsensor_->SetData(nullptr, nullptr);
    // The tracks the map reads go with the transport.
    if (mapBridge_)
        mapBridge_->SetTracks(nullptr);
    // The transport's timers and workers end here; it holds on to "hMutexCache".
    transport_.reset();
    // The bridge holds the engine and mutexCpSet_, so it goes before either.
    mapBridge_.reset();
    // A source that goes now is nobody's business any more.
    filePanel_->Watcher().SetWatchedPath({});
    // Ready is cleared before the engine is shut down, so queries such as the OBD panel's playing
    // test see the engine as not ready.
    if (engine_->Ready) {
        engine_->Ready = 0;
        api_->Shutdown(*engine_);
    }
    // The box-type index is shared by the whole process and lives until it ends: a worker that
    // still walks a box tree may be reading it.
    for (auto* mutex : {&mutexCache_, &mutexCpSet_}) {
        if (!*mutex)
            continue;
        (*mutex)->lock();
        (*mutex)->unlock();
        mutex->reset();
    }
    // Stops every timer left, including any the housekeeping stop above did not cover.
    for (auto& [id, timer] : timers_)
        timer.stop();
}

// ---- Layout ----

void CKestrelDlg::ApplyLayout() {
    if (!video_)
        return;
    // Updates are held while the children move, so the window is painted once, at its final
    // layout.
    setUpdatesEnabled(false);
    PlaceViews();
    setUpdatesEnabled(true);
    update();
}

// In window mode the fixed size and corner_ are restored, because full screen changed both. A
// hidden widget keeps its old geometry, since place sets the rectangle only for shown widgets. Map
// and logo share one rectangle; DecideMapOrLogo then chooses which of them is visible.
void CKestrelDlg::PlaceViews() {
    const MainLayoutPlan plan = MainLayout::Plan(displaySize_, fullScreen_, ScreenRect());
    if (!fullScreen_) {
        setFixedSize(MainLayout::kWindowSize);
        setGeometry(QRect(corner_, MainLayout::kWindowSize));
    }
    video_->SetClientEdge(!fullScreen_);
    video_->setGeometry(plan.Video);

    const auto place = [](QWidget* w, const QRect& r, bool shown) {
        if (shown)
            w->setGeometry(r);
        w->setVisible(shown);
    };
    place(seekSlider_, plan.Seek, plan.SeekShown);
    infoPanel_->SetLayout(displaySize_);
    place(infoPanel_, plan.Info, plan.InfoShown);
    place(gsensor_, plan.GSensor, plan.GSensorShown);
    map_->setGeometry(plan.MapLogo);
    logo_->setGeometry(plan.MapLogo);
    place(filePanel_, plan.FilePanel, plan.FilePanelShown);
    if (plan.FilePanelShown) {
        // The small size puts the file panel's controls side by side; every other size stacks
        // them.
        filePanel_->PlaceControls(displaySize_ == SizeSmall ? CFilerContainerDlg::SideBySide
                                                            : CFilerContainerDlg::Stacked);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        place(buttons_[i], plan.Buttons[i], plan.ButtonShown[i]);
    }
    place(captions_[CaptionClose], plan.CaptionClose, plan.CaptionsShown);
    place(captions_[CaptionSize], plan.CaptionSize, plan.CaptionsShown);
    place(captions_[CaptionMinimise], plan.CaptionMinimise, plan.CaptionsShown);
    place(volumeSlider_, plan.Volume, plan.VolumeShown);
    // The progress bar is re-placed only while it shows. A hidden bar is placed when a job shows
    // it.
    if (progress_->isVisible())
        progress_->PlaceOver(this, video_);

    // The size button's tooltip names the size that the next click will give.
    captions_[CaptionSize]->setToolTip(UiQText(MainLayout::NextSizeTextSlot(displaySize_)));
    DecideMapOrLogo();
}

// A size change re-places every view, makes the picture again at its new size and paints
// the whole window. In one go that kept the user-interface thread from input for longer than
// a frame, so the picture is made in a turn of the event loop of its own; the window's
// updates are held until then, and it is painted once, with the picture at its new place.
void CKestrelDlg::NextSize() {
    if (!video_)
        return;
    displaySize_ = MainLayout::NextSize(displaySize_);
    setUpdatesEnabled(false);
    PlaceViews();
    videoModes_->ResetZoomState();
    const QPoint kept = MainLayout::KeepOnWorkArea(QRect(pos(), size()), WorkArea());
    if (kept != pos())
        move(kept);
    // A finish is already queued, and when it runs it applies the latest size. Two clicks before
    // the event loop turns give two PlaceViews calls but only one FinishNextSize.
    if (sizeChangeFinishing_)
        return;
    sizeChangeFinishing_ = true;
    QMetaObject::invokeMethod(this, [this] { FinishNextSize(); }, Qt::QueuedConnection);
}

void CKestrelDlg::FinishNextSize() {
    // The flag is cleared first, so a size change that arrives from here on queues a new finish.
    sizeChangeFinishing_ = false;
    videoModes_->ApplyZoomState();
    setUpdatesEnabled(true);
    update();
}

// While videoModes_ does not exist yet, callers get one static, unzoomed ZoomState.
const ZoomState& CKestrelDlg::Zoom() const {
    static const ZoomState unzoomed;
    return videoModes_ ? videoModes_->Zoom() : unzoomed;
}

int CKestrelDlg::AspectFlag() const {
    return videoModes_ ? videoModes_->AspectFlag() : 0;
}

// The request is only passed on to the video modes handler. Before StartEngine it does nothing.
void CKestrelDlg::SetFullScreen(bool on) {
    if (videoModes_)
        videoModes_->SetFullScreen(on);
}

void CKestrelDlg::ApplyFullScreenLayout(bool on) {
    // A request for the state the window is already in, or one made before the children exist,
    // changes nothing.
    if (on == fullScreen_ || !video_)
        return;
    // The window is made top-most before it takes the screen's size, and raised after the new
    // layout is in place.
    if (on) {
        fullScreen_ = true;
        SetStaysOnTop(true);
        setFixedSize(ScreenRect().size());
        setGeometry(ScreenRect());
        ApplyLayout();
        raise();
        return;
    }
    // Still in full screen while the window leaves the top: none of its moves is a drop.
    SetStaysOnTop(false);
    fullScreen_ = false;
    ApplyLayout();
}

void CKestrelDlg::SetStaysOnTop(bool on) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Told to the window system in place: setting the flags on the widget would make a new
    // native window, which hides the window and moves it.
    overrideWindowFlags(flags);
    if (QWindow* native = windowHandle())
        native->setFlags(flags);
}

// The inputs are gathered from the window, the transport, the map bridge and the engine. The
// choice itself is made by MapOrLogo::Decide.
void CKestrelDlg::DecideMapOrLogo() {
    MapOrLogoInputs in;
    in.DisplaySize = displaySize_;
    in.FullScreen = fullScreen_;
    in.RecordingSelected = transport_ && transport_->CurrentIndex() >= 0;
    in.SampleHasPosition = mapMarker_.Valid;
    in.MapPageReady = mapBridge_ && mapBridge_->PageReady;
    in.DisplayedSlotHasGps =
        engine_ && engine_->Ready && transport_ && transport_->Shown().HasGpsSamples();
    // The recording kind is read only while the current index lies inside the list. A stale index
    // after the list shrank is never used.
    if (in.RecordingSelected && transport_->CurrentIndex() < filePanel_->RowCount()) {
        in.RecordingKind = ClassifyName(
            filePanel_->List()->Rows[static_cast<size_t>(transport_->CurrentIndex())].FileName);
    }
    in.NoMap = noMap_ != 0;
    const MapOrLogoChoice choice = MapOrLogo::Decide(in);
    if (mapBridge_)
        mapBridge_->ShowMap(choice.ShowMap);
    logo_->setVisible(choice.ShowLogo);
    // logoShown_ keeps the choice as 0 or 1.
    logoShown_ = choice.ShowLogo ? 1 : 0;
}

// ---- Buttons ----

bool CKestrelDlg::JobRunning() const {
    return jobs_ && jobs_->JobRunning != 0;
}

// Parts not yet made give neutral inputs: no rows, index -1 and SourceNone. Without an engine the
// engine fields keep ButtonInputs' own defaults.
ButtonInputs CKestrelDlg::CollectButtonInputs() const {
    ButtonInputs in;
    in.ListCount = filePanel_ ? filePanel_->RowCount() : 0;
    in.CurrentIndex = transport_ ? transport_->CurrentIndex() : -1;
    in.SourceKind = filePanel_ ? filePanel_->SourceKind : SourceNone;
    in.CsvBlocked = csvBlocked_;
    // Busy while the transport waits for a movie or while a job runs.
    in.Busy = (transport_ && transport_->WaitingForMovie() != 0) || JobRunning();
    if (engine_) {
        in.EngineReady = engine_->Ready != 0;
        in.PlayState = engine_->PlayState;
        in.SpeedCode = engine_->SpeedCode;
        in.SensorDataLoaded = engine_->SensorDataLoaded;
    }
    return in;
}

void CKestrelDlg::RefreshButtons() {
    // Before CreateButtons the slots are null and there is nothing to enable.
    if (!buttons_[0])
        return;
    const auto enabled = ButtonEnabling::Compute(CollectButtonInputs());
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(enabled[i]);
}

void CKestrelDlg::SetPlayFace(bool pauseFace) {
    // In full screen, or before the buttons exist, the face is left as it is.
    if (fullScreen_ || !buttons_[ButtonEnabling::PlayPause])
        return;
    CSkinButton* play = buttons_[ButtonEnabling::PlayPause];
    play->SetImage(pauseFace ? pictures::kButtonPause : pictures::kButtonPlay);
    play->setToolTip(UiQText(pauseFace ? 11 : 12)); // 一時停止 / 再生
}

// ---- Playback state the window keeps in order ----

void CKestrelDlg::PauseUnlessPaused() {
    // Pauses only a ready engine whose play state is not 3.
    if (engine_ && engine_->Ready && engine_->PlayState != 3)
        api_->Pause(*engine_);
}

void CKestrelDlg::StopPlayback() {
    if (transport_)
        transport_->StopPlayback();
}

void CKestrelDlg::ResetPlaybackViews() {
    if (transport_)
        transport_->ResetPlaybackViews();
}

// This needs api_ and engine_, so it may run only after StartEngine. Shutdown calls it only once
// initialised_ is set. The speed goes back to 1 and the button shows play again.
void CKestrelDlg::StopAndClearPlayback() {
    PauseUnlessPaused();
    StopPlayback();
    api_->SetSpeed(*engine_, 1);
    ResetPlaybackViews();
    SetPlayFace(false);
}

// ---- What the transport asks of the window ----

void CKestrelDlg::DisableAllControls() {
    // Only the transport buttons are disabled. The caption buttons stay usable.
    for (CSkinButton* button : buttons_)
        button->setEnabled(false);
}

// Leaves the browse button and the file panel as the only controls in use.
void CKestrelDlg::EnableBrowseOnly() {
    DisableAllControls();
    buttons_[ButtonEnabling::Browse]->setEnabled(true);
    filePanel_->setEnabled(true);
}

void CKestrelDlg::EndZoomMode() {
    videoModes_->EndZoomMode();
}

// ---- What zoom and full screen ask of the window ----

void CKestrelDlg::PlaceFilePanel() {
    filePanel_->PlaceControls(filePanel_->LayoutMode());
}

void CKestrelDlg::RefreshSpeedLabel() {
    transport_->RefreshSpeedLabel();
}

void CKestrelDlg::ShowZoomMode(bool on) {
    // While zooming the file panel's controls stand aside: a click meant for the picture must
    // not open another recording.
    filePanel_->SetCollapsed(on);
    CSkinButton* zoom = buttons_[ButtonEnabling::Zoom];
    // PressedLook keeps the zoom button looking held down for as long as zoom mode lasts.
    zoom->PressedLook = on ? 1 : 0;
    zoom->update();
}

bool CKestrelDlg::GuardRefuses() {
    return transport_->GuardRefuses();
}

bool CKestrelDlg::RecordingOpen() const {
    return transport_ && transport_->RecordingOpen();
}

bool CKestrelDlg::WaitingForMovie() const {
    return transport_ && transport_->WaitingForMovie();
}

int CKestrelDlg::ListCount() const {
    return filePanel_ ? filePanel_->RowCount() : 0;
}

int CKestrelDlg::StoredAspect() const {
    // Any stored value other than "on", including a missing one, reads as 0.
    return ReadSetting("DISPLAY", "ASPECT") == "on" ? 1 : 0;
}

void CKestrelDlg::StoreAspect(int on) {
    WriteSetting("DISPLAY", "ASPECT", on ? "on" : "off");
}

// Ids outside the transport buttons, such as captions or filters, give false. IdStart maps to
// index 0.
bool CKestrelDlg::ButtonEnabled(int id) const {
    const int index = id - IdStart;
    return index >= 0 && index < ButtonEnabling::kCount &&
           buttons_[static_cast<size_t>(index)]->isEnabled();
}

void CKestrelDlg::SetWaitCursor(bool on) {
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Leaving full screen lays the window out again. In window mode the layout is applied directly.
void CKestrelDlg::EndFolderAdvance() {
    videoModes_->EndZoomMode();
    if (fullScreen_)
        SetFullScreen(false);
    else
        ApplyLayout();
}

void CKestrelDlg::ReportOpenFailure() {
    CMsgBox(this).Show(UiQText(99), CMsgBox::ErrorCaption()); // 動画のオープンに失敗しました。
}

void CKestrelDlg::FillVideoBlack() {
    video_->ClearPicture();
}

// The marker is kept even without a map bridge, so that ShowRecordingOnMap can replay it later. An
// invalid sample keeps the last valid latitude and longitude. The choice between map and logo is
// made again only when validity flips, not on every frame. The bridge's periodic step runs on each
// call.
void CKestrelDlg::ShowMapPosition(int frame, bool valid, double latitude, double longitude) {
    const bool validityChanged = mapMarker_.Valid != valid;
    mapMarker_.Frame = frame;
    mapMarker_.Valid = valid;
    if (valid) {
        mapMarker_.Latitude = latitude;
        mapMarker_.Longitude = longitude;
    }
    if (!mapBridge_)
        return;
    mapBridge_->SetMapPosition(frame, valid, latitude, longitude);
    if (validityChanged)
        DecideMapOrLogo();
    mapBridge_->PeriodicStep(transport_ ? transport_->CurrentIndex() : -1);
}

void CKestrelDlg::ShowPlayStateOnMap(int playState) {
    if (mapBridge_)
        mapBridge_->OnPlayState(playState);
}

void CKestrelDlg::ShowRecordingOnMap() {
    if (!mapBridge_ || !transport_)
        return;
    // After the recording is opened on the map, the remembered marker is sent to it again.
    mapBridge_->OnRecordingOpened(transport_->CurrentIndex());
    mapBridge_->SetMapPosition(mapMarker_.Frame, mapMarker_.Valid, mapMarker_.Latitude,
                               mapMarker_.Longitude);
    // The recording's positions are back (also after a job closed and reopened it).
    DecideMapOrLogo();
}

void CKestrelDlg::ShowAllFilesTrackOnMap() {
    // Lines not drawn yet are drawn with the new route when the recording's data comes.
    if (mapBridge_ && transport_ && mapBridge_->TrackDrawn)
        mapBridge_->OnRecordingOpened(transport_->CurrentIndex());
}

void CKestrelDlg::ShowVehicleValues(const ObdSample* obd, char vehicleDataLetter, int gpsValid) {
    if (obdPanel_)
        obdPanel_->SetValues(obd, vehicleDataLetter, gpsValid);
}

void CKestrelDlg::RebuildEventPositions() {
    if (eventJumps_)
        eventJumps_->RebuildEventPositions();
}

CSkinDialog* CKestrelDlg::ObdPanel() const {
    return obdPanel_;
}

// The clamped value is stored, sent to a ready engine when there is one, and shown on the slider,
// so settings, engine and slider agree.
void CKestrelDlg::ApplyVolume(int value) {
    volume_ = std::clamp(value, 0, kMaxVolume);
    WriteSetting("DISPLAY", "VOLUME", std::to_string(volume_));
    if (engine_)
        api_->SetVolume(*engine_, volume_);
    volumeSlider_->SetValue(volume_);
}

void CKestrelDlg::ShowPopup(QWidget* popup) {
    // A popup that was never made is ignored.
    if (!popup)
        return;
    popup->show();
    popup->raise();
    popup->activateWindow();
}

// ---- Commands ----

void CKestrelDlg::OnCommand(int id) {
    // While a job runs its own dialogs are the only thing to answer; the keys are ignored too.
    if (JobRunning() && id != IdClose)
        return;
    switch (id) {
    // Shutdown runs before close(), so the Shutdown called again from closeEvent returns at once.
    // quit() then ends the event loop.
    case IdClose:
        Shutdown();
        close();
        QCoreApplication::quit();
        break;
    case IdMinimise:
        showMinimized();
        break;
    case IdNextSize:
        NextSize();
        break;
    case IdBrowse:
        OnOpenSource();
        break;
    case IdSettings:
        ShowPopup(settingsDlg_);
        break;
    case IdObdPanel:
        // The key V toggles the panel, so the same command closes it when it is open.
        if (obdPanel_->isVisible()) {
            obdPanel_->close();
            break;
        }
        // The panel is shown at the fixed OBD panel size, and ShowPopup then raises and activates
        // it.
        obdPanel_->ShowPanel(this, kObdPanelSize.width(), kObdPanelSize.height());
        ShowPopup(obdPanel_);
        break;
    default:
        // Filter commands take a range of ids: IdFilterFirst + 2 toggles filter 2.
        if (id >= IdFilterFirst && id < IdFilterFirst + CFileListCtrl::kFilterCount) {
            OnFilterCommand(id - IdFilterFirst);
            break;
        }
        // Each handler returns true when it took the id. Ids that no handler takes are dropped.
        for (CommandHandler* handler : commandHandlers_) {
            if (handler->OnCommand(id))
                break;
        }
        break;
    }
}

void CKestrelDlg::AddCommandHandler(CommandHandler* handler) {
    commandHandlers_.push_back(handler);
}

// A filter flag that is set is cleared, and one that is clear is set. If rows remain after the
// change, only the list and the buttons are refreshed. If the filter left the list empty, playback
// is stopped and cleared and the audio state is reset.
void CKestrelDlg::OnFilterCommand(int index) {
    const int shown = filePanel_->List()->KindFilter[static_cast<size_t>(index)];
    filePanel_->SetKindFilter(index, shown ? 0 : 1);
    if (filePanel_->RowCount() > 0) {
        filePanel_->update();
        RefreshButtons();
        return;
    }
    // Nothing is listed any more: nothing is played either.
    if (engine_->PlayState == 2)
        api_->Pause(*engine_);
    StopPlayback();
    api_->SetSpeed(*engine_, 1);
    ResetPlaybackViews();
    SetPlayFace(false);
    infoPanel_->AudioState = 0;
    infoPanel_->update();
    update();
    filePanel_->update();
    RefreshButtons();
}

void CKestrelDlg::ShowGraphEntry(int entry, bool shown) {
    gsensor_->SetEntryVisibility(entry, shown);
}

// The event positions are rebuilt before they are sent, so the map and the event list get the
// current marks.
void CKestrelDlg::SendEventPositions() {
    RebuildEventPositions();
    SendEventPositionsToMap();
}

void CKestrelDlg::SendEventPositionsToMap() {
    if (mapBridge_ && transport_)
        mapBridge_->CreateMapTrack(transport_->CurrentIndex());
    // The marks' switches decide the event list's rows too.
    if (eventList_)
        eventList_->OnFlagsChanged();
}

// The old source's playback is stopped and its views reset before another source opens. Zoom mode
// ends too, and the file panel selects its first row.
void CKestrelDlg::LeaveSourceForAnother() {
    PauseUnlessPaused();
    StopPlayback();
    infoPanel_->AudioState = 'R';
    ResetPlaybackViews();
    videoModes_->EndZoomMode();
    filePanel_->SelectFirstRow();
}

void CKestrelDlg::OpenGivenPath(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error_code overload a path that cannot be examined counts as a file, not as a
    // folder.
    const bool folder = std::filesystem::is_directory(path, ec);
    filePanel_->OpenSource(path, folder ? SourceFolder : SourceFile);
    // A folder that is a card opens as the card, with its list export.
    csvBlocked_ = filePanel_->SourceKind == SourceSdCard && filePanel_->RowCount() > 0 ? 0 : 1;
}

void CKestrelDlg::OnPathDropped(const std::filesystem::path& path) {
    LeaveSourceForAnother();
    OpenGivenPath(path);
    RefreshButtons();
}

void CKestrelDlg::OnOpenSource() {
    LeaveSourceForAnother();
    CSourceOpenDlg dialog(this);
    // The current source was already left before the dialog opened, so cancelling leaves playback
    // stopped, with the CSV block set.
    if (dialog.exec() != QDialog::Accepted) {
        csvBlocked_ = 1;
        RefreshButtons();
        return;
    }
    const int kind = dialog.Kind();
    // A path that is not there any more is not opened, and not reported either.
    if (const std::optional<std::filesystem::path> path =
            CSourceOpenDlg::PathToOpen(dialog.ChosenPath())) {
        filePanel_->OpenSource(*path, kind);
    }
    csvBlocked_ = filePanel_->SourceKind == SourceSdCard && filePanel_->RowCount() > 0 ? 0 : 1;
    RefreshButtons();
}

// ---- Messages ----

void CKestrelDlg::showEvent(QShowEvent* event) {
    // The map page starts loading with the window, so that it is ready when a recording is.
    if (!noMap_ && initialised_ && !shutDown_)
        map_->CreateBrowserOnce();
    QWidget::showEvent(event);
}

// MessageOf gives a negative number for ordinary Qt events, which go on to QWidget. Application
// messages are handled here and reported as consumed.
bool CKestrelDlg::event(QEvent* event) {
    const int message = AppEvent::MessageOf(event);
    if (message < 0)
        return QWidget::event(event);
    const auto* app = static_cast<const AppEvent*>(event);
    OnAppMessage(message, app->WParam(), app->LParam());
    return true;
}

void CKestrelDlg::OnAppMessage(int message, intptr_t wParam, intptr_t lParam) {
    // Messages posted before Shutdown are dropped, because the objects they would reach are gone.
    if (shutDown_)
        return;
    switch (message) {
    case WM_APP_SLIDER_DRAG:
    case WM_APP_SLIDER_PRESS:
    case WM_APP_SLIDER_RELEASE:
        OnSliderMessage(message, wParam, lParam);
        break;
    case WM_APP_SOURCE_GONE:
        OnSourceGone();
        break;
    case WM_APP_SETTING_TOGGLE:
        markerToggles_->OnToggle(wParam, lParam);
        break;
    case WM_APP_JOB_DONE:
    case WM_APP_JOB_PROGRESS:
    case WM_APP_DELETE_DONE:
        jobs_->OnMessage(message, wParam, lParam);
        break;
    case WM_APP_MAP_LOADED:
        if (mapBridge_)
            mapBridge_->OnPageReady(transport_ ? transport_->CurrentIndex() : -1);
        DecideMapOrLogo();
        update();
        break;
    case WM_APP_MAP_PICKED:
        // The map's pick seeks only while a recording is open on a ready engine. lParam carries
        // the position to seek to.
        if (transport_ && transport_->RecordingOpen() && engine_->Ready)
            transport_->SeekTo(static_cast<int>(lParam));
        break;
    default:
        // The graph's clicks and the axis buttons, then the engine's and the loader's reports.
        if (eventJumps_ && eventJumps_->OnMessage(message, wParam, lParam))
            break;
        if (transport_)
            transport_->OnMessage(message, wParam, lParam);
        break;
    }
}

// Slider input is ignored while a movie loads. A press on the volume slider changes nothing; a
// drag or a release sets the volume. Every other slider goes to the transport with its id and
// position.
void CKestrelDlg::OnSliderMessage(int message, intptr_t id, intptr_t position) {
    if (transport_ && transport_->WaitingForMovie())
        return;
    if (id == IdVolumeSlider) {
        if (message != WM_APP_SLIDER_PRESS)
            ApplyVolume(static_cast<int>(position));
        return;
    }
    if (transport_)
        transport_->OnMessage(message, id, position);
}

// Playback is stopped and cleared, the CSV block set, zoom and full screen ended, and the source
// cleared. The program quits only when its own file vanished together with the source.
void CKestrelDlg::OnSourceGone() {
    StopAndClearPlayback();
    csvBlocked_ = 1;
    videoModes_->EndZoomMode();
    SetFullScreen(false);
    filePanel_->ClearSource();
    RefreshButtons();
    if (ProgramDriveRemoved()) {
        Shutdown();
        close();
        QCoreApplication::quit();
    }
}

bool CKestrelDlg::ProgramDriveRemoved() const {
    // The program runs from the vanished source's drive when its own file has gone with it.
    // Comparing path prefixes instead would end the program whenever any folder on its own
    // disk was removed.
    if (programPath_.isEmpty())
        return false;
    std::error_code ec;
    const std::filesystem::path self(programPath_.toStdString());
    // A permission error means the file's presence cannot be told, so it does not count as
    // removed: exists() returning false with permission_denied keeps the program running.
    return !std::filesystem::exists(self, ec) && ec != std::errc::permission_denied;
}

// Unlike DisableAllControls, this covers the caption buttons and the views too, so nothing but the
// job's own dialogs can be used while it runs.
void CKestrelDlg::SetControlsForJob(bool enabled) {
    for (CSkinButton* button : buttons_)
        button->setEnabled(enabled);
    for (CSkinButton* button : captions_)
        button->setEnabled(enabled);
    for (QWidget* view : std::initializer_list<QWidget*>{filePanel_, infoPanel_, seekSlider_,
                                                         volumeSlider_, gsensor_, video_, map_})
        view->setEnabled(enabled);
}

void CKestrelDlg::RestoreLayout() {
    ApplyLayout();
}

// The state that an emptied source leaves behind is cleared without stopping the engine.
void CKestrelDlg::ClearAfterEmptiedSource() {
    EndZoomMode();
    ResetPlaybackViews();
    infoPanel_->AudioState = 0;
    infoPanel_->update();
}

// ---- Timers ----

void CKestrelDlg::SetTimer(int id, int periodMs) {
    // Starting an id that already has a timer restarts it with the new period.
    timers_[id].start(periodMs, this);
}

void CKestrelDlg::KillTimer(int id) {
    const auto it = timers_.find(id);
    if (it != timers_.end())
        it->second.stop();
}

bool CKestrelDlg::TimerActive(int id) const {
    // Only the housekeeping timer is kept by the window; every other id is asked of the transport.
    if (id != TimerHousekeeping)
        return transport_ && transport_->TimerActive(id);
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second.isActive();
}

void CKestrelDlg::timerEvent(QTimerEvent* event) {
    // The window's timer is found by comparing the event's timer id. Events that match none of the
    // window's timers go on to QWidget.
    for (auto& [id, timer] : timers_) {
        if (timer.timerId() != event->timerId())
            continue;
        switch (id) {
        case TimerHousekeeping:
            // Once a second: objects whose deletion was deferred are deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        default:
            // The playback tick and the open timers are the transport's own.
            KillTimer(id);
            break;
        }
        return;
    }
    QWidget::timerEvent(event);
}

// ---- Window ----

void CKestrelDlg::paintEvent(QPaintEvent* event) {
    // The scaled background is cached and made again only when the window's pixel size changes,
    // after a size change or full screen for example. A 800x600 window at ratio 2 gets a 1600x1200
    // pixmap.
    const qreal dpr = devicePixelRatioF();
    const QPixmap* background = bank_.Picture(pictures::kBackground);
    if (background && scaledBackground_.size() != size() * dpr) {
        scaledBackground_ =
            background->scaled(size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledBackground_.setDevicePixelRatio(dpr);
    }
    surface_.EnsureSize(size());
    {
        // Only what needs painting is drawn again: the slider and the strip ask for a small
        // part of the window with every shown frame while the movie plays.
        const QRect dirty = event->rect();
        QPainter s(&surface_.Bitmap());
        s.setClipRegion(event->region());
        if (background)
            s.drawPixmap(dirty.topLeft(), scaledBackground_,
                         QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr));
        else
            s.fillRect(dirty, Qt::black);
        const QRect title(10, 4, 390, 26);
        if (!fullScreen_) {
            surface_.ApplyTextStyle(s);
            // The title is drawn only in window mode, and only when the dirty area meets its
            // strip.
            if (dirty.intersects(title)) {
                s.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                           QString::fromUtf8(kTitle));
            }
            // The large size has no information window: its readouts run along the bottom.
            if (displaySize_ == SizeLarge) {
                infoPanel_->DrawLarge(s, rect());
                infoPanel_->DrawVolumeIcon(s, rect());
            }
        }
    }
    QPainter painter(this);
    // The whole surface is copied, but only the region being painted changes on screen.
    surface_.CopyTo(painter, QPoint(0, 0), size());
    // The first paint releases the background walks that Initialise held back. Later paints
    // release again.
    BackgroundStartGate::Release();
}

void CKestrelDlg::mousePressEvent(QMouseEvent* event) {
    // The window cannot be dragged in full screen, or with any button but the left.
    if (event->button() != Qt::LeftButton || fullScreen_)
        return;
    // When the window system can move the window itself, the manual drag below is not needed.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    // The offset is the press point's distance from the window's corner. Moves keep that distance,
    // so the window does not jump under the cursor.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CKestrelDlg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
}

void CKestrelDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void CKestrelDlg::moveEvent(QMoveEvent* event) {
    // Only window-mode positions are remembered, so PlaceViews returns to the last normal place
    // after full screen.
    if (!fullScreen_ && !isMinimized())
        corner_ = pos();
    QWidget::moveEvent(event);
}

void CKestrelDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept(); // the window has no default or cancel action
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CKestrelDlg::closeEvent(QCloseEvent* event) {
    // Shutdown runs before the event is accepted. quit() then ends the event loop even when
    // another top-level window is still open.
    Shutdown();
    event->accept();
    QCoreApplication::quit();
}

} // namespace kestrel
