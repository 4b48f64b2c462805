/*
 * Drives a SetRecorder from the console. Toggle either starts a recording in the configured format
 * or stops it on the writer's thread. While recording, a timer polls the recorder for a failed
 * writer, lost frames and the time text. Cue sheet tracks come from FollowDeck, which runs on deck
 * starts, audibility changes, mixer level changes and at start, and lists each deck load at most
 * once per recording. SetFeed must come before Toggle can record, and the results of each
 * recording reach the DJ through the save notices.
 */
#include "core/setrecording.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "core/savenotices.h"
#include "library/songtable.h"
#include "mixer/mixerstrips.h"
#include "platform/mixerdevice.h"
#include "platform/serverplayer.h"

#include <algorithm>

namespace {

// Fractions are dropped: 3725.9 s gives whole 3725, hours 3725/3600 = 1, minutes 3725/60 % 60 = 2,
// seconds 5, so "01:02:05".
QString ClockText(double seconds) {
  const auto whole = static_cast<long>(seconds);
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600, 2, 10, QLatin1Char('0'))
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The recording time left, in whole hours, or whole minutes under an hour.
QString RoomText(double seconds) {
  // 5400 s is 90 minutes and shows "1 h free", since 119 minutes still show 1 h; 2100 s shows "35
  // min free".
  const auto minutes = static_cast<long>(seconds / 60);
  return minutes >= 60 ? QStringLiteral("%1 h free").arg(minutes / 60)
                       : QStringLiteral("%1 min free").arg(minutes);
}

// The players' own mixer names each deck's line after it.
QString LineName(int deck) {
  // Any deck other than kDeckA is named "Deck B".
  return deck == kDeckA ? QStringLiteral("Deck A") : QStringLiteral("Deck B");
}

}  // namespace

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
    // A new song on the deck is a new track once it is heard; a song run again after a pause
    // goes on with its track.
    connect(&decks_[deck], &Deck::started, this, [this, deck] { FollowDeck(deck); });
    connect(&decks_[deck], &Deck::heardChanged, this, [this, deck] { FollowDeck(deck); });
  }
}

SetRecording::~SetRecording() { Stop(); }

void SetRecording::SetFeed(std::shared_ptr<RecordFeed> feed, const FileWriteCalls& calls,
                           FreeSpaceCall freeSpace) {
  // A recording under way is finished on the old recorder before it is replaced.
  Stop();
  recorder_ = std::make_unique<SetRecorder>(std::move(feed), calls, std::move(freeSpace));
}

void SetRecording::AttachMixer(const MixerStrips& strips,
                               std::shared_ptr<const MixerDevice> playersMixer) {
  playersMixer_ = std::move(playersMixer);
  // A moved strip can raise a deck's line, so both decks are checked again; FollowDeck ignores
  // them when nothing records.
  connect(&strips, &MixerStrips::levelChanged, this, [this] {
    for (int deck = 0; deck < kDeckCount; ++deck) {
      FollowDeck(deck);
    }
  });
}

void SetRecording::Toggle() {
  if (IsRecording()) {
    // IsRecording is true only with a recorder, so StopInBackground is never reached without one.
    StopInBackground();
  } else {
    Start();
  }
}

void SetRecording::Start() {
  if (!recorder_) {
    return;  // no players, nothing heard to record
  }
  const RecordingFormat format = RecordingFormatFromKey(store_.Read(prefs::RecordFormat));
  // An empty reason means the recording started.
  if (const QString why = recorder_->Start(folder_, format, clock_()); !why.isEmpty()) {
    notices_.Tell(
        SaveNotices::Recording,
        QStringLiteral("The recording could not start: %1\nFolder: %2").arg(why, folder_));
    return;
  }
  lastPath_ = recorder_->AudioPath();
  // Listed loads and the loss notice are reset for each recording.
  listedLoads_.clear();
  toldLoss_ = false;
  // What is already heard is the first track, from the recording's start.
  for (const int deck : DecksInOrderOfStart()) {
    FollowDeck(deck);
  }
  look_.start();
  emit recordingChanged(true);
  // Look runs once now so the time text shows at once instead of after the first timer tick.
  Look();
}

