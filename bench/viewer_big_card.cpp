// The viewer's start on a folder, in the real main window (run on an X server; the driver
// bench/big-card.sh uses a virtual one): the milliseconds from the program's start to the
// list filled, the window shown, the first picture of the first recording on the video
// surface and the route of the listed recordings taken. One line that starts with "result".
// Usage: viewer_big_card FOLDER ROWS   (ROWS: the recordings the folder lists)
#include "CKestrelDlg.h"
#include "ViewerBenchSupport.h"
#include "map/WebEngineRuntime.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"
#include "video/CMovieStatic.h"
#include "video/VideoPictureStore.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();

long long SinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: viewer_big_card FOLDER ROWS\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    const int rows = std::atoi(argv[2]);
    kestrel::WebEngineRuntime::PrepareProcess();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    using kestrel::bench::PumpUntil;

    kestrel::CKestrelDlg window;
    window.Initialise(folder);
    kestrel::CFilerContainerDlg& panel = *window.FilerPanel();
    const bool filled = PumpUntil([&] { return panel.RowCount() == rows; }, 60000);
    const long long listed = SinceStart();
    window.show();
    PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 60000);
    const long long shown = SinceStart();
    const bool pictured = PumpUntil(
        [&] {
            return window.Transport().RecordingOpen() &&
                   !window.VideoSurface()->Pictures().Picture().isNull();
        },
        60000);
    const long long picture = SinceStart();
    const bool routed =
        PumpUntil([&] { return window.Engine()->AllFilesTrack != nullptr; }, 120000);
    const long long route = SinceStart();
    window.Shutdown();
    if (!filled || !pictured || !routed) {
        std::fprintf(stderr, "viewer_big_card: %s\n",
                     !filled     ? "the list was not filled"
                     : !pictured ? "no first picture"
                                 : "no route");
        return 1;
    }
    std::printf("result %lld %lld %lld %lld\n", listed, shown, picture, route);
    return 0;
}
