#include "properties/songproperties.h"

#include "library/playlistdisplay.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"
#include "properties/timetext.h"

namespace {

const QString kNoPreview = QStringLiteral("No preview player");
const QString kPreviewRefused = QStringLiteral("Cannot preview this file");

}  // namespace

SongProperties::SongProperties(SongContext context, int songIndex,
                               std::unique_ptr<ServerPlayer> preview, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      songIndex_(songIndex),
      preview_(std::move(preview)) {
  const SongRecord* song = context_.songs.Find(songIndex_);
  if (!song) {
    return;
  }
  openedTexts_ = TextsForSong(*song);
  editor_.Load(PointsForSong(*song));
  editor_.SetPlayer(preview_.get());
  if (preview_) {
    connect(preview_.get(), &ServerPlayer::OpenComplete, this, &SongProperties::PreviewOpened);
    connect(preview_.get(), &ServerPlayer::Timer, this, &SongProperties::FollowPreviewDuration);
  }
}

SongProperties::~SongProperties() { ClosePreview(); }

bool SongProperties::HasSong() const { return context_.songs.Find(songIndex_) != nullptr; }

void SongProperties::StartPreview() {
  const SongRecord* song = context_.songs.Find(songIndex_);
  if (!song) {
    return;
  }
  if (!preview_) {
    editor_.ShowError(kNoPreview);
    return;
  }
  preview_->SetVolume(song->Volume);
  if (!preview_->SetFileName(song->FilePath)) {
    editor_.ShowError(kPreviewRefused);
  }
}

void SongProperties::PreviewOpened() {
  SongRecord* song = context_.songs.Find(songIndex_);
  const double duration = preview_->Duration();
  // The duration is only known now. A song without a punch-out keeps it as its punch-out, in the
  // record at once, whether or not the dialog is saved.
  if (!song || song->PunchOut != 0 || duration <= 0) {
    return;
  }
  song->PunchOut = duration;
  punchOutTaken_ = duration;
  if (ParseTime(editor_.Points().punchOut) == 0) {
    editor_.SetPunchOutSeconds(duration);
  }
}

// The length at OpenComplete may be an estimate that a later Timer corrects: a punch-out taken
// from it follows, in the record and in the editor, unless the user has set another since.
void SongProperties::FollowPreviewDuration() {
  SongRecord* song = context_.songs.Find(songIndex_);
  const double duration = preview_->Duration();
  if (!song || punchOutTaken_ == 0 || duration <= 0 || duration == punchOutTaken_) {
    return;
  }
  if (song->PunchOut == punchOutTaken_) {
    song->PunchOut = duration;
  }
  if (editor_.Points().punchOut == FormatTime(punchOutTaken_)) {
    editor_.SetPunchOutSeconds(duration);
  }
  punchOutTaken_ = duration;
}

FileSaveResult SongProperties::Save(const SongTexts& texts) {
  SongRecord* song = context_.songs.Find(songIndex_);
  if (!song) {
    return {false, QStringLiteral("The song is no longer in the song table.")};
  }
  SongRecord saved = *song;
  StoreFields(texts, editor_.Points(), saved);
  const FileSaveResult written = context_.library.SaveSongData(saved);
  if (!written.saved) {
    return written;
  }
  *song = saved;
  RefreshRow(texts, *song);
  if (context_.display) {
    context_.display->FitColumns();
  }
  if (context_.refreshSongOnDecks) {
    context_.refreshSongOnDecks(songIndex_);
  }
  return written;
}

void SongProperties::RefreshRow(const SongTexts& texts, const SongRecord& song) {
  PlaylistModel& playlist = context_.library.Playlist();
  const int row = playlist.RowOfKey(RowKey(songIndex_));
  if (row < 0) {
    return;
  }
  // A tempo still detected keeps its mark; one the user set shows as typed.
  const QString tempo = song.TempoIsDetected() ? PlaylistModel::TempoColumnText(song) : texts.bpm;
  playlist.SetRowTexts(row, {texts.title, texts.artist, texts.album, texts.genre, tempo});
  // Only rows that carry a song icon (mp3 songs) change it: the song now has its data file.
  if (playlist.RowAt(row).picture == PlaylistModel::NewSongPicture) {
    playlist.SetRowPicture(row, PlaylistModel::SavedSongPicture);
  }
}

void SongProperties::ClosePreview() {
  if (!preview_) {
    return;
  }
  editor_.SetPlayer(nullptr);
  preview_->Stop();
  preview_->Close();
  preview_.reset();
}
