// The texts the viewer and the map page exchange: the update message, the reading of a web
// message, the value arrays of a track, and the host object's answers.
#include "engine/SensorSamples.h"
#include "map/CGoogleMapDlgWrap.h"
#include "map/CJsonHolder.h"
#include "map/CWebView2Holder.h"
#include "map/HostWebViewObject.h"
#include "map/LocalTileSchemeHandler.h"
#include "map/MapTileSettings.h"
#include "views/AllFilesTrackBuilder.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// UpdateMessage writes latitude and longitude with six decimals as quoted strings, then the
// status, which is written as "" when empty, then the fixed command "update". The empty val_end
// pair comes last, so the message ends in '}' and not in a comma.
TEST(MapMessages, UpdateMessageHasItsKeysInOrderAndClosesWithoutComma) {
    CJsonHolder json;
    EXPECT_EQ(CWebView2Holder::UpdateMessage(json, QString(), 35.5, 139.25),
              QStringLiteral("{\"map_lat\":\"35.500000\",\"map_lng\":\"139.250000\","
                             "\"map_status\":\"\",\"val_command\":\"update\",\"val_end\":\"\"}"));
    EXPECT_EQ(
        CWebView2Holder::UpdateMessage(json, QStringLiteral("stop"), -33.25, -70.5),
        QStringLiteral("{\"map_lat\":\"-33.250000\",\"map_lng\":\"-70.500000\","
                       "\"map_status\":\"stop\",\"val_command\":\"update\",\"val_end\":\"\"}"));
}

// Each case goes to a fresh holder, and any key the text did not carry reads back as an empty
// string. The second case shows that a ':' inside a quoted value is not kept: "12:30" reads back
// as "1230".
TEST(MapMessages, ParseKeepsQuotedPairsOnly) {
    struct Case {
        const char* Text;
        const char* Lat;
        const char* Lng;
        const char* Status;
    } cases[] = {
        {R"({"map_lat":"1","map_status":"stop"})", "1", "", "stop"},
        {R"({"map_lat":"12:30"})", "1230", "", ""},
        // A pair that is not closed by ',' or '}' is dropped.
        {R"({"map_lat":"1","map_lng":"2")", "1", "", ""},
        {"", "", "", ""},
    };
    // A new holder for each case matters because Parse adds to what a holder already has, so pairs
    // left over from an earlier case would change what Get returns.
    for (const Case& c : cases) {
        CJsonHolder json;
        json.Parse(QString::fromUtf8(c.Text));
        EXPECT_EQ(json.Get(QStringLiteral("map_lat")), QString::fromUtf8(c.Lat)) << c.Text;
        EXPECT_EQ(json.Get(QStringLiteral("map_lng")), QString::fromUtf8(c.Lng)) << c.Text;
        EXPECT_EQ(json.Get(QStringLiteral("map_status")), QString::fromUtf8(c.Status)) << c.Text;
    }
}

TEST(MapMessages, ParseAddsToWhatIsThereAndReadsItsOwnMessage) {
    CJsonHolder json;
    // The holder that builds the message also parses it. The second Parse brings only map_status,
    // so that value is replaced while map_lat and val_command stay as the first message left them.
    json.Parse(CWebView2Holder::UpdateMessage(json, QStringLiteral("pause"), 1.5, 2.5));
    json.Parse(QStringLiteral(R"({"map_status":"stop"})"));
    EXPECT_EQ(json.Get(QStringLiteral("map_lat")), QStringLiteral("1.500000"));
    EXPECT_EQ(json.Get(QStringLiteral("map_status")), QStringLiteral("stop"));
    EXPECT_EQ(json.Get(QStringLiteral("val_command")), QStringLiteral("update"));
}

