/*
 * Compresses a bottom-up BGRX picture with libjpeg-turbo into a buffer the library allocates, then
 * writes those bytes through an OutputFile that refuses any of `inputs` and names the target only
 * on Commit.
 */
#include "engine/JpegFile.h"

#include "engine/OutputFile.h"

#include <turbojpeg.h>

#include <memory>

namespace kestrel {
namespace {

struct CompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

} // namespace

bool WriteJpegFile(const std::filesystem::path& path, const uint8_t* pixels, int width, int height,
                   int quality, const std::vector<std::filesystem::path>& inputs) {
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    std::unique_ptr<void, CompressorDeleter> compressor(tjInitCompress());
    if (!compressor)
        return false;
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    // The row pitch is width × 4 because each pixel takes four bytes; TJFLAG_BOTTOMUP reads the
    // first row in memory as the picture's bottom row.
    const int failed = tjCompress2(compressor.get(), pixels, width, width * 4, height, TJPF_BGRX,
                                   &raw, &size, TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    std::unique_ptr<unsigned char, BufferDeleter> jpeg(raw);
    if (failed != 0 || !jpeg)
        return false;
    // A snapshot replaces a file of the same name, as the save dialog has asked about it.
    OutputFile out;
    out.SetInputs(inputs);
    if (!out.Create(path, true) || !out.Write(jpeg.get(), size))
        return false;
    return out.Commit();
}

} // namespace kestrel
