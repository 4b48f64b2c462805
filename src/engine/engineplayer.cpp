/*
 * Drives one mixer channel from the user-interface thread: each operation becomes a ChannelCommand
 * posted to the mixer through Send. The player keeps its own copy of state, volume, duration and a
 * pending position, so reads do not wait for the audio thread. Opening runs in the background:
 * SetFileName creates a Track, and Poll calls CheckOpen until the track reports success or
 * failure, after which an Attach hands it to the channel. While a run is under way, Poll compares
 * the channel's ended-run sequence with run_ to notice the end of the file. Tracks leave through
 * engine_->Retire along with the sequence of their Detach.
 */
#include "engine/engineplayer.h"

#include "engine/audioengine.h"
#include "engine/decode/track.h"
#include "engine/mix/channelcommand.h"
#include "engine/realtimeguard.h"

#include <algorithm>
#include <cmath>

namespace {

// The volume scale (-6000 at the slider's bottom, 0 at its top) to a linear gain: an audio
// taper, the square of the slider position's fraction. The middle is -12 dB, three quarters
// -5 dB, a tenth -40 dB, the bottom silent.
double GainOf(int volume) {
  const int span = ServerPlayer::kFullVolume - ServerPlayer::kSilentVolume;
  // Volumes outside the scale are clamped first, so +100 gives a gain of 1 and -9000 gives 0.
  const double fraction = static_cast<double>(std::clamp(volume, ServerPlayer::kSilentVolume,
                                                         ServerPlayer::kFullVolume) -
                                              ServerPlayer::kSilentVolume) /
                          span;
  return fraction * fraction;
}

}  // namespace

