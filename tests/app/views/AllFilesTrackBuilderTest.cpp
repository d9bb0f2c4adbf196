// The route of the listed recordings is read on a thread of its own: the newest request's
// track arrives by a posted message and is the track the engine decodes, and an older request
// still on its way is never taken. The walk waits while the starting window holds the
// background gate.
#include "views/AllFilesTrackBuilder.h"
#include "AppTestSupport.h"
#include "CardFixture.h"
#include "engine/SensorCache.h"
#include "shell/BackgroundStartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

namespace kestrel {
namespace {

std::vector<std::filesystem::path> CardPaths() {
    std::vector<std::filesystem::path> paths;
    for (const auto& file : test::SmallCard::Get().Files())
        paths.push_back(test::SmallCard::Get().Root() / file.Path);
    return paths;
}

TEST(AllFilesTrackBuilder, TheNewestRequestsTrackArrivesByMessageAndAnOlderOneIsNeverTaken) {
    const std::vector<std::filesystem::path> all = CardPaths();
    ASSERT_GE(all.size(), 4u);
    const std::vector<std::filesystem::path> firstTwo(all.begin(), all.begin() + 2);

    test::MessageRecorder window;
    AllFilesTrackBuilder builder;
    const int older = builder.Request(all, &window);
    const int newer = builder.Request(firstTwo, &window);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& m : window.Received)
                if (m.Number == WM_APP_TRACK_READY && m.WParam == newer)
                    return true;
            return false;
        },
        10000));
    EXPECT_FALSE(builder.Take(older).has_value());
    const std::optional<AllFilesTrackBuilder::Route> route = builder.Take(newer);
    ASSERT_TRUE(route.has_value());
    const GpsSampleList expected = DecodeTrack(firstTwo);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(route->Samples.size(), expected.size());
    size_t fixes = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(route->Samples[i].Latitude, expected[i].Latitude) << i;
        EXPECT_EQ(route->Samples[i].Time, expected[i].Time) << i;
        if (!expected[i].Valid)
            continue;
        // The map's points are the samples with a fix, in order.
        ASSERT_LT(fixes, route->Points.size());
        EXPECT_EQ(route->Points[fixes].Longitude, expected[i].Longitude) << i;
        EXPECT_EQ(route->Points[fixes].Time, expected[i].Time) << i;
        ++fixes;
    }
    EXPECT_EQ(fixes, route->Points.size());
    EXPECT_FALSE(builder.Take(newer).has_value()) << "a track is taken once";
}

TEST(AllFilesTrackBuilder, TheWalkWaitsUntilTheStartingWindowReleasesTheGate) {
    test::MessageRecorder window;
    const auto ready = [&] {
        for (const auto& m : window.Received)
            if (m.Number == WM_APP_TRACK_READY)
                return true;
        return false;
    };
    BackgroundStartGate::Hold();
    AllFilesTrackBuilder builder;
    const int number = builder.Request(CardPaths(), &window);
    EXPECT_FALSE(test::PumpUntil(ready, 500)) << "the route was read while the gate was held";
    BackgroundStartGate::Release();
    ASSERT_TRUE(test::PumpUntil(ready, 10000));
    EXPECT_TRUE(builder.Take(number).has_value());

    // A held gate that nobody releases opens by itself.
    BackgroundStartGate::Hold();
    const auto held = std::chrono::steady_clock::now();
    std::atomic<bool> cancel{false};
    BackgroundStartGate::WaitOpen(&cancel);
    EXPECT_GE(std::chrono::steady_clock::now() - held, BackgroundStartGate::kLongestHold);
    EXPECT_TRUE(BackgroundStartGate::IsOpen());
}

} // namespace
} // namespace kestrel
