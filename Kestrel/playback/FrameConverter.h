#pragma once
// Turns a decoded frame into 32-bit blue, green, red, unused pixels at any size, so that a
// picture shown smaller than the movie costs only the pixels it gets. A planar YUV frame of
// another size is scaled in its own format first and then converted at its new size: the
// library has vector code for both steps, where scaling and converting in one pass runs its
// plain one, which cost as much as decoding the movie. Keeps its scalers between calls of
// the same sizes. Not thread-safe: each user owns one.
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace kestrel::playback {

class FrameConverter {
  public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes `frame` scaled to width x height into `pixels`, rows `stride` bytes apart (a
    // negative stride with `pixels` at the last row writes the picture bottom-up). False
    // when the frame's format cannot be converted or a size is not positive.
    bool Convert(const AVFrame& frame, int width, int height, uint8_t* pixels, int stride);

  private:
    // One scaler of the library, made again only when a size or a format changes: its cached
    // lookup starts over on every call for a full-range source, whose format it rewrites.
    class Scaler {
      public:
        ~Scaler();
        SwsContext* For(int sourceWidth, int sourceHeight, int sourceFormat, int width,
                        int height, int format);

      private:
        SwsContext* sws_ = nullptr;
        int key_[6] = {}; // what sws_ was made for; looked at only while there is one
    };
    // The frame at the shown size, still in its own format.
    struct Scaled {
        std::vector<uint8_t> Buffer;
        uint8_t* Planes[4] = {};
        int Strides[4] = {};
    };
    bool ScaleThenConvert(const AVFrame& frame, int width, int height, uint8_t* pixels,
                          int stride);

    Scaler direct_;
    Scaler scale_;
    Scaler convert_;
    Scaled scaled_;
};

} // namespace kestrel::playback
