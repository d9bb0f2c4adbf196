#pragma once
// Keeps the SDL audio device open from one recording to the next. Closing a device waits
// for its audio thread (tens of milliseconds) on the caller's thread, and a card's
// recordings all share one sound format: the device is handed back paused and emptied and
// the next recording of the same format takes it again at once.
#include <cstdint>
#include <mutex>

namespace kestrel::playback {

class AudioDeviceKeeper {
  public:
    // The process's one keeper; it closes what it keeps when the process ends.
    static AudioDeviceKeeper& Instance();

    // An open, paused and empty device for the format: the kept one when its format is the
    // same, else a new one (the kept one of another format is closed first). 0 when the
    // audio subsystem or the device cannot be opened.
    uint32_t Acquire(int rate, int channels);
    // Takes a device back: paused, its queue emptied, kept open for the next Acquire. A
    // device given back while another is kept is closed.
    void Release(uint32_t device, int rate, int channels);
    // Closes the kept device, so that the next Acquire opens one afresh.
    void CloseKept();

    AudioDeviceKeeper(const AudioDeviceKeeper&) = delete;
    AudioDeviceKeeper& operator=(const AudioDeviceKeeper&) = delete;

  private:
    AudioDeviceKeeper() = default;
    ~AudioDeviceKeeper();
    uint32_t OpenDevice(int rate, int channels);
    static void CloseDevice(uint32_t device);
    void CloseKeptLocked();

    // Guards kept_, keptRate_ and keptChannels_: Acquire and Release come from the engine's
    // callers and the player's threads. A leaf.
    std::mutex lock_;
    uint32_t kept_ = 0;
    int keptRate_ = 0;
    int keptChannels_ = 0;
};

} // namespace kestrel::playback
