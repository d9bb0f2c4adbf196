// The event list of a 3,000-recording source against a plain decode of the same recordings'
// records, in one run. The plain decode is what any reader of the list must do: each file
// opened and its 600 records decoded by the engine (BoxScanner::OpenAndAnalyse). The list's
// build adds the walk of the source, the movie's measurement, the frame index, the graph's
// classification and the sorting; it runs once on the calling thread (the worker's own code)
// and once in the background as the window starts it, timed to its result on the
// user-interface thread. The goal: the background build within 2x the plain decode.
//
// The source is one generated 1-minute recording (160x90, the test drive's events) linked
// 3,000 times under recorder names into 30 folders of 100, so every file is read from the
// page cache by both sides alike.
//
// Usage: build/bin/viewer_event_list [ROUNDS]   (kestrel-mkrec from the same build folder)
#include "engine/BoxScanner.h"
#include "events/CEventListBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrel;

constexpr int kFolders = 30;
constexpr int kPerFolder = 100;

bool MakeSource(const fs::path& root, std::vector<fs::path>& files) {
    const fs::path mkrec = fs::read_symlink("/proc/self/exe").parent_path() / "kestrel-mkrec";
    const fs::path one = root / "one.MOV";
    const std::string command = "'" + mkrec.string() + "' movie '" + one.string() +
                                "' --seconds 60 --size 160x90 --no-audio > /dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    for (int f = 0; f < kFolders; ++f) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%03d_0501", 100 + f);
        fs::create_directories(root / "DCIM" / folder);
        for (int i = 0; i < kPerFolder; ++i) {
            const int minute = f * kPerFolder + i;
            char name[32];
            std::snprintf(name, sizeof name, "2405%02d_%02d%02d00_G.MOV", 1 + minute / 1440,
                          minute / 60 % 24, minute % 60);
            const fs::path file = root / "DCIM" / folder / name;
            std::error_code ec;
            fs::create_hard_link(one, file, ec);
            if (ec)
                return false;
            files.push_back(file);
        }
    }
    fs::remove(one);
    return true;
}

double PlainDecode(const std::vector<fs::path>& files, size_t& records) {
    QElapsedTimer clock;
    clock.start();
    BoxScanner scanner;
    scanner.Prepare();
    records = 0;
    for (const fs::path& file : files) {
        if (scanner.OpenAndAnalyse(file) && scanner.GSensorSamples)
            records += scanner.GSensorSamples->size();
        scanner.Release();
    }
    scanner.Destroy();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double DirectBuild(const CEventListBuilder::Source& source, size_t& events) {
    QElapsedTimer clock;
    clock.start();
    const EventListContent content = CEventListBuilder::Build(source, GraphEvents{}, {}, nullptr);
    events = content.Events.size();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double BackgroundBuild(const CEventListBuilder::Source& source, size_t& events, int& reports) {
    CEventListBuilder builder;
    QEventLoop loop;
    reports = 0;
    QObject::connect(&builder, &CEventListBuilder::Progress, [&](int, int) { ++reports; });
    QObject::connect(&builder, &CEventListBuilder::Finished, [&](const EventListContent& c) {
        events = c.Events.size();
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    builder.Start(source, GraphEvents{});
    // The user-interface thread sleeps between the worker's reports, as the window's does.
    loop.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/kestrel-eventlist-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "viewer_event_list: cannot make a folder\n");
        return 1;
    }
    const fs::path root = pattern;
    std::vector<fs::path> files;
    if (!MakeSource(root, files)) {
        std::fprintf(stderr, "viewer_event_list: cannot make the source\n");
        fs::remove_all(root);
        return 1;
    }
    const CEventListBuilder::Source source{1, root / "DCIM"};
    size_t records = 0;
    size_t events = 0;
    int reports = 0;
    // One untimed pass of each warms the page cache and the allocator alike.
    PlainDecode(files, records);
    DirectBuild(source, events);
    std::vector<double> plain, direct, background;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(PlainDecode(files, records));
        direct.push_back(DirectBuild(source, events));
        background.push_back(BackgroundBuild(source, events, reports));
    }
    std::printf("%zu recordings, %zu records, %zu events; medians of %d rounds\n", files.size(),
                records, events, rounds);
    std::printf("plain decode of the records : %8.3f s\n", Median(plain));
    std::printf("list build on this thread   : %8.3f s (%.2fx)\n", Median(direct),
                Median(direct) / Median(plain));
    std::printf("list build in the background: %8.3f s (%.2fx, %d progress reports; goal: at "
                "most 2x)\n",
                Median(background), Median(background) / Median(plain), reports);
    fs::remove_all(root);
    return 0;
}
