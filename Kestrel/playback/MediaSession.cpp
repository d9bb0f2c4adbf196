/*
 * Runs playback on one worker thread: public calls queue a Command under lock_, and the thread
 * executes the commands one at a time in order, so the source, decoder, pending frames and state_
 * are used by that thread (and by Shutdown after the join). Between commands, while Running, the
 * thread streams. DecodeNext sends video packets to the decoder, whose frames wait in pending_,
 * and audio packets to the AudioRenderer. StreamStep feeds the pending frames one at a time to the
 * mixer and notifies the presenter. When a step finds nothing to do, the thread sleeps until Wake.
 * Callers learn outcomes through events.
 */
#include "playback/MediaSession.h"

#include "platform/BackgroundPriority.h"

#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kestrel::playback {
namespace {

MediaEvent Event(MediaEventType type, MediaResult status = kOk) {
    MediaEvent e;
    e.Type = type;
    e.Status = status;
    return e;
}

} // namespace

// While any hold lives, the thread takes no command. Once a command is queued it stops streaming
// as well and waits, and the queued commands run in posting order when the count falls back to 0.
MediaSession::CommandHold::CommandHold(MediaSession& session) : session_(session) {
    std::lock_guard lock(session_.lock_);
    ++session_.holds_;
}

MediaSession::CommandHold::~CommandHold() {
    std::lock_guard lock(session_.lock_);
    --session_.holds_;
    // Wakes the thread so that commands queued during the hold can run.
    session_.wake_.notify_all();
}

MediaSession::MediaSession() : packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
    // Started in the body, after packet_ and frame_ exist, because the thread uses them.
    thread_ = std::thread([this] { ThreadMain(); });
}

