#include "support/fakeserverplayer.h"

bool FakeServerPlayer::record(const QString& call) {
  calls_.append(call);
  return !failing_ && !closed_;
}

bool FakeServerPlayer::SetFileName(const QString& path) {
  if (!record("SetFileName " + path)) {
    return false;
  }
  fileName_ = path;
  state_ = Stopped;
  position_ = 0;
  duration_ = 0;
  return true;
}

bool FakeServerPlayer::SetPresetOption(bool loop) {
  if (!record(QString("SetPresetOption %1").arg(loop))) {
    return false;
  }
  presetOption_ = loop;
  return true;
}

bool FakeServerPlayer::Run() {
  if (!record("Run")) {
    return false;
  }
  state_ = Running;
  return true;
}

bool FakeServerPlayer::Pause() {
  if (!record("Pause")) {
    return false;
  }
  state_ = Paused;
  return true;
}

bool FakeServerPlayer::Stop() {
  if (!record("Stop")) {
    return false;
  }
  state_ = Stopped;
  return true;
}

bool FakeServerPlayer::SetPosition(double positionSeconds) {
  if (!record(QString("SetPosition %1").arg(positionSeconds))) {
    return false;
  }
  position_ = positionSeconds;
  return true;
}

bool FakeServerPlayer::SetRate(double speedFactor) {
  if (!record(QString("SetRate %1").arg(speedFactor))) {
    return false;
  }
  rate_ = speedFactor;
  return true;
}

bool FakeServerPlayer::SetVolume(int volumeHundredthsDb) {
  if (!record(QString("SetVolume %1").arg(volumeHundredthsDb))) {
    return false;
  }
  volume_ = volumeHundredthsDb;
  return true;
}

bool FakeServerPlayer::SetMute(bool muted) {
  if (!record(QString("SetMute %1").arg(muted))) {
    return false;
  }
  mute_ = muted;
  return true;
}

void FakeServerPlayer::Close() {
  calls_.append("Close");
  closed_ = true;
  state_ = Stopped;
}

void FakeServerPlayer::CompleteOpen(double durationSeconds) {
  duration_ = durationSeconds;
  emit OpenComplete();
}

PlayerCreation FakePlayerFactory::Create(PlayerRole role) {
  switch (outcomes_[static_cast<int>(role)]) {
    case Outcome::NoInstance:
      return {};
    case Outcome::Error:
      return {nullptr, 429, "The audio engine could not start"};
    case Outcome::Player:
      break;
  }
  auto player = std::make_unique<FakeServerPlayer>();
  made.push_back(player.get());
  return {std::move(player), 0, {}};
}
