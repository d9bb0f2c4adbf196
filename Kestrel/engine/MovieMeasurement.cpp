/*
 * Measures a movie by two box walks on a BoxScanner: the stts walk sets the frame period in
 * milliseconds, and the mvhd-after-moov walk gives the duration in seconds. The frame count is
 * their quotient, truncated, and is left at 0 unless both walks succeed. The path overloads open
 * and release the file around MeasureOpenMovie, and the scanner-less overload also prepares and
 * destroys its own scanner.
 */
#include "engine/MovieMeasurement.h"

#include <cmath>

namespace kestrel {

MovieMeasurement MeasureMovie(BoxScanner& scanner, const std::filesystem::path& path) {
    if (!scanner.OpenFile(path))
        return MovieMeasurement{};
    MovieMeasurement m = MeasureOpenMovie(scanner);
    scanner.Release();
    return m;
}

MovieMeasurement MeasureOpenMovie(BoxScanner& scanner) {
    MovieMeasurement m;
    m.Opened = true;

    const ScanOutputs none;
    // Both period fields are cleared first so a failed walk cannot report the previous movie's
    // period.
    scanner.FramePeriod = scanner.FramePeriodCopy = 0.0f;
    BoxPattern stts = BoxPattern::For("stts", &BoxScanner::ReadFramePeriod);
    m.FoundFramePeriod = scanner.FindBoxByPath(stts, none) && scanner.FramePeriod > 0.0f;
    m.FramePeriodMs = scanner.FramePeriod;

    float duration = 0.0f;
    ScanOutputs durationOut;
    durationOut.DurationSeconds = &duration;
    BoxPattern moov = BoxPattern::For("moov", &BoxScanner::MoovFound);
    BoxPattern mvhd = BoxPattern::For("mvhd", &BoxScanner::ReadMovieDuration);
    m.FoundDuration = scanner.FindPattern(mvhd, &moov, durationOut) && scanner.RecordCount > 0 &&
                      duration > 0.0f;
    m.DurationSeconds = duration;

    if (m.FoundFramePeriod && m.FoundDuration) {
        // For example, 10.0 seconds over a 33.0 ms period give trunc(303.03) = 303 frames.
        const double frames = std::trunc(static_cast<double>(m.DurationSeconds) * 1000.0 /
                                         static_cast<double>(m.FramePeriodMs));
        // A duration of at most 2^32 seconds over a period of at least 1 ms stays far
        // inside 64 bits.
        m.TotalFrames = static_cast<int64_t>(frames);
    }
    return m;
}

MovieMeasurement MeasureMovie(const std::filesystem::path& path) {
    BoxScanner scanner;
    scanner.Prepare();
    MovieMeasurement m = MeasureMovie(scanner, path);
    scanner.Destroy();
    return m;
}

} // namespace kestrel
