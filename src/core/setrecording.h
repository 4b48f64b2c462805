#pragma once

#include "deck/decks.h"
#include "recording/setrecorder.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class MixerDevice;
class MixerStrips;
class PreferencesStore;
class RecordFeed;
class SaveNotices;
class SongTable;

// The console's recorder: F8 or the record button starts and stops a recording of the set (the
// master as the room hears it) in the recordings folder, in the format the configuration names.
// While it runs, each song becomes a track of its cue sheet from the moment it is first heard in
// the room: its deck running, the deck's volume up and not muted, and the deck's line on the
// players' own mixer up. A song only listened to in the headphones, with the volume down, and
// taken off again is no track; a song paused and run on stays one track. The record button shows
// its lamp lit, the time recorded and the hours the disk has room for.
//
// Stopping asks nothing: the file is finished on the recorder's writer thread, and when it is,
// the recording's notice tells where it was saved. A recording that cannot start (no room for a
// minute of it), loses sound (a disk too slow, told once) or stops on a full disk or a failing
// device is told in the same notice. Shutdown finishes the file and waits for it.
//
// idle -> recording (Toggle) -> idle (Toggle, a failed write, or Stop at shutdown).
class SetRecording : public QObject {
  Q_OBJECT
public:
  // How often, while recording, the writer and the time recorded are looked at.
  static constexpr int kLookMs = 100;

  using Clock = std::function<QDateTime()>;

  SetRecording(const Decks& decks, const SongTable& songs, const PreferencesStore& store,
               SaveNotices& notices, QString folder, QObject* parent = nullptr);
  ~SetRecording() override;

  // The players' master, once they exist; nothing records without it.
  void SetFeed(std::shared_ptr<RecordFeed> feed,
               const FileWriteCalls& calls = SystemFileWriteCalls(),
               FreeSpaceCall freeSpace = SystemFreeSpace);
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // The players' own mixer, on whose lines "Deck A" and "Deck B" the decks play, and the strips
  // that move its lines. Without it a deck's line counts as up.
  void AttachMixer(const MixerStrips& strips, std::shared_ptr<const MixerDevice> playersMixer);

  // F8 and the record button.
  void Toggle();
  // Finishes a recording under way and waits for its file (shutdown); nothing otherwise.
  void Stop();

  bool IsRecording() const { return recorder_ && recorder_->IsRecording(); }
  // The time recorded, "hh:mm:ss", and while recording the room left, " · 41 h free" (or
  // " · 35 min free" under an hour); "00:00:00" when idle.
  QString TimeText() const;
  // The file being written, or the last one written.
  QString LastPath() const { return lastPath_; }

signals:
  void recordingChanged(bool recording);
  void timeTextChanged(const QString& text);

private:
  void Start();
  // Stops taking sound; the writer finishes the file and Ended follows.
  void StopInBackground();
  void Stopped();
  void Look();
  void TellLostSound();
  // The deck may have become heard in the room: its song is a track from now on, once per load.
  void FollowDeck(int deck);
  bool HeardInRoom(int deck) const;
  bool LineUp(int deck) const;
  // Both decks heard when the recording starts: the earlier start is the earlier track.
  std::array<int, kDeckCount> DecksInOrderOfStart() const;
  void Ended(const RecordingEnd& end);

  const Decks& decks_;
  const SongTable& songs_;
  const PreferencesStore& store_;
  SaveNotices& notices_;
  QString folder_;
  Clock clock_;
  std::unique_ptr<SetRecorder> recorder_;
  std::shared_ptr<const MixerDevice> playersMixer_;
  // The loads (a deck's DeckLoadedAt) whose song is a track of the recording under way.
  QSet<uint32_t> listedLoads_;
  bool toldLoss_ = false;
  QString lastTimeText_;
  QString lastPath_;
  QTimer look_;
};
