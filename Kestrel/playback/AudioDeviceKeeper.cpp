#include "playback/AudioDeviceKeeper.h"

#include <SDL.h>

namespace kestrel::playback {

AudioDeviceKeeper& AudioDeviceKeeper::Instance() {
    static AudioDeviceKeeper keeper;
    return keeper;
}

AudioDeviceKeeper::~AudioDeviceKeeper() {
    std::lock_guard lock(lock_);
    CloseKeptLocked();
}

uint32_t AudioDeviceKeeper::Acquire(int rate, int channels) {
    std::lock_guard lock(lock_);
    if (kept_ != 0 && keptRate_ == rate && keptChannels_ == channels) {
        const uint32_t device = kept_;
        kept_ = 0;
        return device;
    }
    CloseKeptLocked();
    return OpenDevice(rate, channels);
}

void AudioDeviceKeeper::Release(uint32_t device, int rate, int channels) {
    if (device == 0)
        return;
    SDL_PauseAudioDevice(device, 1);
    SDL_ClearQueuedAudio(device);
    std::lock_guard lock(lock_);
    if (kept_ == 0) {
        kept_ = device;
        keptRate_ = rate;
        keptChannels_ = channels;
        return;
    }
    CloseDevice(device);
}

uint32_t AudioDeviceKeeper::OpenDevice(int rate, int channels) {
    // SDL would take SIGINT and SIGTERM for an event queue nobody reads, and the program
    // could then no longer be told to quit: the program answers them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

// Each open device holds one start of the audio subsystem, given back with the device.
void AudioDeviceKeeper::CloseDevice(uint32_t device) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDeviceKeeper::CloseKept() {
    std::lock_guard lock(lock_);
    CloseKeptLocked();
}

void AudioDeviceKeeper::CloseKeptLocked() {
    if (kept_ == 0)
        return;
    CloseDevice(kept_);
    kept_ = 0;
}

} // namespace kestrel::playback
