#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioOutputControl;
class DeckMotion;
class HeadphoneBus;
class MixerDevice;
class RecordFeed;
class SoundTap;

// One playback source: plays one media file at a time and reports through events.
// Deck A, deck B, the preset sampler and the properties preview each own one.
//
// Contract relied on by the decks (serverplayer_contract_test.cpp holds the engine player and
// the tests' fake to it):
//  - SetFileName drops the file before at once and starts opening; later, on the UI thread,
//    OpenComplete or Error answers the last name given. After Error there is no file open.
//  - Run, Pause, Stop and SetPosition need an open file. Volume, mute, speed and the preset
//    option can be given at any time until Close and are kept for the next file, except that
//    SetFileName clears the preset option.
//  - Levelling, like the volume, can be given at any time until Close and is kept for the next
//    file.
//  - State() is Running only between Run and the next Pause/Stop/end of file. At its end a file
//    stops with Position() == Duration(), and Run plays it again from the start.
//  - Position can be set to any value (negative or past the end is clamped by the player)
//    and reads back right after. Timer reports Position() while a file is open.
//  - Duration() at OpenComplete is the length known then; it may change while the file is open
//    (a length the open could only estimate is measured, decoding finds the real end), and a
//    change is there by the next Timer.
//  - Volume and Mute read back the last value set and are independent of each other.
//  - Operations return false when the player could not carry them out (no file open,
//    already closed); callers end their step quietly on false.
// All operations and all events happen on the user-interface thread.
class ServerPlayer : public QObject {
  Q_OBJECT
public:
  enum PlayerState { Stopped = 0, Paused = 1, Running = 2 };
  // The volume scale: -6000 at the slider's bottom (silent) to 0 at its top (full level); the
  // gain is an audio taper, ((volume + 6000) / 6000) squared.
  static constexpr int kSilentVolume = -6000;
  static constexpr int kFullVolume = 0;

  using QObject::QObject;
  ~ServerPlayer() override = default;

  virtual bool SetFileName(const QString& path) = 0;
  virtual QString FileName() const = 0;
  // Preset player only: true makes the sample loop until it is stopped.
  virtual bool SetPresetOption(bool loop) = 0;

  virtual int State() const = 0;
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;

  virtual double Position() const = 0;
  virtual bool SetPosition(double positionSeconds) = 0;
  virtual double Duration() const = 0;

  virtual bool SetRate(double speedFactor) = 0;
  // Key lock: on, a speed other than 1 keeps the song's pitch (time-stretching); off, the pitch
  // follows the speed. Kept for the next file like the speed; switching while playing is heard
  // as a short crossfade, at the same place in the song.
  virtual bool SetKeyLock(bool on) = 0;
  virtual bool KeyLock() const = 0;
  virtual int Volume() const = 0;
  virtual bool SetVolume(int volumeHundredthsDb) = 0;
  virtual bool Mute() const = 0;
  virtual bool SetMute(bool muted) = 0;
  // Levelling: a gain in dB given to the song before its volume and mute (the headphones hear
  // it too), which brings songs of different loudness to one level while the volume stays the
  // DJ's. A change is ramped; when to change it is the caller's choice. A gain that is no finite
  // number is refused.
  virtual bool SetLeveling(double gainDb) = 0;
  virtual double Leveling() const = 0;
  // Non-zero while the player runs audibly, so a song on air is never replaced.
  virtual int HoldFlag() const = 0;

  // Hot cues and loops, played where the player reads the song. A jump heard as a crossfade of
  // a few milliseconds, the player running on if it runs; a player without one moves as
  // SetPosition does.
  virtual bool JumpTo(double positionSeconds) { return SetPosition(positionSeconds); }
  // A loop from `startSeconds` to `endSeconds`, wrapped sample-exact; a roll, when it ends,
  // returns where the song would have been without it. EndLoop plays on past its end. Players
  // that cannot loop refuse.
  enum class LoopPlay { Loop, Roll };
  virtual bool SetLoop(double /*startSeconds*/, double /*endSeconds*/, LoopPlay /*play*/) {
    return false;
  }
  virtual bool EndLoop() { return false; }
  // Places a jump may go to at any moment: their sound is kept ready. A hint.
  virtual void KeepReadyAt(const std::vector<double>& /*positionsSeconds*/) {}

  // Beat matching, which only players mixed into one output can do; the others refuse it.
  // The song's steady beat: seconds from one beat to the next (0 none) and a beat's time; kept
  // until the next file or grid.
  virtual bool SetBeatGrid(double /*beatSeconds*/, double /*anchorSeconds*/) { return false; }
  // Sync: from now on the player plays at the tempo of `leader` (another player of the same
  // output) and in the phase of its beats, and a Run while the leader plays starts on the
  // leader's beat; nullptr ends it, the speed then is the one last set.
  virtual bool FollowBeats(const ServerPlayer* /*leader*/) { return false; }
  // Where the song plays against the output's frame clock, as the output last played it.
  struct PlayClock {
    std::int64_t outputFrame = 0;
    double positionSeconds = 0;
    double songSecondsPerFrame = 0;  // how far the song moves in one output frame
  };
  virtual std::optional<PlayClock> Clock() const { return std::nullopt; }
  // Runs the open file from the given frame of the output's clock on, to the frame.
  virtual bool RunAtFrame(std::int64_t /*outputFrame*/) { return false; }

  // Called once before the player is released; later operations fail.
  virtual void Close() = 0;

signals:
  void OpenComplete();
  void Timer(double positionSeconds);
  void Error(int code, const QString& description);
};

enum class PlayerRole { Primary, Secondary, Presets, Preview };

// What creating a player gave: a player, no player at all, or an error with a number and text.
struct PlayerCreation {
  std::unique_ptr<ServerPlayer> player;
  int errorNumber = 0;
  QString errorText;

  bool Failed() const { return errorNumber != 0; }
};

// Makes the players. The program has one factory that makes real engine players; tests pass
// one that makes fakes.
class ServerPlayerFactory {
public:
  virtual ~ServerPlayerFactory() = default;
  virtual PlayerCreation Create(PlayerRole role) = 0;
  // The players' own mixer (lines and tone controls) and the tap on their mixed output, once
  // the first player exists; nothing for factories without them.
  virtual std::shared_ptr<MixerDevice> OwnMixer() { return nullptr; }
  virtual std::shared_ptr<const SoundTap> OutputTap() { return nullptr; }
  // The sound device the players play through, once the first player exists.
  virtual std::shared_ptr<AudioOutputControl> OutputControl() { return nullptr; }
  // The players' headphone bus, once the first player exists.
  virtual std::shared_ptr<HeadphoneBus> Headphones() { return nullptr; }
  // The players' mixed output for the recorder, once the first player exists.
  virtual std::shared_ptr<RecordFeed> MasterFeed() { return nullptr; }
  // Where controllers' jog wheels move the players, once the first player exists.
  virtual std::shared_ptr<DeckMotion> Motion() { return nullptr; }
};
