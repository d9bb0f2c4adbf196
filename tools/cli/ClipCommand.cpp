// kestrel-cli clip SOURCE --at "YYYY-MM-DD HH:MM:SS" [--before S] [--after S] -o OUT
// [--force] [--no-flush]: the incident clip around a moment of the recorder's local time, cut
// out of the recordings of SOURCE (a card, a folder or one recording) without re-encoding,
// with its track beside it as GPX. OUT is the clip's file, or a folder where it is named
// after its first record.
#include "CommandArgs.h"
#include "Commands.h"
#include "EngineSession.h"
#include "SourceCatalogue.h"

#include "engine/ClipExport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrel::cli {
namespace {

constexpr const char* kUsage = "usage: clip SOURCE --at \"YYYY-MM-DD HH:MM:SS\" [--before S] "
                               "[--after S] -o OUT.MOV [--force]";
// A clip longer than this on either side is not an incident clip.
constexpr double kMaxSeconds = 3600.0;

int Failure(const std::string& text) {
    std::fprintf(stderr, "kestrel-cli clip: %s\n", text.c_str());
    return 1;
}

bool ParseTime(const std::string& text, DateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, end = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &end) !=
            6 ||
        static_cast<size_t>(end) != text.size() || y < 2000 || y > 2099 || mo < 1 || mo > 12 ||
        d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) {
        return false;
    }
    out = DateTime{};
    out.Year = static_cast<uint16_t>(y);
    out.Month = static_cast<uint16_t>(mo);
    out.Day = static_cast<uint16_t>(d);
    out.Hour = static_cast<uint16_t>(h);
    out.Minute = static_cast<uint16_t>(mi);
    out.Second = static_cast<uint16_t>(s);
    return true;
}

bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty())
        return true; // not given: the default stays
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0 ||
        value > kMaxSeconds) {
        return false;
    }
    out = value;
    return true;
}

} // namespace

int RunClip(const Args& args) {
    CommandArgs parsed;
    std::string error;
    if (!parsed.Parse(args, {"--force", "--no-flush"}, {"-o", "--at", "--before", "--after"},
                      "SOURCE", error)) {
        return Failure(error);
    }
    const std::string output = parsed.Value("-o");
    if (parsed.Path.empty() || output.empty() || parsed.Value("--at").empty())
        return Failure(kUsage);
    DateTime at;
    if (!ParseTime(parsed.Value("--at"), at))
        return Failure("--at takes \"YYYY-MM-DD HH:MM:SS\", not '" + parsed.Value("--at") + "'");
    ClipRequest request;
    if (!ParseSeconds(parsed.Value("--before"), request.Before) ||
        !ParseSeconds(parsed.Value("--after"), request.After)) {
        return Failure("--before and --after take seconds from 0 to 3600");
    }
    request.Output = output;
    request.Overwrite = parsed.Has("--force");
    request.Flush = !parsed.Has("--no-flush");

    Catalogue entries;
    if (!CatalogueOfPath(parsed.Path, true, entries, error))
        return Failure(error);
    EngineSession engine;
    if (!engine.Ok())
        return Failure("the engine cannot start");
    for (const RecordingEntry& entry : entries)
        request.Recordings.emplace_back(entry.FullPath);
    const std::optional<ClipMoment> moment = FindClipMoment(request.Recordings, at, error);
    if (!moment)
        return Failure(error);
    request.Moment = moment->Recording;
    request.MomentMs = moment->Ms;
    request.MomentRecords = moment->Records;

    const ClipResult result = ExportClip(request, [](int64_t done, int64_t total) {
        std::fprintf(stderr, "clip: %lld/%lld\n", static_cast<long long>(done),
                     static_cast<long long>(total));
    });
    if (!result.Note.empty())
        std::fprintf(stderr, "kestrel-cli clip: %s\n", result.Note.c_str());
    if (!result.Ok)
        return Failure(result.Error + (result.Exists ? " (--force replaces it)" : ""));
    std::printf("%s: %llu pictures, %.1f s before to %.1f s after, %llu records\n%s\n",
                result.Movie.c_str(), static_cast<unsigned long long>(result.Pictures),
                static_cast<double>(-result.StartMs) / 1000.0,
                static_cast<double>(result.EndMs) / 1000.0,
                static_cast<unsigned long long>(result.Records), result.Track.c_str());
    return 0;
}

} // namespace kestrel::cli
