#pragma once

#include "library/backgroundtagreader.h"
#include "library/fileaccess.h"
#include "library/playlistmodel.h"
#include "library/songdatafile.h"
#include "library/songloader.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <vector>

class PlaylistDisplay;
class SongTable;

// Whether adding a song fits the playlist's columns at once, or leaves them for the caller that
// adds many and fits them once.
enum class ColumnFit { Now, Later };

// The song library's front door: every song enters through AddToPlayList, which makes its record
// in the song table and its playlist row; the playlist goes to and comes from kvldpl.dat and
// playlist files here. A name with a line break is refused where it enters: no line of
// kvldpl.dat or of a playlist file could hold it, so it would be gone at the next start.
//
// Once kvldpl.dat is loaded, every change to the playlist's rows (added, removed, moved, cleared,
// sorted) writes it again a few seconds later, on a thread of its own, so a crash or a killed
// process loses at most those seconds.
class SongLibrary : public QObject {
  Q_OBJECT
public:
  static constexpr int kAutosaveDelayMs = 3000;
  // The most songs whose arrived tags are shown in one turn of the event loop: tags that piled
  // up while the window was busy are shown a few at a time.
  static constexpr size_t kTagsPerTurn = 16;

  // songs: the run's one song table, owned by the caller. songDataFolder: where song data files
  // are read from and written to.
  SongLibrary(SongTable& songs, const QString& songDataFolder, QObject* parent = nullptr);
  // Waits for a save in the background to land.
  ~SongLibrary() override;

  PlaylistModel& Playlist() { return playlist_; }
  const PlaylistModel& Playlist() const { return playlist_; }
  const SongDataFile& DataFiles() const { return dataFiles_; }

  // The list on screen (fits columns) and the decks (load songs); either may be
  // absent, and the steps that need it are then left out.
  void SetDisplay(PlaylistDisplay* display) { display_ = display; }
  void SetLoader(SongLoader* loader) { loader_ = loader; }

  // Makes a song of the media file and appends its row: a file Korvel plays takes its stored
  // data file or, lacking one, its names from the file name ("artist - title - album.mp3") at
  // once and its tags as they are read in the background (tags win over the file name). Other
  // files get no names. The path is kept exactly as given. With a deck to load onto, the row is
  // selected and the song loaded there. Returns the new song's index, or 0 when the song was
  // refused: its name holds a line break (told by lineBreakNamesRefused) or the song table is
  // full (told by songTableFull).
  int AddToPlayList(const QString& path, LoadOntoDeck loadOnto, ColumnFit fit);

  // A song of the media file without a playlist row, for a deck to load from elsewhere (the
  // collection's search): the one made for the path before in this run, else a new one named as
  // AddToPlayList names it. Returns its index, or 0 when the song was refused.
  int SongForFile(const QString& path);

  // While one lives, the names refused for their line breaks are gathered and told in one
  // lineBreakNamesRefused when the outermost one ends, so one action of the user that adds many
  // files (a drop, a folder from the browser) gives one notice. Without one, every add tells
  // its own.
  class OneRefusalNotice {
  public:
    explicit OneRefusalNotice(SongLibrary& library);
    ~OneRefusalNotice();
    OneRefusalNotice(const OneRefusalNotice&) = delete;
    OneRefusalNotice& operator=(const OneRefusalNotice&) = delete;

  private:
    SongLibrary& library_;
  };

  // Whether the song table has no room for another song.
  bool SongTableFull() const;

  // Adds dropped files in their order, only regular files (no folders, FIFOs or devices), and
  // skips a refused name; the first one added is loaded onto the deck, if one is given.
  void AddFileList(const QStringList& files, LoadOntoDeck loadFirstOnto);

  // Adds the command line's song when it names an existing file (see commandline.h).
  void HandleCommandLine(const QString& commandLine);

