#pragma once

#include "engine/mix/channelcommand.h"
#include "platform/serverplayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioEngine;
class Track;

// A ServerPlayer of the in-process engine: one mixer channel and the track loaded on it. Lives
// and is called on the user-interface thread; its events are raised there too, from the engine's
// timer and from the outcome of an open that the engine passes back.
class EnginePlayer : public ServerPlayer {
  Q_OBJECT
public:
  // Speeds beyond these are held at them: the resampler's cost grows with the speed.
  static constexpr double kMinSpeed = 0.25;
  static constexpr double kMaxSpeed = 4.0;
  // A levelling gain beyond this many dB either way is held there: no song needs more, and a
  // stray number must not blow up the mix.
  static constexpr double kMaxLevelingDb = 24.0;

  explicit EnginePlayer(std::shared_ptr<AudioEngine> engine);
  ~EnginePlayer() override;

  // False when the engine had no free channel; such a player refuses every operation.
  bool HasChannel() const { return channel_ >= 0; }
  // The mixer channel it plays on; -1 when it has none.
  int Channel() const { return channel_; }
  // Container, codec and sample rate of the open file, for korvel-probe.
  QString FormatDescription() const;
  // True while the engine measures the length of the open file, which its open could only
  // estimate: Duration is the estimate until a Timer after this turns false.
  bool MeasuringLength() const { return measuringLength_; }

  bool SetFileName(const QString& path) override;
  QString FileName() const override { return fileName_; }
  bool SetPresetOption(bool loop) override;
  int State() const override { return state_; }
  bool Run() override;
  bool Pause() override;
  bool Stop() override;
  double Position() const override;
  bool SetPosition(double positionSeconds) override;
  double Duration() const override { return durationSeconds_; }
  bool SetRate(double speedFactor) override;
  bool SetKeyLock(bool on) override;
  bool KeyLock() const override { return keyLock_; }
  int Volume() const override { return volume_; }
  bool SetVolume(int volume) override;
  bool Mute() const override { return mute_; }
  bool SetMute(bool muted) override;
  bool SetLeveling(double gainDb) override;
  double Leveling() const override { return levelingDb_; }
  int HoldFlag() const override;
  bool JumpTo(double positionSeconds) override;
  bool SetLoop(double startSeconds, double endSeconds, LoopPlay play) override;
  bool EndLoop() override;
  void KeepReadyAt(const std::vector<double>& positionsSeconds) override;
  bool SetBeatGrid(double beatSeconds, double anchorSeconds) override;
  bool FollowBeats(const ServerPlayer* leader) override;
  std::optional<PlayClock> Clock() const override;
  bool RunAtFrame(std::int64_t outputFrame) override;
  void Close() override;

  // From the engine, on the user-interface thread. Either may raise events whose handlers
  // destroy the player.
  void CheckOpen();  // reports the outcome of the open under way once its track has one
  void Poll();
  // Poll has something to watch: an open under way, a length being measured, or a run (its
  // position for the display, its end). A standing player's Timer reports a position that
  // does not move.
  bool NeedsPolling() const;

private:
  bool IsUsable() const { return HasChannel() && !closed_; }
  bool Send(ChannelCommand command, std::uint64_t* sequence = nullptr);
  void UnloadTrack();
  // A fading seek, or (Jump) a crossfaded one.
  void SeekTo(double positionSeconds, ChannelCommand::Kind how = ChannelCommand::Kind::Seek);
  // The open track's frame at a time of the song, held inside it.
  std::int64_t FrameAt(double positionSeconds) const;
  // The track keeps the sound at the places KeepReadyAt gave and at the loop's start decoded.
  void KeepPlacesDecoded();
  // The beat grid to the channel, in the open track's frames.
  bool SendBeats();
  bool StartRun(ChannelCommand command);

  std::shared_ptr<AudioEngine> engine_;
  int channel_ = -1;
  int playerId_ = 0;
  bool closed_ = false;

  QString fileName_;
  std::unique_ptr<Track> track_;
  bool open_ = false;
  double sampleRate_ = 0;
  double durationSeconds_ = 0;
  bool measuringLength_ = false;

  int state_ = Stopped;
  std::uint64_t run_ = 0;              // sequence of the last Run command
  bool atEnd_ = false;                 // stopped by the end of the file
  std::optional<double> positionSet_;  // read back until the audio thread has it
  std::uint64_t positionSetSequence_ = 0;

  int volume_ = kFullVolume;
  bool mute_ = false;
  bool keyLock_ = false;
  double levelingDb_ = 0;
  std::vector<std::int64_t> keptFrames_;
  std::int64_t loopStartFrame_ = -1;
  double beatSeconds_ = 0;
  double anchorSeconds_ = 0;
};
