// A decoded 1080p picture (planar YUV 4:2:0) made into the surface's 32-bit pixels at the
// main window's three picture sizes and at its own size: the player's converter against the
// library's scaler doing the scaling and the colour conversion in one pass, in one run.
//
// Usage: build/bin/frame_convert [google-benchmark options]
#if __has_include(<benchmark/benchmark.h>)
#include "playback/FrameConverter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// A 1080p picture with a smooth pattern in every plane.
std::shared_ptr<AVFrame> Picture() {
    AVFrame* frame = av_frame_alloc();
    frame->width = 1920;
    frame->height = 1080;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame, 32) < 0)
        std::abort();
    for (int p = 0; p < 3; ++p) {
        const int h = p == 0 ? frame->height : frame->height / 2;
        const int w = p == 0 ? frame->width : frame->width / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[p][y * frame->linesize[p] + x] = static_cast<uint8_t>(x + y * (p + 1));
    }
    return std::shared_ptr<AVFrame>(frame, [](AVFrame* f) { av_frame_free(&f); });
}

constexpr int kSizes[][2] = {{656, 373}, {868, 493}, {1108, 628}, {1920, 1080}};

void Converter(benchmark::State& state) {
    const auto frame = Picture();
    const int w = kSizes[state.range(0)][0];
    const int h = kSizes[state.range(0)][1];
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    kestrel::playback::FrameConverter converter;
    for (auto _ : state) {
        if (!converter.Convert(*frame, w, h, pixels.data(), w * 4))
            state.SkipWithError("not converted");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void OnePass(benchmark::State& state) {
    const auto frame = Picture();
    const int w = kSizes[state.range(0)][0];
    const int h = kSizes[state.range(0)][1];
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    SwsContext* sws = sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, w, h,
                                     AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {w * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        benchmark::DoNotOptimize(pixels.data());
    }
    sws_freeContext(sws);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

BENCHMARK(OnePass)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Converter)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
#else
#include <cstdio>
int main() {
    std::puts("frame_convert: Google Benchmark is not installed");
    return 0;
}
#endif
