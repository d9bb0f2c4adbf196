// The picture store between the player's thread and the video surface: each picture handed over
// is the one kept, whatever buffers it reuses, and a picture someone holds never changes.
#include "video/VideoPictureStore.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

// A picture of one colour, with rows wider than its pixels, as the player hands them over.
struct Solid {
    Solid(int width, int height, QRgb colour) : Width(width), Height(height) {
        Stride = width * 4 + 64;
        Bytes.assign(static_cast<size_t>(Stride) * height, 0xAB);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(Bytes.data() + static_cast<size_t>(y) * Stride);
            for (int x = 0; x < width; ++x)
                row[x] = colour;
        }
    }
    VideoPicture Picture(int64_t time) const {
        return VideoPicture{Bytes.data(), Width, Height, Stride, time};
    }
    int Width, Height, Stride;
    std::vector<uint8_t> Bytes;
};

bool AllOf(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xFF000000) != (colour | 0xFF000000))
                return false;
        }
    }
    return !image.isNull();
}

TEST(VideoPictureStore, KeepsEachPictureHandedOverAndLeavesAHeldOneAlone) {
    VideoPictureStore store;
    const Rect place{0, 0, 64, 36};
    const QRgb colours[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0};
    store.Store(Solid(64, 36, 0xFFFF0000).Picture(1), place);
    const QImage held = store.Picture(); // a snapshot being written, say
    int64_t time = 0;
    for (int i = 0; i < 5; ++i) {
        store.Store(Solid(64, 36, colours[i]).Picture(10 + i), place);
        EXPECT_TRUE(AllOf(store.Picture(&time), colours[i])) << "picture " << i;
        EXPECT_EQ(time, 10 + i);
    }
    EXPECT_TRUE(AllOf(held, 0xFFFF0000)) << "a held picture is never written into";

    // Another size, and back.
    store.Store(Solid(32, 18, 0xFF00FF00).Picture(20), place);
    EXPECT_EQ(store.Picture().size(), QSize(32, 18));
    EXPECT_TRUE(AllOf(store.Picture(), 0xFF00FF00));
    store.Store(Solid(64, 36, 0xFF0000FF).Picture(21), place);
    EXPECT_TRUE(AllOf(store.Picture(), 0xFF0000FF));
    EXPECT_EQ(store.StoredCount(), 8);
}

TEST(VideoPictureStore, BlackOverThePictureOrAClearForgetsItUntilTheNextOne) {
    VideoPictureStore store;
    const Rect place{0, 0, 64, 36};
    for (const bool clear : {false, true}) {
        for (int i = 0; i < 3; ++i)
            store.Store(Solid(64, 36, 0xFF123456).Picture(i), place);
        if (clear)
            store.Clear();
        else
            store.FillBlack(Rect{10, 10, 20, 20});
        EXPECT_TRUE(store.Picture().isNull()) << (clear ? "clear" : "black");
        store.Store(Solid(64, 36, 0xFF654321).Picture(9), place);
        EXPECT_TRUE(AllOf(store.Picture(), 0xFF654321)) << (clear ? "clear" : "black");
    }
    // Black beside the picture leaves it.
    store.FillBlack(Rect{100, 100, 120, 120});
    EXPECT_TRUE(AllOf(store.Picture(), 0xFF654321));
}

} // namespace
} // namespace kestrel