MediaSession::~MediaSession() {
    Shutdown();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

MediaResult MediaSession::Post(Command command) {
    std::lock_guard lock(lock_);
    // After Shutdown, or after a Close has executed, nothing more is queued.
    if (shutdown_ || closed_)
        return kShutdown;
    commands_.push_back(std::move(command));
    wake_.notify_all();
    return kOk;
}

void MediaSession::Wake() {
    std::lock_guard lock(lock_);
    // The counter lets ThreadMain tell a wake that came during a stream step from one it had
    // already seen.
    ++wakeCount_;
    streamReady_ = true;
    wake_.notify_all();
}

MediaResult MediaSession::SetTopology(Topology topology) {
    if (!topology.Source)
        return kInvalidPointer;
    Command c;
    c.Type = CommandType::SetTopology;
    c.Topo = std::move(topology);
    return Post(std::move(c));
}

MediaResult MediaSession::Start(std::optional<int64_t> position) {
    Command c;
    c.Type = CommandType::Start;
    c.Position = position;
    // The clock learns of a start from a position when it is asked for, so that readers of
    // the position need not wait for the preroll.
    if (position)
        clock_.ExpectStart(*position);
    const MediaResult r = Post(std::move(c));
    // A refused post would never run, so the start the clock was told to expect is withdrawn here.
    if (position && Failed(r))
        clock_.CancelExpectedStart();
    return r;
}

MediaResult MediaSession::Pause() {
    Command c;
    c.Type = CommandType::Pause;
    return Post(std::move(c));
}

MediaResult MediaSession::Stop() {
    Command c;
    c.Type = CommandType::Stop;
    return Post(std::move(c));
}

MediaResult MediaSession::SetRate(bool thin, float rate) {
    if (!VideoPresenter::IsRateSupported(rate))
        return kInvalidArg;
    {
        std::lock_guard lock(lock_);
        // Stored at once, so GetRate reports the new rate before the thread has executed the
        // command.
        rate_ = rate;
    }
    Command c;
    c.Type = CommandType::SetRate;
    c.Rate = rate;
    c.Thin = thin;
    return Post(std::move(c));
}

float MediaSession::GetRate() const {
    std::lock_guard lock(lock_);
    return rate_;
}

MediaResult MediaSession::Close() {
    Command c;
    c.Type = CommandType::Close;
    return Post(std::move(c));
}

void MediaSession::Shutdown() {
    {
        std::lock_guard lock(lock_);
        // ThreadMain checks this first, so commands still queued are dropped rather than run.
        shutdown_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    ReleaseTopology(); // the thread has ended: its state is this thread's now
    events_.Shutdown();
}

std::shared_ptr<VideoPresenter> MediaSession::GetVideoPresenter() const {
    std::lock_guard lock(lock_);
    return presenter_;
}

std::shared_ptr<AudioRenderer> MediaSession::GetAudioRenderer() const {
    std::lock_guard lock(lock_);
    return audio_;
}

void MediaSession::Notify(int32_t eventCode, int64_t param1, int64_t) {
    // Completion goes through the queue so it is ordered with the other commands on the thread. An
    // error abort is posted straight away as an event whose status is param1.
    if (eventCode == kEventComplete) {
        Command c;
        c.Type = CommandType::RendererComplete;
        Post(std::move(c));
    } else if (eventCode == kEventErrorAbort) {
        events_.Post(Event(MediaEventType::Error, static_cast<MediaResult>(param1)));
    }
}

void MediaSession::ThreadMain() {
    platform::LowerThisThreadsPriority(platform::kPlayerNice);
    for (;;) {
        std::optional<Command> command;
        uint64_t wakeSeen = 0;
        {
            std::unique_lock lock(lock_);
            for (;;) {
                if (shutdown_)
                    return;
                // A queued command comes before streaming, but only while no CommandHold is alive.
                if (!commands_.empty() && holds_ == 0) {
                    command = std::move(commands_.front());
                    commands_.pop_front();
                    break;
                }
                // Streams only while Running, with something to do, and with no command waiting,
                // held ones included.
                if (state_ == State::Running && streamReady_ && commands_.empty())
                    break;
                wake_.wait(lock);
            }
            // Read under the lock, so a Wake during the step below shows up as a different count.
            wakeSeen = wakeCount_;
        }
        if (command) {
            Execute(*command);
            std::lock_guard lock(lock_);
            // A command may have changed what there is to do, so the next round tries a stream
            // step.
            streamReady_ = true;
            continue;
        }
        // False means the step waits on the mixer or has reached the end. Example: wakeSeen is 7
        // and a mixer wake during the step makes wakeCount_ 8, so streamReady_ stays true and the
        // thread steps again.
        if (!StreamStep()) {
            std::lock_guard lock(lock_);
            // A wake that came while this step ran means there is something to do.
            if (wakeCount_ == wakeSeen)
                streamReady_ = false;
        }
    }
}

void MediaSession::Execute(Command& command) {
    // Once closed, every command is dropped; a dropped Start with a position withdraws the start
    // the clock was told to expect.
    if (state_ == State::Closed) {
        if (command.Type == CommandType::Start && command.Position)
            clock_.CancelExpectedStart();
        return;
    }
    switch (command.Type) {
    case CommandType::SetTopology:
        ExecuteSetTopology(command.Topo);
        break;
    case CommandType::Start:
        ExecuteStart(command.Position);
        break;
    case CommandType::Pause:
        ExecutePause();
        break;
    case CommandType::Stop:
        ExecuteStop();
        break;
    case CommandType::SetRate:
        ExecuteSetRate(command.Thin, command.Rate);
        break;
    case CommandType::Close:
        ExecuteClose();
        break;
    case CommandType::RendererComplete:
        // Only a running session ends; a completion that arrives after Pause or Stop is dropped.
        if (state_ == State::Running) {
            state_ = State::Ended;
            clock_.Pause(); // the time stays at the end
            events_.Post(Event(MediaEventType::EndOfPresentation));
        }
        break;
    }
}

void MediaSession::ExecuteSetTopology(Topology& topology) {
    // The previous topology is released first, so a failed set leaves the session Empty.
    ReleaseTopology();
    source_ = topology.Source;
    std::shared_ptr<VideoPresenter> presenter;
    std::shared_ptr<AudioRenderer> audio;
    MediaResult r = kOk;
    for (const TopologyBranch& branch : topology.Branches) {
        // An index the source does not have rejects the whole topology with kInvalidArg.
        const AVStream* stream = source_->Stream(branch.StreamIndex);
        if (stream == nullptr) {
            r = kInvalidArg;
            break;
        }
        // A video branch without an activation object falls through to the final else and is
        // rejected as kInvalidMediaType.
        if (branch.Type == MajorType::Video && branch.Activate) {
            r = branch.Activate->ActivateObject(presenter);
            if (Failed(r))
                break;
            decoder_ = std::make_unique<VideoDecoder>();
            r = decoder_->Open(stream, topology.HardwareDecoding);
            if (Failed(r))
                break;
            r = presenter->InitServicePointers(&mixer_, &clock_, this);
            if (Failed(r))
                break;
            const AVCodecParameters* par = stream->codecpar;
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            // A missing or zero sample aspect counts as 1:1.
            VideoFormat format{par->width,
                               par->height,
                               rate.num,
                               rate.den,
                               par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio.num : 1,
                               par->sample_aspect_ratio.den > 0 ? par->sample_aspect_ratio.den : 1};
            r = presenter->SetMediaType(format);
            if (Failed(r))
                break;
            r = presenter->ProcessMessage(VideoPresenter::Message::BeginStreaming);
            if (Failed(r))
                break;
            videoIndex_ = branch.StreamIndex;
        } else if (branch.Type == MajorType::Audio) {
            audio = std::make_shared<AudioRenderer>();
            r = audio->Open(stream);
            if (Failed(r))
                break;
            audioIndex_ = branch.StreamIndex;
        } else {
            r = kInvalidMediaType;
            break;
        }
    }
    // Stored even on failure, so ReleaseTopology below shuts down the activation objects of every
    // branch.
    branches_ = topology.Branches;
    if (Failed(r)) {
        // The presenter is not yet in presenter_, where ReleaseTopology would find it, so it is
        // shut down here.
        if (presenter)
            presenter->Shutdown();
        audio.reset();
        ReleaseTopology();
        events_.Post(Event(MediaEventType::SessionTopologySet, r));
        return;
    }
    mixer_.SetWakeCallback([this] { Wake(); });
    {
        // Published under lock_ because the getters run on other threads.
        std::lock_guard lock(lock_);
        presenter_ = presenter;
        audio_ = audio;
    }
    state_ = State::Stopped;
    events_.Post(Event(MediaEventType::SessionTopologySet));
    // With video, the picture at time 0 is decoded and handed to the presenter while the session
    // is stopped.
    if (presenter)
        Preroll(0);
    MediaEvent ready = Event(MediaEventType::SessionTopologyStatus);
    ready.TopologyStatus = kTopologyStatusReady;
    events_.Post(std::move(ready));
}

void MediaSession::ReleaseTopology() {
    std::shared_ptr<VideoPresenter> presenter;
    std::shared_ptr<AudioRenderer> audio;
    {
        std::lock_guard lock(lock_);
        // Swapped out under lock_, so the getters return nothing from here on; the teardown below
        // runs outside the lock.
        presenter.swap(presenter_);
        audio.swap(audio_);
    }
    // Removed first, so the mixer cannot wake the session while it is torn down.
    mixer_.SetWakeCallback(nullptr);
    if (presenter) {
        presenter->ProcessMessage(VideoPresenter::Message::EndStreaming);
        presenter->ReleaseServicePointers();
    }
    for (TopologyBranch& branch : branches_) {
        if (branch.Activate)
            branch.Activate->ShutdownObject();
    }
    branches_.clear();
    if (audio)
        audio->Close();
    ClearPending();
    mixer_.Flush();
    decoder_.reset();
    source_.reset();
    // Cleared indices keep DecodeNext from routing any packet to a stream of the old source.
    videoIndex_ = audioIndex_ = -1;
    state_ = State::Empty;
}

void MediaSession::ClearPending() {
    // pending_ owns its frames; each is freed before the list is cleared.
    for (AVFrame*& f : pending_)
        av_frame_free(&f);
    pending_.clear();
}

void MediaSession::FlushPipeline() {
    std::shared_ptr<VideoPresenter> presenter;
    std::shared_ptr<AudioRenderer> audio;
    {
        std::lock_guard lock(lock_);
        presenter = presenter_;
        audio = audio_;
    }
    if (presenter)
        presenter->ProcessMessage(VideoPresenter::Message::Flush);
    mixer_.Flush();
    ClearPending();
    if (decoder_)
        decoder_->Flush();
    if (audio) {
        // The audio is paused before its queue is cleared; ExecuteStart starts it again.
        audio->Pause();
        audio->Flush();
    }
    // Clearing the end flags lets DecodeNext read again and lets a later end send EndOfStream once
    // more.
    videoEnded_ = false;
    endOfStreamSent_ = false;
}

void MediaSession::Preroll(int64_t position) {
    FlushPipeline();
    if (!source_)
        return;
    source_->Seek(position);
    if (decoder_)
        decoder_->Flush();
    // AudioRenderer::Queue drops sound stamped before this position.
    startFrom_ = position;
    std::shared_ptr<VideoPresenter> presenter = GetVideoPresenter();
    if (!presenter || !decoder_)
        return;

    // Decode forward from the key frame; the first picture whose time span reaches past the
    // position is the one to show. Past the end, the last picture is shown.
    AVFrame* target = nullptr;
    AVFrame* last = nullptr;
    while (target == nullptr) {
        while (!pending_.empty()) {
            AVFrame* f = pending_.front();
            pending_.pop_front();
            // Times are in 100 ns units. Seeking to 50,000,000 (5 s), a frame at 4.96 s lasting
            // 0.04 s ends at exactly 5 s and is skipped; the frame at 5.00 s becomes the target.
            if (decoder_->FrameTime(f) + decoder_->FrameDuration(f) > position) {
                target = f;
                break;
            }
            // Only the latest earlier frame is kept, in case the stream ends before the position.
            av_frame_free(&last);
            last = f;
        }
        if (target != nullptr)
            break;
        if (videoEnded_) {
            // Past the end, the last decoded frame is shown; with no frame at all, nothing is.
            target = std::exchange(last, nullptr);
            break;
        }
        DecodeNext();
    }
    av_frame_free(&last);
    if (target == nullptr)
        return;
    // Frames decoded after the target stay in pending_ for streaming.
    if (Succeeded(mixer_.ProcessInput(target, decoder_->FrameTime(target),
                                      decoder_->FrameDuration(target)))) {
        presenter->ProcessMessage(VideoPresenter::Message::ProcessInputNotify);
    }
    // Freed here whether or not the mixer took it.
    av_frame_free(&target);
}

void MediaSession::ExecuteStart(std::optional<int64_t> position) {
    // With no topology nothing can start: the expected start is withdrawn and a failure event is
    // posted.
    if (state_ == State::Empty) {
        if (position)
            clock_.CancelExpectedStart();
        events_.Post(Event(MediaEventType::SessionStarted, kInvalidRequest));
        return;
    }
    std::shared_ptr<VideoPresenter> presenter = GetVideoPresenter();
    std::shared_ptr<AudioRenderer> audio = GetAudioRenderer();
    // A start without a position while already running changes nothing, but it is still confirmed
    // with an event.
    if (!position && state_ == State::Running) {
        events_.Post(Event(MediaEventType::SessionStarted));
        return;
    }
    // Only a pause with no new position resumes where the clock stopped. Stopped and Ended, and
    // any start with a position, go through the preroll from that position, or from 0 when none is
    // given.
    if (!position && state_ == State::Paused) {
        clock_.Resume();
        if (presenter)
            presenter->OnClockRestart();
    } else {
        const int64_t from = position.value_or(0);
        clock_.Stop();
        if (presenter)
            presenter->OnClockStop();
        Preroll(from);
        clock_.Start(from);
        if (presenter)
            presenter->OnClockStart(from);
    }
    // Sound starts only at the normal rate; ExecuteSetRate starts it later if the rate returns to
    // 1 while running.
    if (audio && audioActive_)
        audio->Start();
    // Playing at the normal rate needs no more than one decoding thread keeps up with.
    if (decoder_)
        decoder_->SetSteady(normalRate_);
    state_ = State::Running;
    events_.Post(Event(MediaEventType::SessionStarted));
}

void MediaSession::ExecutePause() {
    // An ended session may be paused too; Stopped and Empty are refused.
    if (state_ != State::Running && state_ != State::Paused && state_ != State::Ended) {
        events_.Post(Event(MediaEventType::SessionPaused, kInvalidRequest));
        return;
    }
    clock_.Pause();
    if (auto presenter = GetVideoPresenter())
        presenter->OnClockPause();
    if (auto audio = GetAudioRenderer())
        audio->Pause();
    state_ = State::Paused;
    events_.Post(Event(MediaEventType::SessionPaused));
}

void MediaSession::ExecuteStop() {
    if (state_ == State::Empty) {
        events_.Post(Event(MediaEventType::SessionStopped, kInvalidRequest));
        return;
    }
    // The pipeline is flushed but nothing is prerolled, so no picture is prepared until the next
    // Start.
    clock_.Stop();
    if (auto presenter = GetVideoPresenter())
        presenter->OnClockStop();
    FlushPipeline();
    state_ = State::Stopped;
    events_.Post(Event(MediaEventType::SessionStopped));
}

void MediaSession::ExecuteSetRate(bool thin, float rate) {
    clock_.SetRate(rate);
    if (auto presenter = GetVideoPresenter())
        presenter->OnClockSetRate(rate);
    if (decoder_)
        decoder_->SetThinning(thin);
    // Any rate other than exactly 1 counts as not normal, including backwards.
    normalRate_ = rate == 1.0f;
    // Faster (or backwards) needs the decoder's threads again.
    if (decoder_ && state_ == State::Running)
        decoder_->SetSteady(normalRate_);
    // Sound is played at the normal rate only; at any other rate it is left out.
    const bool active = rate == 1.0f;
    if (auto audio = GetAudioRenderer(); audio && active != audioActive_) {
        // When the session is not running, ExecuteStart starts the sound later. Going inactive
        // pauses the device and drops the sound already queued.
        if (active && state_ == State::Running) {
            audio->Start();
        } else if (!active) {
            audio->Pause();
            audio->Flush();
        }
    }
    audioActive_ = active;
    events_.Post(Event(MediaEventType::SessionRateChanged));
}

void MediaSession::ExecuteClose() {
    clock_.Stop();
    if (auto presenter = GetVideoPresenter())
        presenter->OnClockStop();
    ReleaseTopology();
    state_ = State::Closed;
    {
        std::lock_guard lock(lock_);
        // From here Post refuses new commands, and those already queued are dropped without
        // running.
        closed_ = true;
        commands_.clear();
    }
    events_.Post(Event(MediaEventType::SessionClosed));
}

bool MediaSession::StreamStep() {
    // Returns true when it did work and should run again, and false when it must wait for a wake
    // or has reached the end.
    std::shared_ptr<VideoPresenter> presenter = GetVideoPresenter();
    if (!presenter) {
        // Sound only: reading continues until the source ends.
        if (videoEnded_)
            return false;
        DecodeNext(); // sound only: nothing paces it but the device queue
        return true;
    }
    if (!pending_.empty()) {
        // The mixer still holds an earlier frame. The presenter is asked to take it, and if the
        // frame is still there the step waits for the mixer's wake.
        if (mixer_.HasInput()) {
            // An input notification: the mixer's frame may go into a sample that came back.
            presenter->ProcessMessage(VideoPresenter::Message::ProcessInputNotify);
            if (mixer_.HasInput())
                return false;
        }
        AVFrame* f = pending_.front();
        // A refused frame stays at the front of pending_ and is offered again on the next step.
        if (Succeeded(mixer_.ProcessInput(f, decoder_->FrameTime(f), decoder_->FrameDuration(f)))) {
            pending_.pop_front();
            av_frame_free(&f);
            presenter->ProcessMessage(VideoPresenter::Message::ProcessInputNotify);
        }
        return true;
    }
    // End of stream is signalled once, only after every pending frame has gone into the mixer.
    if (videoEnded_) {
        if (!endOfStreamSent_) {
            endOfStreamSent_ = true;
            presenter->ProcessMessage(VideoPresenter::Message::EndOfStream);
        }
        return false;
    }
    DecodeNext();
    return true;
}

void MediaSession::DecodeNext() {
    if (!source_ || videoEnded_)
        return;
    // Any result other than kOk, an end of file or an error, ends reading for the whole source.
    const MediaResult r = source_->ReadPacket(packet_);
    if (r != kOk) {
        if (decoder_) {
            // A null packet makes the decoder release the pictures it still holds, and all of them
            // go into pending_.
            decoder_->Send(nullptr);
            while (decoder_->Receive(frame_) == kOk)
                pending_.push_back(av_frame_clone(frame_));
            av_frame_unref(frame_);
        }
        videoEnded_ = true;
        return;
    }
    if (packet_->stream_index == videoIndex_ && decoder_) {
        // A decoder that still holds pictures may refuse the packet: take them out and offer
        // it once more, so that no picture of the stream is lost.
        for (int offer = 0; offer < 2; ++offer) {
            const MediaResult sent = decoder_->Send(packet_);
            while (decoder_->Receive(frame_) == kOk) {
                // frame_ is reused, so each picture is cloned into pending_, which owns the clone.
                pending_.push_back(av_frame_clone(frame_));
                av_frame_unref(frame_);
            }
            if (sent != kNotAccepting)
                break;
        }
    } else if (packet_->stream_index == audioIndex_ && audioActive_) {
        // Reached only while sound is active, that is at rate 1; otherwise audio packets are
        // dropped.
        if (auto audio = GetAudioRenderer())
            audio->Render(packet_, startFrom_);
    }
    // The packet's data is released on every path, and the packet itself is reused for the next
    // read.
    av_packet_unref(packet_);
}

} // namespace kestrel::playback
