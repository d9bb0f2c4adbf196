/*
 * Turns the GPS samples of a set of recordings into a track document and writes it to a file.
 * ExportTrack rebuilds the all-files track under FileMutex, SplitTrack cuts it into segments at
 * lost fixes and at recording starts that follow a time gap, and FormatTrack passes the segments
 * to one of four text writers (GPX, KML, GeoJSON, CSV). UtcIsoTime turns each point's local
 * recorder time into UTC ISO text, keeping one mktime result per local hour and thread. The
 * finished text goes through OutputFile, which is given the recordings' own paths.
 */
#include "engine/TrackExport.h"

#include "engine/OutputFile.h"
#include "engine/SensorCache.h"
#include "engine/Utf8Text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace kestrel {
namespace {

bool StartsAfterGap(const GpsSample& previous, const GpsSample& next) {
    // A missing clock on either side counts as a gap, so the new recording starts a segment of its
    // own.
    if (previous.LocalTime.IsZero() || next.LocalTime.IsZero())
        return true;
    const int64_t step = WallClockSeconds(next.LocalTime) - WallClockSeconds(previous.LocalTime);
    // A clock that steps back also breaks the line: 10:00:00 followed by 09:59:58 gives a step of
    // -2.
    return step < 0 || step > kTrackGapSeconds;
}

// The recordings' files, which an export never writes over.
std::vector<std::filesystem::path> PathsOf(const std::vector<RecordingEntry>& entries) {
    std::vector<std::filesystem::path> paths;
    for (const RecordingEntry& entry : entries)
        paths.emplace_back(entry.FullPath);
    return paths;
}

std::string Number(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A value whose text does not fit in 64 characters is written as 0.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

// The name comes from the file system and may hold bytes that are not UTF-8; the document
// must stay well-formed, so they become U+FFFD.
std::string XmlEscaped(std::string_view name) {
    const std::string text = ValidUtf8(name);
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
        }
    }
    return out;
}

std::string JsonEscaped(std::string_view name) {
    const std::string text = ValidUtf8(name);
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string Gpx(const std::vector<TrackSegment>& segments, std::string_view name) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"Kestrel\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                      "xmlns:kestrel=\"urn:kestrel:track:1\">\n"
                      "  <trk>\n    <name>" +
                      XmlEscaped(name) + "</name>\n";
    // A point takes about 150 bytes: the text is made once, not copied as it grows.
    size_t points = 0;
    for (const TrackSegment& segment : segments)
        points += segment.size();
    // 160 bytes per point leaves room over the estimate; 1,000 points in 2 segments reserve
    // 160,000 + 64 + 32 bytes more.
    out.reserve(out.size() + points * 160 + segments.size() * 32 + 32);
    for (const TrackSegment& segment : segments) {
        out += "    <trkseg>\n";
        for (const TrackPoint& p : segment) {
            out.append("      <trkpt lat=\"").append(Number(p.Latitude, 7));
            out.append("\" lon=\"").append(Number(p.Longitude, 7)).append("\">");
            // An unknown or unconvertible time leaves the point without a <time> element.
            const std::string time = UtcIsoTime(p.LocalTime);
            if (!time.empty())
                out.append("<time>").append(time).append("</time>");
            // Speed in metres per second, as GPS tools expect it.
            out.append("<extensions><kestrel:speed>").append(Number(p.SpeedKmh / 3.6, 3));
            out.append("</kestrel:speed></extensions></trkpt>\n");
        }
        out += "    </trkseg>\n";
    }
    return out + "  </trk>\n</gpx>\n";
}

std::string Kml(const std::vector<TrackSegment>& segments, std::string_view name) {
    const std::string title = XmlEscaped(name);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n  <Document>\n"
                      "    <name>" +
                      title + "</name>\n    <Placemark>\n      <name>" + title +
                      "</name>\n      <MultiGeometry>\n";
    for (const TrackSegment& segment : segments) {
        // A line needs two positions.
        if (segment.size() < 2)
            continue;
        out += "        <LineString><tessellate>1</tessellate><coordinates>";
        for (size_t i = 0; i < segment.size(); ++i) {
            if (i > 0)
                out += ' ';
            // KML puts the longitude first.
            out += Number(segment[i].Longitude, 7) + ',' + Number(segment[i].Latitude, 7);
        }
        out += "</coordinates></LineString>\n";
    }
    return out + "      </MultiGeometry>\n    </Placemark>\n  </Document>\n</kml>\n";
}

