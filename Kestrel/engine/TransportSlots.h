#pragma once
// Transport in units of frames: play, pause, stop, seek, the position, speed and volume.
#include "engine/EngineContext.h"

#include <cstdint>

namespace kestrel {

int Run(EngineContext& ctx);
int SeekFrameWhilePlaying(EngineContext& ctx, int32_t frame);
int Pause(EngineContext& ctx);
int Stop(EngineContext& ctx);
int32_t GetCurrentFrame(EngineContext& ctx);
int SeekToFrame(EngineContext& ctx, int64_t frame);
int JumpToFrame(EngineContext& ctx, int64_t frame);
int SetSpeed(EngineContext& ctx, int speedCode);
int SetVolume(EngineContext& ctx, int volume);

// Not in the operation table: the next speed code for the faster and slower commands.
int NextSpeedCode(EngineContext& ctx, int faster);
// The playback rate of a speed code; `canPlayBackwards` as the context's flag. Code -1 on
// a player that cannot play backwards is resolved by SetSpeed, not here (rate 1).
float RateOfSpeedCode(int code, int canPlayBackwards);

// Pictures per second of a movie's picture track, Numerator / Denominator; both 0 when
// unknown.
struct PictureRate {
    int64_t Numerator = 0;
    int64_t Denominator = 0;
};
// The open movie's picture rate as its picture track states it; unknown without a movie.
PictureRate PictureRateOf(EngineContext& ctx);
// The picture shown at `frame`: the one whose interval holds the frame's media time (the
// first picture at time 0); -1 when the rate is unknown.
int64_t PictureAtFrame(float framePeriodMs, PictureRate rate, int64_t frame);
// The first frame that shows the picture after (direction > 0) or before (direction < 0) the
// one shown at `frame`. Frames are slots of FramePeriodMs, not pictures: a picture may
// last over several of them, and a frame step must show another picture all the same.
// From the first picture a step back goes to frame 0; with an unknown rate a step moves one
// frame.
int64_t FrameOfAdjacentPicture(float framePeriodMs, PictureRate rate, int64_t frame, int direction);
// The same over the open movie; not in the operation table.
int64_t StepPicture(EngineContext& ctx, int64_t frame, int direction);

// Frame arithmetic of the player: frame n is media time n x FramePeriodMs x 10 000 (100 ns,
// truncated), and back.
int64_t FrameToMediaTime(float framePeriodMs, int64_t frame);
int64_t MediaTimeToFrame(float framePeriodMs, int64_t time);

} // namespace kestrel
