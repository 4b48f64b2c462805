#include "library/songlibrary.h"

#include "library/commandline.h"
#include "library/playlistdisplay.h"
#include "library/playlistfile.h"
#include "library/songloader.h"
#include "library/songtable.h"
#include "library/textconversion.h"
#include "library/textlines.h"
#include "platform/localpath.h"
#include "platform/playableformats.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// kvldpl.dat and playlist files larger than this are not read: 8192 songs of long paths fit many
// times over, and a stray huge file cannot exhaust memory.
constexpr qint64 kMaxPlaylistBytes = 64 << 20;

// Sets kvldpl.dat aside beside itself, under the first free name of kvldpl.dat.bak,
// kvldpl.dat.bak2, ...; returns the name, or nothing when it could not be moved.
QString SetAside(const QString& path) {
  constexpr int kTries = 100;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    const QString name =
        path + QLatin1String(".bak") + (attempt == 1 ? QString() : QString::number(attempt));
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) {
      continue;
    }
    return QFile::rename(path, name) ? name : QString();
  }
  return QString();
}

}  // namespace

// Lists the song data files once for the songs added while it lives, and asks for their tags
// in one go at its end.
class SongLibrary::Batch {
public:
  explicit Batch(SongLibrary& library) : library_(library), notice_(library) {
    library_.listedDataFiles_ = library_.dataFiles_.ListNames();
    library_.batchTagRequests_.emplace();
  }
  ~Batch() {
    library_.listedDataFiles_.reset();
    library_.tagReader_.Read(std::move(*library_.batchTagRequests_));
    library_.batchTagRequests_.reset();
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

private:
  SongLibrary& library_;
  OneRefusalNotice notice_;
};

SongLibrary::OneRefusalNotice::OneRefusalNotice(SongLibrary& library) : library_(library) {
  ++library_.openRefusalNotices_;
}

SongLibrary::OneRefusalNotice::~OneRefusalNotice() {
  if (--library_.openRefusalNotices_ == 0) {
    library_.TellRefusedNames();
  }
}

SongLibrary::SongLibrary(SongTable& songs, const QString& songDataFolder, QObject* parent)
    : QObject(parent), songs_(songs), dataFiles_(songDataFolder) {
  connect(&tagReader_, &BackgroundTagReader::tagsArrived, this, &SongLibrary::ShowArrivedTags);
  // One writer: saves land in the order they were made, the last one last.
  playlistWriter_.setMaxThreadCount(1);
  autosaveTimer_.setSingleShot(true);
  autosaveTimer_.setInterval(kAutosaveDelayMs);
  connect(&autosaveTimer_, &QTimer::timeout, this, &SongLibrary::Autosave);
  // Every change of the rows' paths or order; new texts in a row (tags, properties) are none.
  connect(&playlist_, &QAbstractItemModel::rowsInserted, this, &SongLibrary::ScheduleAutosave);
  connect(&playlist_, &QAbstractItemModel::rowsRemoved, this, &SongLibrary::ScheduleAutosave);
  connect(&playlist_, &QAbstractItemModel::rowsMoved, this, &SongLibrary::ScheduleAutosave);
  connect(&playlist_, &QAbstractItemModel::modelReset, this, &SongLibrary::ScheduleAutosave);
  connect(&playlist_, &QAbstractItemModel::layoutChanged, this, &SongLibrary::ScheduleAutosave);
}

SongLibrary::~SongLibrary() { playlistWriter_.waitForDone(); }

int SongLibrary::AddToPlayList(const QString& path, LoadOntoDeck loadOnto, ColumnFit fit) {
  int picture = PlaylistModel::NoPicture;
  const int index = MakeSong(path, picture);
  if (index == 0) {
    return 0;
  }
  playlist_.AppendRow(PlaylistModel::RowForSong(index, *songs_.Find(index), picture));

  if (loadOnto) {
    playlist_.Select(RowKey(index));
    if (loader_) {
      loader_->LoadSong(RowKey(index), *loadOnto, DeckLoad::SongAndFile);
    }
  }
  if (fit == ColumnFit::Now && display_) {
    display_->FitColumns();
  }
  return index;
}

int SongLibrary::SongForFile(const QString& path) {
  if (const int made = songsWithoutRow_.value(path)) {
    return made;
  }
  int picture = PlaylistModel::NoPicture;
  const int index = MakeSong(path, picture);
  if (index != 0) {
    songsWithoutRow_.insert(path, index);
  }
  return index;
}

int SongLibrary::MakeSong(const QString& path, int& picture) {
  if (HoldsLineBreak(path)) {
    refusedNames_.append(path);
    if (openRefusalNotices_ == 0) {
      TellRefusedNames();
    }
    return 0;
  }
  const int index = songs_.Create();
  if (index == 0) {
    if (songs_.RefusedCount() == 1) {
      emit songTableFull(path);
    }
    return 0;
  }
  SongRecord& song = *songs_.Find(index);
  song.FilePath = path;
  song.Folder = path.left(path.lastIndexOf(u'/') + 1);

  if (playableformats::IsPlayableFile(path)) {
    const std::optional<QString> stored =
        dataFiles_.StoredName(path, listedDataFiles_ ? &*listedDataFiles_ : nullptr);
    if (stored) {
      picture = PlaylistModel::SavedSongPicture;
      dataFiles_.Read(*stored, song);
    } else {
      picture = PlaylistModel::NewSongPicture;
      FillFromFileName(song, SongBaseName(path));
      ReadTagsOf(index, path);
    }
  }
  return index;
}

void SongLibrary::TellRefusedNames() {
  if (refusedNames_.isEmpty()) {
    return;
  }
  emit lineBreakNamesRefused(std::exchange(refusedNames_, {}));
}

void SongLibrary::FillFromFileName(SongRecord& song, const QString& baseName) const {
  // "artist - title - album": further parts are ignored; a name without " - " is the title.
  const QStringList parts = ProperCase(baseName).split(QLatin1String(" - "));
  if (parts.size() == 1) {
    song.Title = parts[0];
  } else {
    song.Artist = TrimSpaces(parts[0]);
    song.Title = TrimSpaces(parts[1]);
    if (parts.size() > 2) {
      song.Album = TrimSpaces(parts[2]);
    }
  }
  // The middle of the volume scale, so the song can be turned up as well as down.
  song.Volume = -3000;
}

void SongLibrary::ReadTagsOf(int songIndex, const QString& path) {
  if (batchTagRequests_) {
    batchTagRequests_->push_back({songIndex, path});
  } else {
    tagReader_.Read({{songIndex, path}});
  }
}

void SongLibrary::ShowArrivedTags() {
  const std::vector<BackgroundTagReader::Arrival> arrivals = tagReader_.TakeArrivals(kTagsPerTurn);
  QHash<int, const SongTags*> tagged;
  tagged.reserve(static_cast<qsizetype>(arrivals.size()));
  for (const BackgroundTagReader::Arrival& arrival : arrivals) {
    SongRecord* song = songs_.Find(arrival.songIndex);
    // A data file saved since the song was added holds what the user set: it wins over tags.
    if (song && !dataFiles_.StoredName(song->FilePath)) {
      FillFromTags(arrival.tags, *song);
      tagged.insert(arrival.songIndex, &arrival.tags);
    }
  }
  const QList<int> taggedSongs = tagged.keys();
  for (const int songIndex : taggedSongs) {
    const SongRecord& song = *songs_.Find(songIndex);
    for (const int row : playlist_.RowsOfSong(songIndex)) {
      playlist_.SetRowTexts(
          row, PlaylistModel::RowForSong(songIndex, song, playlist_.RowAt(row).picture).texts);
    }
  }
  if (!taggedSongs.isEmpty()) {
    emit songsTagged(taggedSongs);
  }
  // Once, after the last batch: fitting per batch would redo the whole list many times over;
  // and by slices, so that measuring a long list does not hold the window.
  if (!tagReader_.IsBusy() && display_) {
    display_->FitColumnsBySlices();
  }
}

void SongLibrary::AddFileList(const QStringList& files, LoadOntoDeck loadFirstOnto) {
  const Batch batch(*this);
  LoadOntoDeck loadOnto = loadFirstOnto;
  for (const QString& file : files) {
    // A dropped folder, FIFO or device is no song.
    if (!QFileInfo(file).isFile()) {
      continue;
    }
    if (AddToPlayList(file, loadOnto, ColumnFit::Later) != 0) {
      loadOnto = kNoDeckLoad;
    } else if (songs_.IsFull()) {
      break;
    }
  }
  // Fitted once for the whole list: the widths come out as after fitting per song.
  if (display_ && !files.isEmpty()) {
    display_->FitColumns();
  }
}

void SongLibrary::HandleCommandLine(const QString& commandLine) {
  const CommandLineSong named = ParseCommandLine(commandLine);
  // A relative path means the folder Korvel was started in; stored whole, it still names the
  // file at the next start.
  const QString existing = ExistingFilePath(named.path);
  if (!existing.isEmpty()) {
    AddToPlayList(existing, named.deck, ColumnFit::Now);
  }
}

void SongLibrary::LoadDefaultPlaylist(const QString& path) {
  const StoredFile stored = ReadStoredFile(path, kMaxPlaylistBytes);
  if (stored.state == StoredFileState::Unreadable) {
    // Its songs are unknown, so it must never be replaced by the shorter list of this run.
    const QString keptAs = SetAside(path);
    if (keptAs.isEmpty()) {
      unreadPlaylistPath_ = path;
    }
    emit defaultPlaylistUnreadable(path, stored.error, keptAs);
  } else {
    AddDefaultPlaylistLines(stored.bytes);
  }
  defaultPlaylistPath_ = path;
  if (display_) {
    display_->FitColumns();
  }
}

void SongLibrary::AddDefaultPlaylistLines(QByteArrayView content) {
  content = WithoutByteOrderMark(content);
  qsizetype start = 0;
  {
    const Batch batch(*this);
    // Every line is a song, an empty one too; paths are not tested, so a song whose file is
    // gone for now (an unplugged disk) keeps its place.
    while (start < content.size() && !songs_.IsFull()) {
      const LineSpan line = LineAt(content, start);
      // A path's bytes as the file system gave them, UTF-8 or not (see FileNameFromBytes).
      AddToPlayList(FileNameFromBytes(line.text.toByteArray()), kNoDeckLoad, ColumnFit::Later);
      start = line.next;
    }
  }
  unloadedLines_ = content.sliced(start).toByteArray();
  if (unloadedLines_.isEmpty()) {
    return;
  }
  if (!unloadedLines_.endsWith('\n')) {
    unloadedLines_ += "\r\n";
  }
  emit defaultPlaylistLinesKept(static_cast<int>(unloadedLines_.count('\n')));
}

FileSaveResult SongLibrary::SaveDefaultPlaylist(const QString& path) {
  autosaveTimer_.stop();
  playlistWriter_.waitForDone();
  if (!unreadPlaylistPath_.isEmpty() && path == unreadPlaylistPath_) {
    return {false,
            QStringLiteral("%1 could not be read at start-up, so it is left as it was.").arg(path)};
  }
  const FileSaveResult result = SaveFileAtomically(path, DefaultPlaylistContent());
  emit defaultPlaylistSaved(path, result);
  return result;
}

QByteArray SongLibrary::DefaultPlaylistContent() const {
  return EncodeFileNameLines(RowPaths()) + unloadedLines_;
}

void SongLibrary::ScheduleAutosave() {
  if (defaultPlaylistPath_ && *defaultPlaylistPath_ != unreadPlaylistPath_ &&
      !autosaveTimer_.isActive()) {
    autosaveTimer_.start();
  }
}

void SongLibrary::Autosave() {
  // The content is taken now, on this thread; only the disk's part waits on the writer's.
  playlistWriter_.start([this, path = *defaultPlaylistPath_, content = DefaultPlaylistContent()] {
    // A failed save leaves the last kvldpl.dat whole; the next change or the shutdown tries
    // again. The result is told on the user-interface thread; a library gone by then waits
    // for this writer first, and its queued call is dropped with it.
    const FileSaveResult result = SaveFileAtomically(path, content);
    QMetaObject::invokeMethod(
        this, [this, path, result] { emit defaultPlaylistSaved(path, result); },
        Qt::QueuedConnection);
  });
}

int SongLibrary::ReadPlaylistFile(const QString& path, bool verifyFiles) {
  const StoredFile content = ReadStoredFile(path, kMaxPlaylistBytes);
  if (content.state != StoredFileState::Read) {
    return -1;
  }
  const QString folder = QFileInfo(path).absolutePath();
  const Batch batch(*this);
  int added = 0;
  for (const QString& entry : ParsePlaylistFile(content.bytes, path)) {
    const QString file = verifyFiles ? ExistingFilePath(entry, folder) : entry;
    if (file.isEmpty()) {
      continue;
    }
    if (AddToPlayList(file, kNoDeckLoad, ColumnFit::Later) != 0) {
      ++added;
    } else if (songs_.IsFull()) {
      break;
    }
  }
  return added;
}

FileSaveResult SongLibrary::SavePlaylistFile(const QString& path) const {
  return SaveFileAtomically(path, FormatPls(RowPaths()));
}

FileSaveResult SongLibrary::SaveSongData(const SongRecord& record) {
  const FileSaveResult result = dataFiles_.Write(record);
  emit songDataSaved(dataFiles_.PathFor(OwnSongDataName(record.FilePath)), result);
  return result;
}

QStringList SongLibrary::RowPaths() const {
  QStringList paths;
  paths.reserve(playlist_.RowCount());
  for (int row = 0; row < playlist_.RowCount(); ++row) {
    const SongRecord* song = songs_.Find(playlist_.RowAt(row).songIndex);
    if (song) {
      paths.append(song->FilePath);
    }
  }
  return paths;
}

bool SongLibrary::SongTableFull() const { return songs_.IsFull(); }
