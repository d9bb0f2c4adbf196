/*
 * Exports the source's GPS track. Run pauses playback, begins a job and asks Choose for an output
 * file and format, starting in the last track folder or beside the source. The export runs on the
 * job thread in an EngineContext of its own, over the source's recordings. The finish callback on
 * the user-interface thread then stores the chosen folder on success, or shows the error. Choose
 * defaults to a Qt save dialog whose filters map to formats and suffixes, and it can be replaced.
 */
#include "jobs/CTrackExportCommand.h"

#include "engine/EngineContext.h"
#include "engine/RecordingCatalogue.h"
#include "engine/TrackExport.h"
#include "jobs/CJobController.h"
#include "settings/SettingsStore.h"
#include "skin/CMsgBox.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"

#include <QFile>
#include <QFileDialog>

#include <memory>
#include <system_error>

namespace kestrel {
namespace {

// Ties each track format to its dialog filter and its suffix. The filter text is what maps a
// selected filter back to a format.
struct FormatFilter {
    TrackFormat Format;
    const char* Filter;
    const char* Suffix;
};

constexpr FormatFilter kFilters[] = {
    {TrackFormat::Gpx, "GPX (*.gpx)", "gpx"},
    {TrackFormat::Kml, "KML (*.kml)", "kml"},
    {TrackFormat::GeoJson, "GeoJSON (*.geojson)", "geojson"},
};

// What the command line's track command takes for `source` with --flat: every recorder movie
// of the folder's tree, or the one movie.
Catalogue RecordingsOf(const std::filesystem::path& source) {
    Catalogue entries;
    CatalogueCounters counters;
    std::error_code ec;
    // An error from is_directory counts as not a directory, so the path is tried as a single
    // movie.
    if (std::filesystem::is_directory(source, ec))
        BuildFlatCatalogue(source, entries, counters, nullptr, 0);
    else
        AddRecordingEntry(source, entries, counters);
    return entries;
}

} // namespace

CTrackExportCommand::CTrackExportCommand(CJobController& jobs)
    : Choose(SystemDialog()), jobs_(jobs) {}

CTrackExportCommand::ChooseFile CTrackExportCommand::SystemDialog() {
    return [](QWidget* owner, const std::filesystem::path& initial) -> std::optional<Choice> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const FormatFilter& f : kFilters)
            filters << QString::fromLatin1(f.Filter);
        dialog.setNameFilters(filters);
        // GPX is the default suffix until another filter is picked. The connection below switches
        // it, so "trip" saved under KML becomes "trip.kml".
        dialog.setDefaultSuffix(QString::fromLatin1(kFilters[0].Suffix));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             for (const FormatFilter& f : kFilters) {
                                 if (filter == QLatin1String(f.Filter))
                                     dialog.setDefaultSuffix(QString::fromLatin1(f.Suffix));
                             }
                         });
        // decodeName and encodeName convert between the path's bytes and Qt's string in the local
        // file-name encoding, one for each direction.
        dialog.selectFile(QFile::decodeName(initial.c_str()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // When the selected filter matches no entry, Format stays as Choice declares it.
        Choice choice;
        choice.File = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
        for (const FormatFilter& f : kFilters) {
            if (dialog.selectedNameFilter() == QLatin1String(f.Filter))
                choice.Format = f.Format;
        }
        return choice;
    };
}

std::string CTrackExportCommand::TrackName(const std::filesystem::path& source) {
    std::error_code ec;
    // A relative source is made absolute first. If that fails, the path as given supplies the
    // name.
    const std::filesystem::path absolute = std::filesystem::absolute(source, ec);
    return (ec ? source : absolute).filename().string();
}

void CTrackExportCommand::Run() {
    const JobContext& c = jobs_.Context();
    CTransportController& transport = c.Transport;
    const std::filesystem::path source = c.Panel.SourcePath;
    // With no source, or when the transport refuses, nothing is begun.
    if (source.empty() || transport.GuardRefuses())
        return;
    transport.PauseAndHold();
    jobs_.BeginJob();
    const std::string name = TrackName(source);
    std::filesystem::path folder(ReadSetting("FOLDERPATH", "TRACK_FOLDER"));
    std::error_code ec;
    // An empty stored folder, or one that is no longer a directory, falls back to the source's
    // parent.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = source.parent_path();
    const std::optional<Choice> choice =
        Choose ? Choose(&c.Window, folder / (name + ".gpx")) : std::nullopt;
    // No chooser, a cancel or an empty file name ends the job with nothing written.
    if (!choice || choice->File.empty()) {
        jobs_.EndWithoutWork(false);
        return;
    }
    auto result = std::make_shared<TrackExportResult>();
    jobs_.RunOnJobThread(
        [this, source, name, choice = *choice, result] {
            // A context of its own: the window's all-files track is the map's route.
            EngineContext own;
            own.FileMutex = std::make_unique<platform::RecursiveNamedMutex>("hFileMutex");
            *result =
                ExportTrack(own, RecordingsOf(source), choice.File, choice.Format, name, true);
            if (result->Ok)
                jobs_.JobCompleted = 1;
            jobs_.JobRunning = 0;
            jobs_.PostDone(result->Ok);
        },
        [&c, folder = choice->File.parent_path(), result] {
            if (result->Ok) {
                WriteSetting("FOLDERPATH", "TRACK_FOLDER", folder.string());
            } else {
                CMsgBox(&c.Window).Show(QString::fromStdString(result->Error),
                                        CMsgBox::ErrorCaption());
            }
        });
}

} // namespace kestrel
