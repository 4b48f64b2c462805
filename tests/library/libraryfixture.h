#pragma once

#include "library/playlistdisplay.h"
#include "library/songlibrary.h"
#include "library/songloader.h"
#include "library/songtable.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

// Records what the adding of songs asked of the list on screen.
class RecordingDisplay : public PlaylistDisplay {
public:
  void FitColumns() override { ++fits; }
  int fits = 0;
};

// Records every song put onto a deck.
class RecordingLoader : public SongLoader {
public:
  struct Load {
    QString key;
    int deck;
    DeckLoad load;
  };
  void LoadSong(const QString& rowKey, int deck, DeckLoad load) override {
    loads.push_back({rowKey, deck, load});
  }
  std::vector<Load> loads;
};

// A song library over a private temporary folder: song data files in <tmp>/Data, media and
// playlist files wherever a test puts them.
class LibraryTest : public ::testing::Test {
protected:
  LibraryTest() : library(songs, dir.filePath("Data")) {
    QDir(dir.path()).mkpath("Data");
    library.SetDisplay(&display);
    library.SetLoader(&loader);
  }

  // Writes a file below the temporary folder (making its folders) and returns its full path.
  QString WriteFile(const QString& relativePath, const QByteArray& content = QByteArray()) {
    return WriteTestFile(dir.filePath(relativePath), content);
  }
  QByteArray ReadFile(const QString& path) { return ReadTestFile(path); }

  const SongRecord& Song(int index) {
    const SongRecord* record = songs.Find(index);
    EXPECT_NE(record, nullptr) << "song " << index;
    static const SongRecord kNone;
    return record ? *record : kNone;
  }

  QStringList RowKeys() {
    QStringList keys;
    for (int row = 0; row < library.Playlist().RowCount(); ++row) {
      keys.append(library.Playlist().KeyAt(row));
    }
    return keys;
  }

  QStringList RowTitles() {
    QStringList titles;
    for (int row = 0; row < library.Playlist().RowCount(); ++row) {
      titles.append(library.Playlist().RowAt(row).texts[PlaylistModel::ColTitle]);
    }
    return titles;
  }

  QTemporaryDir dir;
  SongTable songs;
  SongLibrary library;
  RecordingDisplay display;
  RecordingLoader loader;
};
