/*
 * Keeps one recording's decoded recorder data ready ahead of use and hands it to the loaded slot.
 * PrefetchSensorData decodes into ctx.Prefetch while holding CacheFileMutex.
 * LoadSensorDataWithFrames, holding FileMutex, either waits for a prefetch of the same path or
 * cancels the running one, then takes the prefetched lists over or decodes afresh, and builds the
 * frame index. DecodeTrack decodes GPS samples with a scanner of its own, and BuildAllFilesTrack
 * takes FileMutex only to swap its result in.
 */
#include "engine/SensorCache.h"

#include "engine/FrameIndexBuilder.h"
#include "engine/SensorDecoder.h"

#include <mutex>

namespace kestrel {
namespace {

// Makes a running prefetch give up and waits until it has (it holds hCacheFileMutex for
// its whole decoding). The flag is consumed by the walk that sees it, or cleared here.
void CancelRunningPrefetch(EngineContext& ctx) {
    ctx.Prefetch.Scanner.Cancel = 1;
    // Locking and at once unlocking returns only after the running prefetch has let go of the
    // mutex; Cancel must stay set until then or the prefetch could miss it.
    ctx.CacheFileMutex->lock();
    ctx.CacheFileMutex->unlock();
    ctx.Prefetch.Scanner.Cancel = 0;
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.native() == b.native();
}

} // namespace

int PrefetchSensorData(EngineContext& ctx, const std::filesystem::path* path) {
    if (!ctx.Ready || !ctx.CacheFileMutex) return 0;
    ScannerSlot& slot = ctx.Prefetch;
    CancelRunningPrefetch(ctx);

    slot.PrefetchBusy = 1;
    bool decoded = true;
    {
        // The slot is emptied under the lock too: LoadSensorData may be moving its lists
        // out on another thread at this very moment.
        std::lock_guard cacheLock(*ctx.CacheFileMutex);
        slot.Scanner.Release();
        slot.SetPendingPath(path ? *path : std::filesystem::path{});
        // Without a path, or with an empty one, nothing is decoded and the call still returns 1
        // with the slot emptied.
        if (path && !path->empty()) decoded = slot.Scanner.OpenAndAnalyse(*path);
    }
    slot.PrefetchBusy = 0;
    return decoded ? 1 : 0;
}

bool IsPrefetching(const EngineContext& ctx, const std::filesystem::path& path) {
    return ctx.Prefetch.PrefetchBusy && ctx.Prefetch.PendingPathIs(path);
}

int LoadSensorDataWithFrames(EngineContext& ctx, const std::filesystem::path& path,
                             int64_t frames) {
    if (!ctx.FileMutex || !ctx.CacheFileMutex) return 0;
    std::lock_guard fileLock(*ctx.FileMutex);
    ScannerSlot& prefetch = ctx.Prefetch;
    if (prefetch.PrefetchBusy && prefetch.PendingPathIs(path)) {
        // The file is being prefetched: wait for it and take its samples.
        ctx.CacheFileMutex->lock();
        ctx.CacheFileMutex->unlock();
    } else {
        CancelRunningPrefetch(ctx);
    }

    bool decoded = false;
    {
        std::lock_guard cacheLock(*ctx.CacheFileMutex);
        ctx.Displayed.Scanner.Path = path;
        BoxScanner& cached = prefetch.Scanner;
        // Only a finished analysis of the same path, compared as native strings, is taken over;
        // anything else in the prefetch slot is freed and the file is decoded into the loaded
        // slot.
        if (cached.Analysed && !cached.Path.empty() && SamePath(cached.Path, path)) {
            BoxScanner::MoveResults(cached, ctx.Loaded.Scanner);
            decoded = true;
        } else {
            cached.Release();
            decoded = ctx.Loaded.Scanner.OpenAndAnalyse(path);
        }
    }
    // An engine that is not ready gives 0 even after a successful decoding, and no frame index is
    // built.
    if (!decoded || !ctx.Ready) return 0;
    return BuildFrameIndex(ctx.Loaded.Scanner, frames) ? 1 : 0;
}

int ReleaseScan(EngineContext& ctx) {
    std::unique_lock<platform::RecursiveNamedMutex> fileLock;
    if (ctx.FileMutex) fileLock = std::unique_lock(*ctx.FileMutex);
    ctx.Displayed.Scanner.Release();
    ctx.Loaded.Scanner.FreeLists();
    return 1;
}

GpsSampleList DecodeTrack(const std::vector<std::filesystem::path>& paths,
                          const std::atomic<bool>* cancel, size_t* skipped) {
    GpsSampleList track;
    ScanOutputs out;
    out.Gps = &track;
    size_t missed = 0;
    BoxScanner scanner;
    scanner.Prepare();
    for (const std::filesystem::path& path : paths) {
        // Checked only between recordings: a recording already opened is decoded to its end.
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        if (!scanner.OpenFile(path)) {
            ++missed;
            continue;
        }
        BoxPattern udat = BoxPattern::For("udat", &DecodeGpsOnly);
        scanner.FindBoxAfter(udat, nullptr, out);
        scanner.Release();
    }
    scanner.Destroy();
    if (skipped)
        *skipped = missed;
    return track;
}

bool BuildAllFilesTrack(EngineContext& ctx, const std::vector<RecordingEntry>& entries,
                        size_t* skipped) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(entries.size());
    for (const RecordingEntry& entry : entries)
        paths.push_back(entry.FullPath);
    size_t missed = 0;
    // Decoded before FileMutex is taken, so the engine is held only for the swap; the track is
    // replaced even when recordings were skipped.
    auto track = std::make_unique<GpsSampleList>(DecodeTrack(paths, nullptr, &missed));
    std::unique_lock<platform::RecursiveNamedMutex> fileLock;
    if (ctx.FileMutex) fileLock = std::unique_lock(*ctx.FileMutex);
    ctx.AllFilesTrack = std::move(track);
    if (skipped)
        *skipped = missed;
    return missed == 0;
}

} // namespace kestrel
