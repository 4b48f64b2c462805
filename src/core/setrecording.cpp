#include "core/setrecording.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "core/savenotices.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>

SetRecording::SetRecording(const Decks& decks, const SongTable& songs,
                           const PreferencesStore& store, SaveNotices& notices, QString folder,
                           QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      store_(store),
      notices_(notices),
      folder_(std::move(folder)),
      clock_([] { return QDateTime::currentDateTime(); }) {
  look_.setInterval(kLookMs);
  connect(&look_, &QTimer::timeout, this, &SetRecording::Look);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // A deck run again after a pause goes on with its song's track.
    connect(&decks_[deck], &Deck::songStarted, this, [this, deck] {
      if (IsRecording()) {
        NoteSong(deck);
      }
    });
  }
}

SetRecording::~SetRecording() { Stop(); }

void SetRecording::SetFeed(std::shared_ptr<RecordFeed> feed, const FileWriteCalls& calls) {
  Stop();
  recorder_ = std::make_unique<SetRecorder>(std::move(feed), calls);
}

void SetRecording::Toggle() {
  if (IsRecording()) {
    Stop();
  } else {
    Start();
  }
}

void SetRecording::Start() {
  if (!recorder_) {
    return;  // no players, nothing heard to record
  }
  const RecordingFormat format = RecordingFormatFromKey(store_.Read(prefs::RecordFormat));
  if (const QString why = recorder_->Start(folder_, format, clock_()); !why.isEmpty()) {
    notices_.Report(SaveNotices::Recording, folder_, {false, why});
    return;
  }
  lastPath_ = recorder_->AudioPath();
  // What already plays is the first track, from the recording's start.
  for (const int deck : DecksInOrderOfStart()) {
    const ServerPlayer* player = decks_[deck].DeckPlayer;
    if (player && player->State() == ServerPlayer::Running) {
      NoteSong(deck);
    }
  }
  look_.start();
  emit recordingChanged(true);
  Look();
}

void SetRecording::Stop() {
  if (!IsRecording()) {
    return;
  }
  look_.stop();
  if (const std::optional<RecordingEnd> end = recorder_->Stop()) {
    Ended(*end);
  }
  emit recordingChanged(false);
  lastTimeText_.clear();
  emit timeTextChanged(TimeText());
}

void SetRecording::Ended(const RecordingEnd& end) {
  QString why = end.error;
  if (!why.isEmpty()) {
    why += QStringLiteral("; the recording stopped there and keeps what was recorded until then");
  }
  notices_.Report(SaveNotices::Recording, end.audioPath, {why.isEmpty(), why});
}

QString SetRecording::TimeText() const {
  const auto seconds = static_cast<long>(IsRecording() ? recorder_->ElapsedSeconds() : 0);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SetRecording::Look() {
  if (recorder_->WriterFailed()) {
    Stop();
    return;
  }
  const QString text = TimeText();
  if (text != lastTimeText_) {
    lastTimeText_ = text;
    emit timeTextChanged(text);
  }
}

std::array<int, kDeckCount> SetRecording::DecksInOrderOfStart() const {
  std::array<int, kDeckCount> order{kDeckA, kDeckB};
  std::sort(order.begin(), order.end(),
            [this](int a, int b) { return decks_[a].DeckStartedAt < decks_[b].DeckStartedAt; });
  return order;
}

void SetRecording::NoteSong(int deck) {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (song) {
    recorder_->SongStarted(song->Artist, song->Title);
  }
}