void SetRecording::StopInBackground() {
  // The end comes from the writer's thread; it is told on this one.
  recorder_->StopInBackground([this](const RecordingEnd& end) {
    QMetaObject::invokeMethod(
        this, [this, end] { Ended(end); }, Qt::QueuedConnection);
  });
  // The lamp goes out and the timer stops immediately, while the file is still being finished.
  Stopped();
}

void SetRecording::Stop() {
  if (!IsRecording()) {
    return;
  }
  // When Stop gives no end, no notice is told.
  if (const std::optional<RecordingEnd> end = recorder_->Stop()) {
    Ended(*end);
  }
  Stopped();
}

void SetRecording::Stopped() {
  look_.stop();
  emit recordingChanged(false);
  // Clearing the last text makes the next recording's first Look emit its time even if the text
  // matches.
  lastTimeText_.clear();
  emit timeTextChanged(TimeText());
}

void SetRecording::Ended(const RecordingEnd& end) {
  // A failed end is reported with the error alone; the saved message and its length are not told.
  if (!end.error.isEmpty()) {
    notices_.Report(SaveNotices::Recording, end.audioPath,
                    {false, end.error + QStringLiteral("; the recording stopped there and keeps "
                                                       "what was recorded until then")});
    return;
  }
  QString text = QStringLiteral("The recording is saved (%1)").arg(ClockText(end.seconds));
  if (end.lostFrames > 0) {
    text += QStringLiteral(
        "; it lost sound where the disk did not keep up, marked REM GAP in its "
        "cue sheet");
  }
  notices_.Tell(SaveNotices::Recording, text + QStringLiteral("\nFile: ") + end.audioPath);
}

QString SetRecording::TimeText() const {
  if (!IsRecording()) {
    return ClockText(0);
  }
  const QString time = ClockText(recorder_->ElapsedSeconds());
  const std::optional<double> room = recorder_->SecondsOfRoom();
  return room ? time + QStringLiteral(" · ") + RoomText(*room) : time;
}

void SetRecording::Look() {
  // A failing writer stops the recording here, and its error comes back through Ended.
  if (recorder_->WriterFailed()) {
    StopInBackground();
    return;
  }
  // toldLoss_ limits the loss notice to once per recording.
  if (recorder_->LostFrames() > 0 && !toldLoss_) {
    TellLostSound();
  }
  const QString text = TimeText();
  // The text changes only about once a second, so most ticks emit nothing.
  if (text != lastTimeText_) {
    lastTimeText_ = text;
    emit timeTextChanged(text);
  }
}

void SetRecording::TellLostSound() {
  toldLoss_ = true;
  notices_.Tell(SaveNotices::Recording,
                QStringLiteral("The recording lost sound: the disk did not keep up. It goes on, "
                               "with silence where sound was lost, marked REM GAP in its cue "
                               "sheet.\nFile: ") +
                    lastPath_);
}

void SetRecording::FollowDeck(int deck) {
  // DeckLoadedAt identifies one load, so a song resumed after a pause finds its load already
  // listed.
  const uint32_t load = decks_[deck].DeckLoadedAt;
  if (!IsRecording() || listedLoads_.contains(load) || !HeardInRoom(deck)) {
    return;
  }
  listedLoads_.insert(load);
  // A load whose song is not in the table is still listed but gives no track.
  if (const SongRecord* song = songs_.Find(decks_[deck].DeckSong)) {
    recorder_->SongHeard(song->Artist, song->Title);
  }
}

bool SetRecording::HeardInRoom(int deck) const {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  return player && player->State() == ServerPlayer::Running && decks_[deck].Heard() && LineUp(deck);
}

bool SetRecording::LineUp(int deck) const {
  if (!playersMixer_) {
    return true;
  }
  for (const MixerDevice::Line& line : playersMixer_->Lines()) {
    if (line.name == LineName(deck)) {
      const std::optional<double> level = playersMixer_->Level(line.id);
      // A level the mixer cannot tell counts as up; only a level of 0 or below counts as down.
      return !level || *level > 0;
    }
  }
  // A mixer with no line named for the deck counts the line as up.
  return true;
}

std::array<int, kDeckCount> SetRecording::DecksInOrderOfStart() const {
  std::array<int, kDeckCount> order{kDeckA, kDeckB};
  // Decks are ordered by DeckStartedAt, earliest first.
  std::sort(order.begin(), order.end(),
            [this](int a, int b) { return decks_[a].DeckStartedAt < decks_[b].DeckStartedAt; });
  return order;
}
