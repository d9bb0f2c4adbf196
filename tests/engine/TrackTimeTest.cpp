// The track's UTC times come from the recorder's local times in the viewer's zone, also
// across the hours where the zone's offset changes.
#include "engine/TrackExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace kestrel {
namespace {

class ZoneForTest {
  public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneForTest() {
        ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

  private:
    std::string old_ = "Asia/Tokyo";
};

DateTime At(int y, int mo, int d, int h, int mi, int s) {
    DateTime t;
    t.Year = static_cast<uint16_t>(y);
    t.Month = static_cast<uint16_t>(mo);
    t.Day = static_cast<uint16_t>(d);
    t.Hour = static_cast<uint16_t>(h);
    t.Minute = static_cast<uint16_t>(mi);
    t.Second = static_cast<uint16_t>(s);
    return t;
}

TEST(TrackTime, LocalTimesBecomeUtcInTheZoneOfTheMomentAcrossOffsetChanges) {
    struct Case {
        const char* zone;
        DateTime local;
        const char* utc;
    };
    const Case cases[] = {
        {"Asia/Tokyo", At(2024, 5, 1, 23, 59, 59), "2024-05-01T14:59:59Z"},
        {"Asia/Tokyo", At(2024, 5, 2, 0, 0, 0), "2024-05-01T15:00:00Z"},
        // The same hour again in another zone is not the first zone's hour.
        {"Europe/Berlin", At(2024, 5, 2, 0, 0, 0), "2024-05-01T22:00:00Z"},
        {"Europe/Berlin", At(2024, 3, 31, 1, 59, 59), "2024-03-31T00:59:59Z"},
        {"Europe/Berlin", At(2024, 3, 31, 3, 0, 0), "2024-03-31T01:00:00Z"},
        {"Europe/Berlin", At(2024, 10, 27, 3, 0, 1), "2024-10-27T02:00:01Z"},
        {"America/St_Johns", At(2024, 1, 15, 12, 30, 5), "2024-01-15T16:00:05Z"},
        {"Asia/Kolkata", At(2024, 1, 15, 12, 10, 0), "2024-01-15T06:40:00Z"},
    };
    for (const Case& c : cases) {
        ZoneForTest zone(c.zone);
        EXPECT_EQ(UtcIsoTime(c.local), c.utc) << c.zone;
    }
    EXPECT_EQ(UtcIsoTime(DateTime{}), "");
}

} // namespace
} // namespace kestrel