  // kvldpl.dat at path: every line becomes a song while the song table has room, then the columns
  // are fitted. The lines beyond are kept and written back after the rows. A file that cannot
  // be read whole is set aside as kvldpl.dat.bak (or, failing that, never replaced this run).
  // From here on, changes to the rows are saved to path a few seconds later.
  void LoadDefaultPlaylist(const QString& path);
  // Writes the rows (and the lines not loaded) to path now, after any save in the background.
  FileSaveResult SaveDefaultPlaylist(const QString& path);

  // Adds the songs a PLS or M3U file names; with verifyFiles only those whose files exist.
  // Returns how many songs were added, or -1 when the file could not be read.
  int ReadPlaylistFile(const QString& path, bool verifyFiles);
  FileSaveResult SavePlaylistFile(const QString& path) const;

  // Writes the song's own data file (see SongDataFile::Write) and tells songDataSaved.
  FileSaveResult SaveSongData(const SongRecord& record);

  // True while tags are being read or wait to be shown.
  bool IsReadingTags() const { return tagReader_.IsBusy(); }

signals:
  // kvldpl.dat was written, or could not be (result says why), by the autosave or a save now.
  void defaultPlaylistSaved(const QString& path, const FileSaveResult& result);
  // Tags arrived and were shown in the songs' rows.
  void songsTagged(const QList<int>& songIndexes);
  // A song's data file was written, or could not be.
  void songDataSaved(const QString& path, const FileSaveResult& result);
  // The first add of the run that the full song table refused.
  void songTableFull(const QString& fileName);
  // The names one add refused because they hold a line break, in the order they came.
  void lineBreakNamesRefused(const QStringList& fileNames);
  // kvldpl.dat held more songs than the song table takes: lineCount lines were not loaded.
  void defaultPlaylistLinesKept(int lineCount);
  // kvldpl.dat exists but could not be read whole (why: error). keptAs: where it was set aside,
  // or empty when it stays in place and is not replaced in this run.
  void defaultPlaylistUnreadable(const QString& path, const QString& error, const QString& keptAs);

private:
  class Batch;
  // Makes the song's record, named from its data file, or its file name and then its tags;
  // picture: the row picture that says which. 0 when refused.
  int MakeSong(const QString& path, int& picture);
  void FillFromFileName(SongRecord& song, const QString& baseName) const;
  void ReadTagsOf(int songIndex, const QString& path);
  // Fills the songs whose tags arrived and refreshes their rows.
  void ShowArrivedTags();
  // The rows' paths from top to bottom.
  QStringList RowPaths() const;
  void AddDefaultPlaylistLines(QByteArrayView content);
  // kvldpl.dat's content: the rows' paths, then the lines that were not loaded.
  QByteArray DefaultPlaylistContent() const;
  void TellRefusedNames();
  void ScheduleAutosave();
  void Autosave();

  SongTable& songs_;
  SongDataFile dataFiles_;
  PlaylistModel playlist_;
  PlaylistDisplay* display_ = nullptr;
  SongLoader* loader_ = nullptr;
  // While a batch of songs is added: the names of the data files, listed once. Nothing can
  // write a data file in the meantime, for the batch runs on the one user-interface thread.
  std::optional<QSet<QString>> listedDataFiles_;
  // While a batch of songs is added, the files whose tags are to be read, asked for at its end.
  std::optional<std::vector<BackgroundTagReader::Request>> batchTagRequests_;
  // The names refused for their line breaks, and how many OneRefusalNotice are open.
  QStringList refusedNames_;
  int openRefusalNotices_ = 0;

  // kvldpl.dat once it is loaded: saved a few seconds after a change, with the lines it held
  // beyond the song table's room. A file that was not read whole and could not be set aside is
  // never written.
  std::optional<QString> defaultPlaylistPath_;
  QByteArray unloadedLines_;
  QString unreadPlaylistPath_;
  QTimer autosaveTimer_;
  QThreadPool playlistWriter_;
  // The songs made without a row, by path.
  QHash<QString, int> songsWithoutRow_;

  // Declared last: its thread stops before anything it reports to is gone.
  BackgroundTagReader tagReader_;
};
