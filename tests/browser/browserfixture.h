#pragma once

#include "browser/mediabrowser.h"
#include "config/preferencesstore.h"
#include "library/playlistdisplay.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "support/memoryfiletyperegistry.h"
#include "support/memorysettings.h"
#include "support/recordingmessages.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// Counts the playlist's column fits a load asks for.
class CountingPlaylistDisplay : public PlaylistDisplay {
public:
  void FitColumns() override { ++fits; }
  int fits = 0;
};

// A media browser over a temporary folder tree, with the library it loads into, settings and
// file types in memory, and two drives: "/" and the temporary folder itself.
class BrowserTest : public ::testing::Test {
protected:
  BrowserTest() : store(settings), library(songs, dir.filePath("Data")) {
    for (int index : {0, 3, 4}) {
      images.icons.insert({registry.systemFolder + "/shell32.dll", index});
    }
    root = QDir(dir.filePath("tree")).absolutePath();
    QDir().mkpath(root);
  }

  // Makes the browser, as the window's creation does, starting in folder (LastDir), and waits
  // for its first listing.
  MediaBrowser& Open(const QString& folder) {
    browser.reset();  // a browser that goes writes its LastDir
    settings.Set("LastDir", folder);
    browser = std::make_unique<MediaBrowser>(
        MediaBrowser::Services{store, library, &display, registry, images, messages},
        [drives = QVector<MountedVolume>{{"/", "/"}, {root, "tree"}}] { return drives; });
    browser->Create();
    Settle();
    return *browser;
  }
  // Waits until the listing or load under way has arrived.
  void Settle() {
    ASSERT_TRUE(WaitFor([this] { return !browser->IsBusy(); }));
  }

  QString Write(const QString& relativePath, const QByteArray& content = QByteArray()) {
    return WriteTestFile(root + "/" + relativePath, content);
  }
  void MakeFolder(const QString& relativePath) { QDir().mkpath(root + "/" + relativePath); }

  QStringList EntryTexts() const {
    QStringList texts;
    for (const BrowserEntry& entry : browser->Entries()) {
      texts.append(entry.text);
    }
    return texts;
  }
  QStringList SelectedTexts() const {
    QStringList texts;
    for (int row = 0; row < browser->Entries().size(); ++row) {
      if (browser->Selection()[row]) {
        texts.append(browser->Entries()[row].text);
      }
    }
    return texts;
  }
  int Row(const QString& text) const {
    for (int row = 0; row < browser->Entries().size(); ++row) {
      if (browser->Entries()[row].text == text) {
        return row;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return -1;
  }
  void Select(const QStringList& texts) {
    QVector<int> rows;
    for (const QString& text : texts) {
      rows.append(Row(text));
    }
    browser->SetSelection(rows);
  }
  // The playlist's songs as paths below the tree.
  QStringList PlaylistPaths() const {
    QStringList paths;
    for (int row = 0; row < library.Playlist().RowCount(); ++row) {
      const SongRecord* song = songs.Find(SongIndexFromKey(library.Playlist().KeyAt(row)));
      paths.append(song ? QString(song->FilePath).remove(root + "/") : QString("?"));
    }
    return paths;
  }

  QTemporaryDir dir;
  QString root;
  MemorySettings settings;
  PreferencesStore store;
  SongTable songs;
  SongLibrary library;
  CountingPlaylistDisplay display;
  RecordingMessages messages;
  MemoryFileTypeRegistry registry;
  RecordingIconImages images;
  std::unique_ptr<MediaBrowser> browser;
};
