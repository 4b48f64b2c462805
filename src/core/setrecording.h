#pragma once

#include "deck/decks.h"
#include "recording/setrecorder.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class PreferencesStore;
class RecordFeed;
class SaveNotices;
class SongTable;

// The console's recorder: F8 or the record button starts and stops a recording of the set (the
// master as the room hears it) in the recordings folder, in the format the configuration names.
// While it runs, each song started on a deck becomes a track of its cue sheet, and the record
// button shows its lamp lit and the time recorded. A recording that stops on a full disk or a
// failing device, or cannot start, is told in the recording's notice; the next one that ends
// well takes it away. Shutdown finishes the file.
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
               const FileWriteCalls& calls = SystemFileWriteCalls());
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // F8 and the record button.
  void Toggle();
  // Finishes a recording under way (shutdown); nothing otherwise.
  void Stop();

  bool IsRecording() const { return recorder_ && recorder_->IsRecording(); }
  // The time recorded, "hh:mm:ss"; "00:00:00" when idle.
  QString TimeText() const;
  // The file being written, or the last one written.
  QString LastPath() const { return lastPath_; }

signals:
  void recordingChanged(bool recording);
  void timeTextChanged(const QString& text);

private:
  void Start();
  void Look();
  void NoteSong(int deck);
  // Both decks running when the recording starts: the earlier start is the earlier track.
  std::array<int, kDeckCount> DecksInOrderOfStart() const;
  void Ended(const RecordingEnd& end);

  const Decks& decks_;
  const SongTable& songs_;
  const PreferencesStore& store_;
  SaveNotices& notices_;
  QString folder_;
  Clock clock_;
  std::unique_ptr<SetRecorder> recorder_;
  QString lastTimeText_;
  QString lastPath_;
  QTimer look_;
};