EnginePlayer::EnginePlayer(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {
  // A negative channel means none was free: the player then never registers, sends nothing, and
  // IsUsable stays false for its whole life.
  channel_ = engine_->GetMixer().AcquireChannel();
  if (channel_ >= 0) {
    playerId_ = engine_->RegisterPlayer(this);
    // A channel reused from an earlier player starts from full, unmuted, normal speed.
    Send({ChannelCommand::Kind::SetGain, channel_, nullptr, 1.0});
    Send({ChannelCommand::Kind::SetMute, channel_, nullptr, 0.0});
    Send({ChannelCommand::Kind::SetSpeed, channel_, nullptr, 1.0});
    Send({ChannelCommand::Kind::SetLoop, channel_, nullptr, 0.0});
    Send({ChannelCommand::Kind::SetKeyLock, channel_, nullptr, 0.0});
    // Levelling restarts at unity gain, matching levelingDb_'s initial 0 dB.
    Send({ChannelCommand::Kind::Level, channel_, nullptr, 1.0});
  }
}

// Close returns at once if closed_ is already set, so an explicit Close followed by destruction
// undoes nothing twice.
EnginePlayer::~EnginePlayer() { Close(); }

bool EnginePlayer::Send(ChannelCommand command, std::uint64_t* sequence) {
  KORVEL_ASSERT_NOT_REALTIME();
  // The player's own channel always replaces whatever the caller put there, which is why callers
  // pass 0.
  command.channel = channel_;
  const std::uint64_t posted = engine_->GetMixer().Post(command);
  engine_->WakeOutput();
  if (sequence) {
    *sequence = posted;
  }
  // Post's sequence number doubles as success: 0 means the command was not queued. Callers that
  // change their own fields do so only after a true result.
  return posted != 0;
}

QString EnginePlayer::FormatDescription() const {
  // Empty whenever no file is open, including while an open is still under way.
  return open_ ? track_->Info().formatDescription : QString();
}

void EnginePlayer::UnloadTrack() {
  std::uint64_t sequence = 0;
  if (open_) {
    Send({ChannelCommand::Kind::Detach}, &sequence);
  }
  // Retire receives the Detach's sequence, or 0 when the channel never had the track.
  engine_->Retire(std::move(track_), sequence);
  open_ = false;
  atEnd_ = false;
  positionSet_.reset();
  keptFrames_.clear();
  loopStartFrame_ = -1;
  state_ = Stopped;
  durationSeconds_ = 0;
  measuringLength_ = false;
}

bool EnginePlayer::SetFileName(const QString& path) {
  if (!IsUsable()) {
    return false;
  }
  UnloadTrack();
  beatSeconds_ = 0;  // a new song's beats are not known yet
  // A SetBeats with value 0 means no grid, so the channel drops the previous song's grid as well.
  Send({ChannelCommand::Kind::SetBeats});
  fileName_ = path;
  SetPresetOption(false);
  track_ = std::make_unique<Track>(path, engine_->Options().cacheBytesPerTrack,
                                   engine_->Options().openMedia, engine_->OpenOutcomeSignal());
  // With track_ set and open_ false, NeedsPolling is now true, and Poll will route to CheckOpen.
  engine_->WakeTicks();
  return true;
}

void EnginePlayer::CheckOpen() {
  // Only the current track counts: an open that a later file name replaced went with its track.
  if (!track_ || open_) {
    return;
  }
  const Track::OpenState state = track_->State();
  if (state == Track::OpenState::Opening) {
    return;
  }
  // Emitting is the last step on each failing path, since the header warns that a handler may
  // destroy the player.
  if (state == Track::OpenState::Failed) {
    const OpenError error = track_->Error();
    engine_->Retire(std::move(track_), 0);
    emit Error(error.Number(), error.description);
    return;
  }
  const StreamInfo& info = track_->Info();
  sampleRate_ = info.sampleRate;
  // For example, 441000 frames at 44100 Hz give 10 s. The value may be an estimate that Poll later
  // replaces.
  durationSeconds_ = static_cast<double>(info.frameCount) / info.sampleRate;
  measuringLength_ = info.lengthEstimated;  // the next Timer brings what the loader has measured
  ChannelCommand attach{ChannelCommand::Kind::Attach};
  attach.track = track_.get();
  // The track is attached only now. If the command cannot be queued, the track is retired with
  // sequence 0 and reported as EngineBusy.
  if (!Send(attach)) {
    engine_->Retire(std::move(track_), 0);
    const OpenError busy = MakeOpenError(OpenErrorCode::EngineBusy);
    emit Error(busy.Number(), busy.description);
    return;
  }
  open_ = true;
  // Sends a grid that SetBeatGrid stored while the file was still opening.
  SendBeats();
  emit OpenComplete();
}

bool EnginePlayer::SetPresetOption(bool loop) {
  return IsUsable() && Send({ChannelCommand::Kind::SetLoop, 0, nullptr, loop ? 1.0 : 0.0});
}

bool EnginePlayer::Run() { return StartRun({ChannelCommand::Kind::Run}); }

bool EnginePlayer::RunAtFrame(std::int64_t outputFrame) {
  ChannelCommand runAt{ChannelCommand::Kind::RunAt};
  runAt.frame = outputFrame;
  return StartRun(runAt);
}

bool EnginePlayer::StartRun(ChannelCommand command) {
  if (!IsUsable() || !open_) {
    return false;
  }
  // The seek is posted before the run, so the channel applies it first.
  if (atEnd_) {
    SeekTo(0);  // a finished file plays again from its start
  }
  // run_ takes this command's sequence; Poll later matches it against the channel's EndedRun.
  if (!Send(command, &run_)) {
    return false;
  }
  state_ = Running;
  return true;
}

bool EnginePlayer::Pause() {
  // Pause and Stop post the same Halt command and differ only in the state_ they report.
  if (!IsUsable() || !open_ || !Send({ChannelCommand::Kind::Halt})) {
    return false;
  }
  state_ = Paused;
  return true;
}

bool EnginePlayer::Stop() {
  if (!IsUsable() || !open_ || !Send({ChannelCommand::Kind::Halt})) {
    return false;
  }
  state_ = Stopped;
  return true;
}

double EnginePlayer::Position() const {
  if (!open_) {
    return 0;
  }
  if (atEnd_) {
    return durationSeconds_;
  }
  // After a seek posted as, say, sequence 12, Position keeps reporting the requested time until
  // the mixer has applied sequence 12. This stops a display from showing the old place in the
  // meantime.
  if (positionSet_ && engine_->GetMixer().AppliedSequence() < positionSetSequence_) {
    return *positionSet_;
  }
  return engine_->GetMixer().Channel(channel_).PositionFrames() / sampleRate_;
}

std::int64_t EnginePlayer::FrameAt(double positionSeconds) const {
  // For example, 2.5 s at 44100 Hz is frame 110250. A negative time becomes frame 0, and a time
  // past the end becomes the last frame.
  return std::llround(std::clamp(positionSeconds, 0.0, durationSeconds_) * sampleRate_);
}

void EnginePlayer::SeekTo(double positionSeconds, ChannelCommand::Kind how) {
  // Clamped here as well, so positionSet_ matches the frame actually requested.
  const double clamped = std::clamp(positionSeconds, 0.0, durationSeconds_);
  const std::int64_t frame = FrameAt(clamped);
  // Prefetching before posting lets the track start decoding where the channel will next read.
  track_->PrefetchAt(frame);
  ChannelCommand seek{how};
  seek.frame = frame;
  // If the command is not queued, positionSet_ and atEnd_ stay as they were.
  if (Send(seek, &positionSetSequence_)) {
    positionSet_ = clamped;
    atEnd_ = false;
  }
}

bool EnginePlayer::SetPosition(double positionSeconds) {
  if (!IsUsable() || !open_ || !std::isfinite(positionSeconds)) {
    return false;
  }
  SeekTo(positionSeconds);
  return true;
}

bool EnginePlayer::SetRate(double speedFactor) {
  if (!IsUsable() || !std::isfinite(speedFactor) || speedFactor <= 0) {
    return false;
  }
  // Non-positive or non-finite speeds are refused. Others are held in range, so 8 becomes 4.0 and
  // 0.1 becomes 0.25.
  return Send(
      {ChannelCommand::Kind::SetSpeed, 0, nullptr, std::clamp(speedFactor, kMinSpeed, kMaxSpeed)});
}

bool EnginePlayer::SetKeyLock(bool on) {
  if (!IsUsable()) {
    return false;
  }
  ChannelCommand command{ChannelCommand::Kind::SetKeyLock, 0, nullptr, on ? 1.0 : 0.0};
  // The stretcher is made here, off the audio thread, the first time the channel needs it.
  command.stretcher = on ? engine_->GetMixer().StretcherFor(channel_) : nullptr;
  if (!Send(command)) {
    return false;
  }
  keyLock_ = on;
  return true;
}

bool EnginePlayer::SetVolume(int volume) {
  if (!IsUsable() || !Send({ChannelCommand::Kind::SetGain, 0, nullptr, GainOf(volume)})) {
    return false;
  }
  volume_ = volume;
  return true;
}

bool EnginePlayer::SetMute(bool muted) {
  if (!IsUsable() || !Send({ChannelCommand::Kind::SetMute, 0, nullptr, muted ? 1.0 : 0.0})) {
    return false;
  }
  mute_ = muted;
  return true;
}

bool EnginePlayer::SetLeveling(double gainDb) {
  if (!IsUsable() || !std::isfinite(gainDb)) {
    return false;
  }
  // For example, -30 dB is held at -24 dB, which is a linear gain of about 0.063; +6 dB is about
  // 1.995.
  const double held = std::clamp(gainDb, -kMaxLevelingDb, kMaxLevelingDb);
  if (!Send({ChannelCommand::Kind::Level, 0, nullptr, std::pow(10.0, held / 20.0)})) {
    return false;
  }
  levelingDb_ = held;
  return true;
}

int EnginePlayer::HoldFlag() const {
  // Only a running, audible player with its volume above the bottom reports 1.
  return state_ == Running && !mute_ && volume_ > kSilentVolume ? 1 : 0;
}

bool EnginePlayer::SetBeatGrid(double beatSeconds, double anchorSeconds) {
  if (!IsUsable() || !std::isfinite(beatSeconds) || !std::isfinite(anchorSeconds) ||
      beatSeconds < 0) {
    return false;
  }
  beatSeconds_ = beatSeconds;
  anchorSeconds_ = anchorSeconds;
  // The grid is always stored. With no file open it is only kept, and the call reports true.
  return !open_ || SendBeats();  // an opening file takes it once it is open
}

bool EnginePlayer::SendBeats() {
  // For example, 0.5 s beats at 44100 Hz give 22050 frames, and a 0.1 s anchor gives frame 4410.
  ChannelCommand beats{ChannelCommand::Kind::SetBeats, 0, nullptr, beatSeconds_ * sampleRate_};
  beats.frame = std::llround(anchorSeconds_ * sampleRate_);
  return Send(beats);
}

bool EnginePlayer::FollowBeats(const ServerPlayer* leader) {
  const auto* engineLeader = dynamic_cast<const EnginePlayer*>(leader);
  // A null leader is accepted and sends -1, which ends following. A leader on another engine, one
  // without a channel, or the player itself is refused.
  if (!IsUsable() || (leader && (!engineLeader || engineLeader->engine_ != engine_ ||
                                 !engineLeader->HasChannel() || engineLeader == this))) {
    return false;
  }
  const double channel = engineLeader ? engineLeader->Channel() : -1;
  return Send({ChannelCommand::Kind::Follow, 0, nullptr, channel});
}

std::optional<ServerPlayer::PlayClock> EnginePlayer::Clock() const {
  if (!IsUsable() || !open_) {
    return std::nullopt;
  }
  const ChannelClock clock = engine_->GetMixer().Clock(channel_);
  // The frame and step are turned from track frames into seconds by the open track's sample rate;
  // a channel that is not running reports a step of 0.
  return PlayClock{clock.outputFrame, clock.frame / sampleRate_,
                   clock.running ? clock.step / sampleRate_ : 0};
}

void EnginePlayer::Close() {
  if (closed_) {
    return;
  }
  // The Detach in UnloadTrack is posted while the channel still belongs to this player; the
  // channel is released last. A player without a channel has nothing to undo.
  if (HasChannel()) {
    UnloadTrack();
    engine_->UnregisterPlayer(playerId_);
    engine_->GetMixer().ReleaseChannel(channel_);
  }
  closed_ = true;
}

bool EnginePlayer::NeedsPolling() const {
  // With no track, nothing is polled; a stopped or paused open player is not polled either.
  return track_ && (!open_ || measuringLength_ || state_ == Running);
}

void EnginePlayer::Poll() {
  if (!open_) {
    CheckOpen();
    return;
  }
  // The flag before the length: once it reads false, the length read after it is the measured one.
  measuringLength_ = track_->MeasuringLength();
  durationSeconds_ = static_cast<double>(track_->LengthFrames()) / sampleRate_;
  // Only the end of the run this player last started counts, since each Run or RunAt gives run_ a
  // new sequence.
  if (state_ == Running && engine_->GetMixer().Channel(channel_).EndedRun() == run_) {
    state_ = Stopped;  // the file has played to its end, or as far as it could be decoded
    atEnd_ = true;
    if (const OpenError* failure = track_->DecodeError()) {
      // The error is copied first, because the pointer came from the track that UnloadTrack gives
      // away.
      const OpenError error = *failure;
      UnloadTrack();  // after an error no file is open
      emit Error(error.Number(), error.description);
      return;
    }
  }
  // Timer is emitted on every poll that gets this far, running or not.
  emit Timer(Position());
}

bool EnginePlayer::JumpTo(double positionSeconds) {
  if (!IsUsable() || !open_ || !std::isfinite(positionSeconds)) {
    return false;
  }
  // Unlike SetPosition's faded Seek, Jump crossfades and keeps playing.
  SeekTo(positionSeconds, ChannelCommand::Kind::Jump);
  return true;
}

bool EnginePlayer::SetLoop(double startSeconds, double endSeconds, LoopPlay play) {
  if (!IsUsable() || !open_ || !std::isfinite(startSeconds) || !std::isfinite(endSeconds)) {
    return false;
  }
  ChannelCommand loop{play == LoopPlay::Roll ? ChannelCommand::Kind::SetRoll
                                             : ChannelCommand::Kind::SetLoopIn};
  loop.frame = FrameAt(startSeconds);
  const std::int64_t end = FrameAt(endSeconds);
  // Both ends are clamped into the song, so a loop wholly past the end collapses to equal frames
  // and is refused.
  if (end <= loop.frame) {
    return false;
  }
  loop.value = static_cast<double>(end);
  // The loop's start is recorded and kept decoded even if the command below is not queued.
  loopStartFrame_ = loop.frame;
  KeepPlacesDecoded();
  // Heard past its end, the deck goes into the loop on the same beat of it: decode there first.
  const std::int64_t heard = FrameAt(Position());
  if (heard >= end) {
    // For example, a loop from 10 s to 14 s heard at 15 s gives 10 + (15 - 14) % 4 = 11 s, where
    // the deck will enter the loop.
    track_->PrefetchAt(loop.frame + (heard - end) % (end - loop.frame));
  }
  return Send(loop);
}

bool EnginePlayer::EndLoop() {
  return IsUsable() && open_ && Send({ChannelCommand::Kind::EndLoop});
}

void EnginePlayer::KeepReadyAt(const std::vector<double>& positionsSeconds) {
  if (!open_) {
    return;
  }
  // Each call replaces the earlier list; non-finite times are dropped.
  keptFrames_.clear();
  for (const double seconds : positionsSeconds) {
    if (std::isfinite(seconds)) {
      keptFrames_.push_back(FrameAt(seconds));
    }
  }
  KeepPlacesDecoded();
}

void EnginePlayer::KeepPlacesDecoded() {
  // A copy, so adding the loop's start leaves keptFrames_ as KeepReadyAt set it.
  std::vector<std::int64_t> frames = keptFrames_;
  if (loopStartFrame_ >= 0) {
    frames.push_back(loopStartFrame_);
  }
  track_->KeepDecoded(std::move(frames));
}