std::string GeoJson(const std::vector<TrackSegment>& segments, std::string_view name) {
    std::string coordinates, times, speeds;
    for (const TrackSegment& segment : segments) {
        // A line needs two positions.
        if (segment.size() < 2)
            continue;
        // The first kept segment opens with "[" and later ones with ",["; the three arrays get one
        // inner array per segment, so times[i][j] and speedsKmh[i][j] belong to coordinates[i][j].
        const char* separator = coordinates.empty() ? "[" : ",[";
        coordinates += separator;
        times += separator;
        speeds += separator;
        for (size_t i = 0; i < segment.size(); ++i) {
            const TrackPoint& p = segment[i];
            const char* comma = i > 0 ? "," : "";
            const std::string time = UtcIsoTime(p.LocalTime);
            coordinates +=
                comma + ('[' + Number(p.Longitude, 7) + ',' + Number(p.Latitude, 7) + ']');
            // A point whose time is unknown gets null, which keeps the arrays the same length.
            times += comma + (time.empty() ? std::string("null") : '"' + time + '"');
            // GeoJSON keeps km/h, unlike GPX.
            speeds += comma + Number(p.SpeedKmh, 1);
        }
        coordinates += ']';
        times += ']';
        speeds += ']';
    }
    return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
           "\"properties\":{\"name\":" +
           JsonEscaped(name) + ",\"coordTimes\":[" + times + "],\"speedsKmh\":[" + speeds +
           "]},\"geometry\":{\"type\":\"MultiLineString\","
           "\"coordinates\":[" +
           coordinates + "]}}]}\n";
}

std::string Csv(const std::vector<TrackSegment>& segments) {
    // CRLF line ends; segments are numbered from 1, and the time column is empty when unknown.
    // One-point segments are written here, while KML and GeoJSON leave them out.
    std::string out = "segment,time,latitude,longitude,speed_kmh\r\n";
    for (size_t s = 0; s < segments.size(); ++s) {
        for (const TrackPoint& p : segments[s]) {
            out += std::to_string(s + 1) + ',' + UtcIsoTime(p.LocalTime) + ',' +
                   Number(p.Latitude, 7) + ',' + Number(p.Longitude, 7) + ',' +
                   Number(p.SpeedKmh, 1) + "\r\n";
        }
    }
    return out;
}

} // namespace

std::optional<TrackFormat> ParseTrackFormat(std::string_view name) {
    if (name == "gpx")
        return TrackFormat::Gpx;
    if (name == "kml")
        return TrackFormat::Kml;
    if (name == "geojson")
        return TrackFormat::GeoJson;
    if (name == "csv")
        return TrackFormat::Csv;
    return std::nullopt;
}

std::vector<TrackSegment> SplitTrack(const GpsSampleList& samples) {
    std::vector<TrackSegment> segments;
    bool open = false; // the last segment takes further points
    for (size_t i = 0; i < samples.size(); ++i) {
        const GpsSample& sample = samples[i];
        // A recording's records number from 0: here the next recording starts.
        if (i > 0 && sample.Index == 0 && StartsAfterGap(samples[i - 1], sample))
            open = false;
        if (!sample.Valid) {
            // The invalid sample is left out, and the next valid one opens a new segment.
            open = false; // the recorder lost its fix
            continue;
        }
        if (!open)
            segments.emplace_back();
        open = true;
        segments.back().push_back(
            {sample.Latitude, sample.Longitude, sample.SpeedKmh, sample.LocalTime});
    }
    return segments;
}

