/*
 * A scripted player for tests. Each call is logged in calls_ and answered from fake state. Calls
 * fail while failing_ or closed_ is set, and calls that need a file also fail until its open
 * completes. The test plays the engine's side with CompleteOpen or RaiseError after SetFileName,
 * then RaiseTimer, FinishPlaying and FailWhilePlaying; each of these checks that the step fits the
 * current state and adds a gtest failure otherwise. FakePlayerFactory answers each role with a
 * player, nothing, or an error.
 */
#include "support/fakeserverplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Every call is logged before it is judged, so a test can check what was asked even of a player
// that refused it.
bool FakeServerPlayer::Record(const QString& call) {
  calls_.append(call);
  return !failing_ && !closed_;
}

// A file still Opening or already None refuses the call, but the call is logged all the same.
bool FakeServerPlayer::RecordWithFile(const QString& call) {
  return Record(call) && file_ == FileState::Open;
}

// A step the real engine could not take in the current state becomes a test failure, and the
// caller then skips it.
bool FakeServerPlayer::Scripted(bool allowed, const char* why) {
  if (!allowed) {
    ADD_FAILURE() << "FakeServerPlayer: " << why;
  }
  return allowed;
}

bool FakeServerPlayer::SetFileName(const QString& path) {
  if (!Record("SetFileName " + path)) {
    return false;
  }
  // The old file goes at once; the new one is there when its open completes.
  fileName_ = path;
  file_ = FileState::Opening;
  state_ = Stopped;
  position_ = 0;
  duration_ = 0;
  atEnd_ = false;
  // The loop option goes with the file, so a new file starts without it.
  presetOption_ = false;
  return true;
}

bool FakeServerPlayer::SetPresetOption(bool loop) {
  if (!Record(QString("SetPresetOption %1").arg(loop))) {
    return false;
  }
  presetOption_ = loop;
  return true;
}

bool FakeServerPlayer::Run() {
  if (!RecordWithFile("Run")) {
    return false;
  }
  if (atEnd_) {
    position_ = 0;  // a finished file plays again from its start
    atEnd_ = false;
  }
  state_ = Running;
  return true;
}

bool FakeServerPlayer::Pause() {
  if (!RecordWithFile("Pause")) {
    return false;
  }
  state_ = Paused;
  return true;
}

bool FakeServerPlayer::Stop() {
  if (!RecordWithFile("Stop")) {
    return false;
  }
  state_ = Stopped;
  return true;
}

// While no file is open this reads 0, even though position_ may still hold a value.
double FakeServerPlayer::Position() const { return file_ == FileState::Open ? position_ : 0; }

bool FakeServerPlayer::SetPosition(double positionSeconds) {
  if (!RecordWithFile(QString("SetPosition %1").arg(positionSeconds)) ||
      !std::isfinite(positionSeconds)) {
    return false;
  }
  // For a 30 s file, SetPosition(45) lands at 30 and SetPosition(-2) lands at 0. Clearing atEnd_
  // keeps the next Run from rewinding to 0.
  position_ = std::clamp(positionSeconds, 0.0, duration_);
  atEnd_ = false;
  return true;
}

bool FakeServerPlayer::SetLoop(double startSeconds, double endSeconds, LoopPlay play) {
  const QString how = play == LoopPlay::Roll ? "Roll" : "Loop";
  // Nothing is stored here: the result only says whether the loop is one the player takes, with
  // both ends finite and the end after the start.
  return RecordWithFile(QString("SetLoop %1 %2 %3").arg(startSeconds).arg(endSeconds).arg(how)) &&
         std::isfinite(startSeconds) && std::isfinite(endSeconds) && endSeconds > startSeconds;
}

bool FakeServerPlayer::EndLoop() { return RecordWithFile("EndLoop"); }

bool FakeServerPlayer::SetBeatGrid(double beatSeconds, double anchorSeconds) {
  return Record(QString("SetBeatGrid %1 %2").arg(beatSeconds).arg(anchorSeconds)) &&
         std::isfinite(beatSeconds) && std::isfinite(anchorSeconds) && beatSeconds >= 0;
}

bool FakeServerPlayer::FollowBeats(const ServerPlayer* leader) {
  // A leader of this same player is logged and then refused; a null leader clears followed_.
  if (!Record(leader ? "FollowBeats" : "FollowBeats none") || leader == this) {
    return false;
  }
  followed_ = leader;
  return true;
}

