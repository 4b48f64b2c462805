#pragma once

#include "platform/mixerdevice.h"
#include "platform/recordfeed.h"
#include "platform/serverplayer.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A scriptable stand-in for a player. It records every call, keeps the values set on it, and
// raises OpenComplete, Timer and Error only when the test says so.
//
// Apart from the events it keeps the engine player's rules, so that what the decks do with a
// fake holds with real sound (serverplayer_contract_test.cpp runs both through the same
// cases): Run, Pause, Stop and SetPosition need an open file; a position is held inside
// the file; a speed must be above 0 and is held inside kMinSpeed..kMaxSpeed; a new file name
// clears the preset option; a closed player refuses everything. Scripting an event the engine
// could not raise at that moment fails the test and raises nothing.
class FakeServerPlayer : public ServerPlayer {
  Q_OBJECT
public:
  // The engine's speed limits: speeds beyond them are held at them.
  static constexpr double kMinSpeed = 0.25;
  static constexpr double kMaxSpeed = 4.0;
  // The engine's limit for a levelling gain, which must be finite: beyond it, held at it.
  static constexpr double kMaxLevelingDb = 24.0;

  using ServerPlayer::ServerPlayer;

  bool SetFileName(const QString& path) override;
  QString FileName() const override { return fileName_; }
  bool SetPresetOption(bool loop) override;
  int State() const override { return state_; }
  bool Run() override;
  bool Pause() override;
  bool Stop() override;
  double Position() const override;
  bool SetPosition(double positionSeconds) override;
  double Duration() const override { return duration_; }
  bool SetRate(double speedFactor) override;
  bool SetKeyLock(bool on) override;
  bool KeyLock() const override { return keyLock_; }
  int Volume() const override { return volume_; }
  bool SetVolume(int volumeHundredthsDb) override;
  bool Mute() const override { return mute_; }
  bool SetMute(bool muted) override;
  bool SetLeveling(double gainDb) override;
  double Leveling() const override { return levelingDb_; }
  int HoldFlag() const override;
  // Records "SetLoop 10 12 Roll" and "EndLoop"; the fake plays no loop.
  bool SetLoop(double startSeconds, double endSeconds, LoopPlay play) override;
  bool EndLoop() override;
  // Records "SetBeatGrid 0.5 0.1" and "FollowBeats" (a leader) or "FollowBeats none".
  bool SetBeatGrid(double beatSeconds, double anchorSeconds) override;
  bool FollowBeats(const ServerPlayer* leader) override;
  void Close() override;

  // Scripting, each as the engine would report it.
  // The open the last SetFileName started succeeded: the file lasts durationSeconds.
  void CompleteOpen(double durationSeconds);
  // The open the last SetFileName started failed: the player is left without a file.
  void RaiseError(int code, const QString& description);
  // Decoding the running file failed where it is: it stops and the player drops the file.
  void FailWhilePlaying(int code, const QString& description);
  // Decoding found that the open file lasts durationSeconds, not what it stated.
  void ChangeDuration(double durationSeconds);
  // A tick while a file is open: the player is at positionSeconds (0 to Duration()).
  void RaiseTimer(double positionSeconds);
  // The running file reached its end: it stops there, or plays on from the start while the
  // preset option loops it; then a Timer reports where it is.
  void FinishPlaying();
  // Replaces the engine's rule for HoldFlag (running, not muted, above silence) with a value.
  void SetHoldFlag(int value) { holdFlag_ = value; }
  // While set, every operation fails as a player that cannot do it would.
  void SetFailing(bool failing) { failing_ = failing; }

  // A file name was taken and neither OpenComplete nor Error has answered it yet.
  bool Opening() const { return file_ == FileState::Opening; }
  double Rate() const { return rate_; }
  bool PresetOption() const { return presetOption_; }
  bool IsClosed() const { return closed_; }
  // The player whose beats it follows; none.
  const ServerPlayer* Followed() const { return followed_; }
  // Every operation in order, as "Run", "SetVolume -600", ...
  const QStringList& Calls() const { return calls_; }

private:
  enum class FileState { None, Opening, Open };

  bool Record(const QString& call);
  // Records the call; true when the player takes it, which needs an open file.
  bool RecordWithFile(const QString& call);
  // Fails the test with `why` unless `allowed`.
  static bool Scripted(bool allowed, const char* why);

  QString fileName_;
  FileState file_ = FileState::None;
  int state_ = Stopped;
  double position_ = 0;
  double duration_ = 0;
  bool atEnd_ = false;  // stopped by the end of the file
  double rate_ = 1;
  bool keyLock_ = false;
  int volume_ = kFullVolume;
  bool mute_ = false;
  double levelingDb_ = 0;
  std::optional<int> holdFlag_;
  bool presetOption_ = false;
  bool closed_ = false;
  bool failing_ = false;
  const ServerPlayer* followed_ = nullptr;
  QStringList calls_;
};

// Makes fakes, or fails the way a test asks, and remembers what it made.
class FakePlayerFactory : public ServerPlayerFactory {
public:
  PlayerCreation Create(PlayerRole role) override;

  // Per role in creation order: what to give instead of a player.
  enum class Outcome { Player, NoInstance, Error };
  void SetOutcome(PlayerRole role, Outcome outcome) { outcomes_[static_cast<int>(role)] = outcome; }

  std::vector<FakeServerPlayer*> made;  // owned by whoever took them
  // The players' own mixer, when a test gives one.
  std::shared_ptr<MixerDevice> ownMixer;
  std::shared_ptr<MixerDevice> OwnMixer() override { return ownMixer; }
  // The players' sound device, when a test gives one.
  std::shared_ptr<AudioOutputControl> outputControl;
  std::shared_ptr<AudioOutputControl> OutputControl() override { return outputControl; }
  std::shared_ptr<HeadphoneBus> headphones;
  std::shared_ptr<HeadphoneBus> Headphones() override { return headphones; }
  // The players' master for the recorder, when a test gives one.
  std::shared_ptr<RecordFeed> masterFeed;
  std::shared_ptr<RecordFeed> MasterFeed() override { return masterFeed; }

private:
  Outcome outcomes_[4] = {Outcome::Player, Outcome::Player, Outcome::Player, Outcome::Player};
};
