#pragma once

#include "library/fileaccess.h"
#include "library/playlistmodel.h"
#include "library/songdatafile.h"
#include "library/songloader.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class PlaylistDisplay;
class SongTable;

// Whether adding a song fits the playlist's columns at once, or leaves them for the caller that
// adds many and fits them once.
enum class ColumnFit { Now, Later };

// How a playlist save went: whether the file was replaced, and which songs could not be written
// into it because their paths hold a line break.
struct PlaylistSaveResult {
  FileSaveResult file;
  QStringList leftOut;
};

// The song library's front door: every song enters through AddToPlayList, which makes its record
// in the song table and its playlist row; the playlist goes to and comes from kvldpl.dat and
// playlist files here.
class SongLibrary : public QObject {
  Q_OBJECT
public:
  // songs: the run's one song table, owned by the caller. songDataFolder: where song data files
  // are read from and written to.
  SongLibrary(SongTable& songs, const QString& songDataFolder, QObject* parent = nullptr);

  PlaylistModel& Playlist() { return playlist_; }
  const PlaylistModel& Playlist() const { return playlist_; }
  const SongDataFile& DataFiles() const { return dataFiles_; }

  // The list on screen (selects rows, fits columns) and the decks (load songs); either may be
  // absent, and the steps that need it are then left out.
  void SetDisplay(PlaylistDisplay* display) { display_ = display; }
  void SetLoader(SongLoader* loader) { loader_ = loader; }

  // Makes a song of the media file and appends its row: an mp3 takes its stored data file or,
  // lacking one, its names from the file name ("artist - title - album.mp3"). The path is kept
  // exactly as given. With a deck to load onto, the row is selected and the song loaded there.
  // Returns the new song's index, or 0 when the song table is full.
  int AddToPlayList(const QString& path, LoadOntoDeck loadOnto, ColumnFit fit);

  // Adds dropped files in their order; the first one is loaded onto the deck, if one is given.
  void AddFileList(const QStringList& files, LoadOntoDeck loadFirstOnto);

  // Adds the command line's song when it names an existing file (see commandline.h).
  void HandleCommandLine(const QString& commandLine);

  // kvldpl.dat at path: every line becomes a song, then the columns are fitted.
  void LoadDefaultPlaylist(const QString& path);
  PlaylistSaveResult SaveDefaultPlaylist(const QString& path) const;

  // Adds the songs a PLS or M3U file names; with verifyFiles only those whose files exist.
  // Returns how many songs were added, or -1 when the file could not be read.
  int ReadPlaylistFile(const QString& path, bool verifyFiles);
  PlaylistSaveResult SavePlaylistFile(const QString& path) const;

signals:
  // The first add of the run that the full song table refused.
  void songTableFull(const QString& fileName);
  // The first song of the run whose path holds a line break: it cannot be kept in kvldpl.dat.
  void unkeepableSongAdded(const QString& fileName);

private:
  class Batch;
  bool HasDataFile(const QString& baseName) const;
  void FillFromFileName(SongRecord& song, const QString& baseName) const;
  // The rows' paths from top to bottom, without the ones no line-based file can hold.
  QStringList KeepablePaths(QStringList* leftOut) const;

  SongTable& songs_;
  SongDataFile dataFiles_;
  PlaylistModel playlist_;
  PlaylistDisplay* display_ = nullptr;
  SongLoader* loader_ = nullptr;
  // While a batch of songs is added: the base names with a data file, listed once. Nothing can
  // write a data file in the meantime, for the batch runs on the one user-interface thread.
  std::optional<QSet<QString>> listedDataFiles_;
  bool toldUnkeepable_ = false;
};
