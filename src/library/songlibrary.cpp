#include "library/songlibrary.h"

#include "library/commandline.h"
#include "library/playlistdisplay.h"
#include "library/playlistfile.h"
#include "library/songloader.h"
#include "library/songtable.h"
#include "library/textconversion.h"
#include "library/textlines.h"

#include <QFileInfo>

namespace {

// kvldpl.dat and playlist files are read this far at most: 8192 songs of long paths fit many
// times over, and a stray huge file cannot exhaust memory.
constexpr qint64 kMaxPlaylistBytes = 64 << 20;

}  // namespace

// Lists the song data files once for the songs added while it lives.
class SongLibrary::Batch {
public:
  explicit Batch(SongLibrary& library) : library_(library) {
    library_.listedDataFiles_ = library_.dataFiles_.ListBaseNames();
  }
  ~Batch() { library_.listedDataFiles_.reset(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

private:
  SongLibrary& library_;
};

SongLibrary::SongLibrary(SongTable& songs, const QString& songDataFolder, QObject* parent)
    : QObject(parent), songs_(songs), dataFiles_(songDataFolder) {}

int SongLibrary::AddToPlayList(const QString& path, LoadOntoDeck loadOnto, ColumnFit fit) {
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

  int picture = PlaylistModel::NoPicture;
  if (path.endsWith(QLatin1String("mp3"), Qt::CaseInsensitive)) {
    const QString baseName = SongBaseName(path);
    if (HasDataFile(baseName)) {
      picture = PlaylistModel::SavedSongPicture;
      dataFiles_.Read(baseName, song);
    } else {
      picture = PlaylistModel::NewSongPicture;
      FillFromFileName(song, baseName);
    }
  }
  const int row = playlist_.AppendRow(PlaylistModel::RowForSong(index, song, picture));

  if (HoldsLineBreak(path) && !toldUnkeepable_) {
    toldUnkeepable_ = true;
    emit unkeepableSongAdded(path);
  }
  if (loadOnto) {
    if (display_) display_->ShowRow(row);
    if (loader_) loader_->LoadSong(RowKey(index), *loadOnto, DeckLoad::SongAndFile);
  }
  if (fit == ColumnFit::Now && display_) {
    display_->FitColumns();
  }
  return index;
}

bool SongLibrary::HasDataFile(const QString& baseName) const {
  return listedDataFiles_ ? listedDataFiles_->contains(baseName) : dataFiles_.Exists(baseName);
}

void SongLibrary::FillFromFileName(SongRecord& song, const QString& baseName) const {
  // "artist - title - album": further parts are ignored; a name without " - " is the title.
  const QStringList parts = ProperCase(baseName).split(QLatin1String(" - "));
  if (parts.size() == 1) {
    song.Title = parts[0];
  } else {
    song.Artist = TrimSpaces(parts[0]);
    song.Title = TrimSpaces(parts[1]);
    if (parts.size() > 2) song.Album = TrimSpaces(parts[2]);
  }
  // The middle of the volume scale, so the song can be turned up as well as down.
  song.Volume = -3000;
}

void SongLibrary::AddFileList(const QStringList& files, LoadOntoDeck loadFirstOnto) {
  const Batch batch(*this);
  for (qsizetype position = 0; position < files.size(); ++position) {
    const LoadOntoDeck loadOnto = position == 0 ? loadFirstOnto : kNoDeckLoad;
    if (AddToPlayList(files[position], loadOnto, ColumnFit::Later) == 0) {
      break;
    }
  }
  // Fitted once for the whole list: the widths come out as after fitting per song.
  if (display_ && !files.isEmpty()) display_->FitColumns();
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
  if (const std::optional<QByteArray> content = ReadFileHead(path, kMaxPlaylistBytes)) {
    const Batch batch(*this);
    // Every line is a song, an empty one too; paths are not tested, so a song whose file is
    // gone for now (an unplugged disk) keeps its place.
    for (const QString& line : DecodeLines(*content)) {
      if (AddToPlayList(line, kNoDeckLoad, ColumnFit::Later) == 0) break;
    }
  }
  if (display_) display_->FitColumns();
}

PlaylistSaveResult SongLibrary::SaveDefaultPlaylist(const QString& path) const {
  PlaylistSaveResult result;
  const QStringList paths = KeepablePaths(&result.leftOut);
  result.file = SaveFileAtomically(path, EncodeLines(paths));
  return result;
}

int SongLibrary::ReadPlaylistFile(const QString& path, bool verifyFiles) {
  const std::optional<QByteArray> content = ReadFileHead(path, kMaxPlaylistBytes);
  if (!content) {
    return -1;
  }
  const QString folder = QFileInfo(path).absolutePath();
  const Batch batch(*this);
  int added = 0;
  for (const QString& entry : ParsePlaylistFile(*content, path)) {
    const QString file = verifyFiles ? ExistingFilePath(entry, folder) : entry;
    if (file.isEmpty()) continue;
    if (AddToPlayList(file, kNoDeckLoad, ColumnFit::Later) == 0) break;
    ++added;
  }
  return added;
}

PlaylistSaveResult SongLibrary::SavePlaylistFile(const QString& path) const {
  PlaylistSaveResult result;
  const QStringList paths = KeepablePaths(&result.leftOut);
  result.file = SaveFileAtomically(path, FormatPls(paths));
  return result;
}

QStringList SongLibrary::KeepablePaths(QStringList* leftOut) const {
  QStringList paths;
  paths.reserve(playlist_.RowCount());
  for (int row = 0; row < playlist_.RowCount(); ++row) {
    const SongRecord* song = songs_.Find(playlist_.RowAt(row).songIndex);
    if (!song) continue;
    (HoldsLineBreak(song->FilePath) ? *leftOut : paths).append(song->FilePath);
  }
  return paths;
}