bool FakeServerPlayer::SetRate(double speedFactor) {
  if (!Record(QString("SetRate %1").arg(speedFactor)) || !std::isfinite(speedFactor) ||
      speedFactor <= 0) {
    return false;
  }
  // Zero, negative and non-finite rates are refused; any other rate is clamped into [kMinSpeed,
  // kMaxSpeed].
  rate_ = std::clamp(speedFactor, kMinSpeed, kMaxSpeed);
  return true;
}

bool FakeServerPlayer::SetKeyLock(bool on) {
  if (!Record(QString("SetKeyLock %1").arg(on ? 1 : 0))) {
    return false;
  }
  keyLock_ = on;
  return true;
}

bool FakeServerPlayer::SetVolume(int volumeHundredthsDb) {
  if (!Record(QString("SetVolume %1").arg(volumeHundredthsDb))) {
    return false;
  }
  volume_ = volumeHundredthsDb;
  return true;
}

bool FakeServerPlayer::SetMute(bool muted) {
  if (!Record(QString("SetMute %1").arg(muted))) {
    return false;
  }
  mute_ = muted;
  return true;
}

bool FakeServerPlayer::SetLeveling(double gainDb) {
  if (!Record(QString("SetLeveling %1").arg(gainDb)) || !std::isfinite(gainDb)) {
    return false;
  }
  levelingDb_ = std::clamp(gainDb, -kMaxLevelingDb, kMaxLevelingDb);
  return true;
}

// A value put in holdFlag_ wins. Otherwise the flag is 1 only while the player is running, unmuted
// and above kSilentVolume.
int FakeServerPlayer::HoldFlag() const {
  if (holdFlag_) {
    return *holdFlag_;
  }
  return state_ == Running && !mute_ && volume_ > kSilentVolume ? 1 : 0;
}

// Close bypasses Record, so it always succeeds. Afterwards, every call that goes through Record
// returns false.
void FakeServerPlayer::Close() {
  calls_.append("Close");
  closed_ = true;
  file_ = FileState::None;
  state_ = Stopped;
  position_ = 0;
  duration_ = 0;
  atEnd_ = false;
}

void FakeServerPlayer::CompleteOpen(double durationSeconds) {
  if (!Scripted(file_ == FileState::Opening, "OpenComplete answers SetFileName, once") ||
      !Scripted(std::isfinite(durationSeconds) && durationSeconds >= 0,
                "a file lasts 0 seconds or more")) {
    return;
  }
  file_ = FileState::Open;
  duration_ = durationSeconds;
  emit OpenComplete();
}

void FakeServerPlayer::ChangeDuration(double durationSeconds) {
  if (Scripted(file_ == FileState::Open && std::isfinite(durationSeconds) && durationSeconds >= 0,
               "only an open file's length can change")) {
    duration_ = durationSeconds;
  }
}

void FakeServerPlayer::RaiseError(int code, const QString& description) {
  if (!Scripted(file_ == FileState::Opening,
                "Error answers SetFileName, once, in place of OpenComplete")) {
    return;
  }
  file_ = FileState::None;
  emit Error(code, description);
}

void FakeServerPlayer::FailWhilePlaying(int code, const QString& description) {
  if (!Scripted(file_ == FileState::Open && state_ == Running,
                "a decoding error ends only a running file")) {
    return;
  }
  file_ = FileState::None;
  state_ = Stopped;
  position_ = 0;
  duration_ = 0;
  emit Error(code, description);
}

void FakeServerPlayer::RaiseTimer(double positionSeconds) {
  if (!Scripted(file_ == FileState::Open, "Timer comes only while a file is open") ||
      !Scripted(positionSeconds >= 0 && positionSeconds <= duration_,
                "Timer reports a position inside the file")) {
    return;
  }
  position_ = positionSeconds;
  emit Timer(position_);
}

void FakeServerPlayer::FinishPlaying() {
  if (!Scripted(file_ == FileState::Open && state_ == Running,
                "only a running file plays to its end")) {
    return;
  }
  // With the preset option set, the file loops back to 0 and keeps running. Otherwise it stops at
  // its end, and atEnd_ makes the next Run start again from 0.
  if (presetOption_) {
    position_ = 0;
  } else {
    state_ = Stopped;
    position_ = duration_;
    atEnd_ = true;
  }
  emit Timer(position_);
}

// outcomes_ is indexed by role. NoInstance gives an empty creation; Error gives no player, code
// 429 and a message. made keeps a raw pointer to each player while the caller takes ownership.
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