namespace {

// The seconds since the epoch of the start of a local hour. mktime reads the zone's file again
// at every call (a stat of /etc/localtime), once per point of a track of thousands of
// recordings: the hour's start is kept, and a zone's offset changes only at an hour's start.
std::time_t LocalHourStart(const DateTime& local) {
    struct Hour {
        int Year = 0, Month = 0, Day = 0, Hour = -1;
        std::string Zone;
        std::time_t Start = -1;
    };
    // Per thread, so threads converting at once do not overwrite each other's hour. The TZ text is
    // part of the key, so a change of TZ makes the next call run mktime again.
    thread_local Hour kept;
    const char* zone = std::getenv("TZ");
    const std::string_view zoneText = zone ? zone : "";
    if (kept.Year == local.Year && kept.Month == local.Month && kept.Day == local.Day &&
        kept.Hour == local.Hour && kept.Zone == zoneText)
        return kept.Start;
    std::tm tm{};
    tm.tm_year = local.Year - 1900;
    tm.tm_mon = local.Month - 1;
    tm.tm_mday = local.Day;
    tm.tm_hour = local.Hour;
    // Minutes and seconds stay 0 from tm{}, so mktime gives the hour's start; -1 lets it decide
    // whether daylight saving applies.
    tm.tm_isdst = -1;
    // A failed mktime (-1) is kept too, so later points of that hour fail without calling it
    // again.
    kept = {local.Year, local.Month, local.Day, local.Hour, std::string(zoneText), std::mktime(&tm)};
    return kept.Start;
}

} // namespace

std::string UtcIsoTime(const DateTime& local) {
    if (local.IsZero())
        return {};
    const std::time_t hour = LocalHourStart(local);
    if (hour == static_cast<std::time_t>(-1))
        return {};
    // Minutes and seconds are added to the hour start: 10:23:05 gives the start of 10:00 plus
    // 1,385.
    const int64_t seconds = static_cast<int64_t>(hour) + local.Minute * 60 + local.Second;
    // Written out by hand: the library's formatting looked the time zone up again for every
    // point of a track of millions.
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t inDay = seconds - days * 86400;
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    CivilFromDays(days, year, month, day);
    // The template has room for a four-digit year only.
    if (year < 0 || year > 9999)
        return {};
    char text[21] = "0000-00-00T00:00:00Z";
    const auto put = [&text](int at, int64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, inDay / 3600, 2);
    put(14, inDay / 60 % 60, 2);
    put(17, inDay % 60, 2);
    return std::string(text, 20);
}

std::string FormatTrack(const std::vector<TrackSegment>& segments, TrackFormat format,
                        std::string_view name) {
    switch (format) {
    case TrackFormat::Gpx:
        return Gpx(segments, name);
    case TrackFormat::Kml:
        return Kml(segments, name);
    case TrackFormat::GeoJson:
        return GeoJson(segments, name);
    case TrackFormat::Csv:
        return Csv(segments);
    }
    // Reached only by a value outside the four enumerators, which gives an empty document.
    return {};
}

TrackExportResult ExportTrack(EngineContext& ctx, const std::vector<RecordingEntry>& entries,
                              const std::filesystem::path& output, TrackFormat format,
                              std::string_view name, bool overwrite) {
    TrackExportResult result;
    if (!ctx.FileMutex) {
        result.Error = "the engine is not ready";
        return result;
    }
    std::vector<TrackSegment> segments;
    {
        // Held across both steps so that AllFilesTrack cannot be replaced between its build and
        // its split. BuildAllFilesTrack takes this mutex again, which its recursive type (as
        // ReleaseScan's lock shows) allows.
        std::lock_guard lock(*ctx.FileMutex);
        // A recording that cannot be read is left out of the track, as in the viewer.
        BuildAllFilesTrack(ctx, entries, &result.Skipped);
        if (ctx.AllFilesTrack)
            segments = SplitTrack(*ctx.AllFilesTrack);
    }
    for (const TrackSegment& segment : segments)
        result.Points += segment.size();
    result.Segments = segments.size();
    // An empty document would read as a drive without positions: nothing is written.
    if (result.Points == 0) {
        // With 3 recordings and 3 skipped, the second message is chosen; with 1 of 3 skipped and
        // no fix in the others, the third.
        result.Error = entries.empty() ? std::string("there are no recordings")
                       : result.Skipped == entries.size()
                           ? std::string("none of the recordings can be read")
                           : std::string("the recordings hold no position with a fix");
        return result;
    }
    OutputFile out;
    out.SetInputs(PathsOf(entries));
    // Each step runs only after the one before it succeeds, and any failure reports OutputFile's
    // own error text.
    if (!out.Create(output, overwrite) || !out.Write(FormatTrack(segments, format, name)) ||
        !out.Commit()) {
        result.Error = out.Error();
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace kestrel
