#pragma once

#include "platform/serverplayer.h"

#include <QStringList>

#include <functional>
#include <vector>

// A scriptable stand-in for a player. It records every call, keeps the values set on it, and
// raises OpenComplete, Timer and Error only when the test says so.
class FakeServerPlayer : public ServerPlayer {
  Q_OBJECT
public:
  using ServerPlayer::ServerPlayer;

  bool SetFileName(const QString& path) override;
  QString FileName() const override { return fileName_; }
  bool SetPresetOption(bool loop) override;
  int State() const override { return state_; }
  bool Run() override;
  bool Pause() override;
  bool Stop() override;
  double Position() const override { return position_; }
  bool SetPosition(double positionSeconds) override;
  double Duration() const override { return duration_; }
  bool SetRate(double speedFactor) override;
  int Volume() const override { return volume_; }
  bool SetVolume(int volumeHundredthsDb) override;
  bool Mute() const override { return mute_; }
  bool SetMute(bool muted) override;
  int HoldFlag() const override { return holdFlag_; }
  void Close() override;

  // Scripting.
  void CompleteOpen(double durationSeconds);
  void RaiseTimer(double positionSeconds) { emit Timer(positionSeconds); }
  void RaiseError(int code, const QString& description) { emit Error(code, description); }
  void SetHoldFlag(int value) { holdFlag_ = value; }
  // While set, every operation fails as a player that cannot do it would.
  void SetFailing(bool failing) { failing_ = failing; }

  double rate() const { return rate_; }
  bool presetOption() const { return presetOption_; }
  bool closed() const { return closed_; }
  // Every operation in order, as "Run", "SetVolume -600", ...
  const QStringList& calls() const { return calls_; }

private:
  bool record(const QString& call);

  QString fileName_;
  int state_ = Stopped;
  double position_ = 0;
  double duration_ = 0;
  double rate_ = 1;
  int volume_ = 0;
  bool mute_ = false;
  int holdFlag_ = 0;
  bool presetOption_ = false;
  bool closed_ = false;
  bool failing_ = false;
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

private:
  Outcome outcomes_[4] = {Outcome::Player, Outcome::Player, Outcome::Player, Outcome::Player};
};
