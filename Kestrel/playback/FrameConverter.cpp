/*
 * Converts decoded frames to packed BGR0 at a requested size with swscale, by one of two paths.
 * One is a single direct pass; the other scales in the source format and then converts at the new
 * size, through an aligned buffer kept in scaled_. Each path keeps its own Scaler, which rebuilds
 * its context only when the six sizes and formats it is asked for change.
 */
#include "playback/FrameConverter.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kestrel::playback {
namespace {

// Planar YUV in memory: what the two steps take (not RGB, not a hardware surface).
bool PlanarYuv(int format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    // Palette, RGB and hardware-frame formats fail, as does any format with fewer than three
    // components; those take the direct path.
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 &&
           (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) ==
               0 &&
           d->nb_components >= 3;
}

} // namespace

FrameConverter::Scaler::~Scaler() {
    sws_freeContext(sws_);
}

SwsContext* FrameConverter::Scaler::For(int sourceWidth, int sourceHeight, int sourceFormat,
                                        int width, int height, int format) {
    const int key[6] = {sourceWidth, sourceHeight, sourceFormat, width, height, format};
    // Reused only while a context exists: after a failed sws_getContext sws_ is null, so the next
    // call tries again even with the same key.
    if (sws_ != nullptr && std::equal(std::begin(key), std::end(key), std::begin(key_)))
        return sws_;
    sws_freeContext(sws_);
    // Bilinear over the source's footprint: a picture made smaller keeps the fine lines it
    // would lose to point sampling.
    sws_ = sws_getContext(sourceWidth, sourceHeight, static_cast<AVPixelFormat>(sourceFormat),
                          width, height, static_cast<AVPixelFormat>(format), SWS_BILINEAR,
                          nullptr, nullptr, nullptr);
    // The key is stored even when no context could be made; it is compared only once sws_ is
    // non-null.
    std::copy(std::begin(key), std::end(key), std::begin(key_));
    return sws_;
}

FrameConverter::~FrameConverter() = default;

bool FrameConverter::Convert(const AVFrame& frame, int width, int height, uint8_t* pixels,
                             int stride) {
    // Rejected before any scaler is made: swscale needs positive sizes, and there must be
    // somewhere to write.
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 || pixels == nullptr)
        return false;
    const bool resized = width != frame.width || height != frame.height;
    // A frame of the same size in any format, or a non-planar-YUV frame of any size, takes the
    // single direct pass below.
    if (resized && PlanarYuv(frame.format))
        return ScaleThenConvert(frame, width, height, pixels, stride);
    SwsContext* sws = direct_.For(frame.width, frame.height, frame.format, width, height,
                                  AV_PIX_FMT_BGR0);
    if (sws == nullptr)
        return false;
    uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
    const int dstStride[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of output rows written into the one packed plane, so anything
    // short of height counts as failure.
    return sws_scale(sws, frame.data, frame.linesize, 0, frame.height, dst, dstStride) == height;
}

bool FrameConverter::ScaleThenConvert(const AVFrame& frame, int width, int height,
                                      uint8_t* pixels, int stride) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    SwsContext* scale = scale_.For(frame.width, frame.height, format, width, height, format);
    // Same width and height on both sides: this scaler only changes the format.
    SwsContext* convert = convert_.For(width, height, format, width, height, AV_PIX_FMT_BGR0);
    if (scale == nullptr || convert == nullptr)
        return false;
    const int size = av_image_get_buffer_size(format, width, height, 32);
    if (size <= 0)
        return false;
    // The 32 spare bytes let the planes start on a 32-byte boundary wherever the vector's storage
    // lands.
    const size_t room = static_cast<size_t>(size) + 32;
    // The buffer is reallocated and zeroed only when the size changes, so frames of the same size
    // reuse it.
    if (scaled_.Buffer.size() != room)
        scaled_.Buffer.assign(room, 0);
    // The planes start on 32-byte boundaries of the buffer, as the vector code prefers.
    uint8_t* base = scaled_.Buffer.data();
    // Advances to the next multiple of 32: an address 8 past a boundary moves 24 bytes, and one
    // already on a boundary moves 0 because of the outer % 32.
    base += (32 - reinterpret_cast<uintptr_t>(base) % 32) % 32;
    // Fills the plane pointers and strides with the same 32-byte alignment that
    // av_image_get_buffer_size used to compute the size.
    if (av_image_fill_arrays(scaled_.Planes, scaled_.Strides, base, format, width, height, 32) <
        0)
        return false;
    if (sws_scale(scale, frame.data, frame.linesize, 0, frame.height, scaled_.Planes,
                  scaled_.Strides) != height)
        return false;
    uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
    const int dstStride[4] = {stride, 0, 0, 0};
    return sws_scale(convert, scaled_.Planes, scaled_.Strides, 0, height, dst, dstStride) ==
           height;
}

} // namespace kestrel::playback
