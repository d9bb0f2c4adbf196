// The audio device outlives a recording: the next one of the same sound format takes it
// back paused and empty, so that opening it does not wait for a device to close.
#include "playback/AudioDeviceKeeper.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace kestrel::playback {
namespace {

TEST(AudioDeviceKeeper, TheSameFormatGetsTheKeptDeviceBackPausedAndEmpty) {
    AudioDeviceKeeper& keeper = AudioDeviceKeeper::Instance();
    const uint32_t first = keeper.Acquire(48000, 2);
    ASSERT_NE(first, 0u) << "no audio device (the tests run with SDL_AUDIODRIVER=dummy)";
    const std::vector<float> sound(4800, 0.25f);
    ASSERT_EQ(SDL_QueueAudio(first, sound.data(), static_cast<Uint32>(sound.size() * 4)), 0);
    SDL_PauseAudioDevice(first, 0);
    keeper.Release(first, 48000, 2);

    const uint32_t again = keeper.Acquire(48000, 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(SDL_GetQueuedAudioSize(again), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(again), SDL_AUDIO_PAUSED);
    keeper.Release(again, 48000, 2);
}

// The dummy driver has one device: a new format can only open once the kept device is closed.
TEST(AudioDeviceKeeper, AnotherFormatClosesTheKeptDeviceAndOpensItsOwn) {
    AudioDeviceKeeper& keeper = AudioDeviceKeeper::Instance();
    const uint32_t stereo = keeper.Acquire(48000, 2);
    ASSERT_NE(stereo, 0u);
    keeper.Release(stereo, 48000, 2);

    const uint32_t mono = keeper.Acquire(44100, 1);
    ASSERT_NE(mono, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(mono), SDL_AUDIO_PAUSED);
    keeper.Release(mono, 44100, 1);
}

} // namespace
} // namespace kestrel::playback