// The array is flat: latitude, longitude and time for each point with a fix, then one last entry.
// That entry counts the values before it, not the points, so the two valid points here end in 6.
TEST(MapMessages, ValueArrayHoldsValidPointsThenTheirCount) {
    EXPECT_EQ(CGoogleMapDlgWrap::ValueArray({}), QVariantList{0});
    // The middle sample has Valid 0, so PointsWithFix leaves it out and its 1.0 and 2.0 never
    // appear in the array.
    GpsSampleList samples(3);
    const struct {
        int Time, Valid;
        double Lat, Lng;
    } points[] = {{4, 1, 35.5, 139.25}, {7, 0, 1.0, 2.0}, {10, 1, -1.25, -2.5}};
    for (size_t i = 0; i < 3; ++i) {
        samples[i].Time = points[i].Time;
        samples[i].Valid = points[i].Valid;
        samples[i].Latitude = points[i].Lat;
        samples[i].Longitude = points[i].Lng;
    }
    EXPECT_EQ(CGoogleMapDlgWrap::ValueArray(AllFilesTrackBuilder::PointsWithFix(samples)),
              (QVariantList{35.5, 139.25, 4, -1.25, -2.5, 10, 6}));
    // A list holding only the invalid sample gives no points, so the result is the same {0} as for
    // an empty list.
    EXPECT_EQ(CGoogleMapDlgWrap::ValueArray(AllFilesTrackBuilder::PointsWithFix({samples[1]})),
              QVariantList{0});
}

// With no bridge behind it, the host object still answers: it echoes the TestMethod arguments,
// gives 0 and "-1" for the next two calls, and an invalid QVariant for grid data.
TEST(MapMessages, HostObjectAnswersWithoutABridge) {
    HostWebViewObject host;
    EXPECT_EQ(host.TestMethod(QStringLiteral("abc"), -7),
              QStringLiteral("TestMethod(abc, -7) called.\n"));
    EXPECT_EQ(host.JS2C_ConnectTest(), 0);
    EXPECT_EQ(host.JS2C_GetRelJpgNum(), QStringLiteral("-1"));
    EXPECT_FALSE(host.JS2C_GetGridData(QStringLiteral("0")).isValid());
}

TEST(MapMessages, TileTemplatesGiveTheirProbeAndFolder) {
    MapTileSettings server{QStringLiteral("https://{s}.tile.example.org:8443/{z}/{x}/{y}.png"), {}};
    EXPECT_EQ(server.ProbeUrl().toString(), QStringLiteral("https://a.tile.example.org:8443/"));
    EXPECT_EQ(server.PageTemplate(), server.UrlTemplate);
    MapTileSettings folder{QStringLiteral("file:///srv/tiles/{z}/{x}/{y}.png"), {}};
    EXPECT_TRUE(folder.IsLocalFolder());
    EXPECT_FALSE(folder.ProbeUrl().isValid());
    EXPECT_EQ(folder.LocalFolder(), QStringLiteral("/srv/tiles/"));
    EXPECT_EQ(folder.PageTemplate(), QStringLiteral("kestrel-tiles:/{z}/{x}/{y}.png"));
    // A scheme that is neither a server nor a folder gives no probe URL either.
    const MapTileSettings other{QStringLiteral("ftp://x/{z}"), {}};
    EXPECT_FALSE(other.ProbeUrl().isValid());
}

// FileOf appends a tile path to the folder. A path that climbs with "..", enters a name starting
// with '.', or is empty or only "/" gives an empty string instead of a file.
TEST(MapMessages, LocalTilesStayInsideTheirFolder) {
    const QString folder = QStringLiteral("/srv/tiles");
    EXPECT_EQ(LocalTileSchemeHandler::FileOf(folder, QStringLiteral("/3/4/5.png")),
              QStringLiteral("/srv/tiles/3/4/5.png"));
    for (const char* bad : {"/../etc/passwd", "/3/../../x.png", "/.hidden/1.png", "", "/"})
        EXPECT_EQ(LocalTileSchemeHandler::FileOf(folder, QString::fromUtf8(bad)), QString()) << bad;
}

} // namespace
} // namespace kestrel
