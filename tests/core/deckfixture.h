#pragma once

#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/deckstate.h"
#include "core/playlistselection.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "support/fakeserverplayer.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

// A playlist that is only a selection: the key of the selected row, and every key selected.
class FakePlaylist : public PlaylistSelection {
public:
  QString SelectedRowKey() const override { return selected; }
  void SelectRowKey(const QString& key) override {
    selected = key;
    selections.append(key);
  }
  QString selected;
  QStringList selections;
};

// Two decks with fake players, a song table and the console logic over them.
class DeckFixture : public ::testing::Test {
protected:
  DeckFixture() {
    decks.DeckPlayers = {&playerA, &playerB};
    console.ConnectPlayers();
  }

  // Adds a song and returns its row key.
  QString AddSong(const QString& title, float bpm = 0, int volume = -3000,
                  const QString& artist = "Artist") {
    const int index = songs.Create();
    SongRecord* song = songs.Find(index);
    song->Title = title;
    song->Artist = artist;
    song->Folder = "/music/";
    song->FilePath = "/music/" + title + ".mp3";
    song->BPM = bpm;
    song->Volume = volume;
    return RowKey(index);
  }

  // Adds a song with its row at the end of the displayed playlist; returns the song index.
  int AddRow(const QString& title, const QString& artist = "Artist") {
    const int index = SongIndexFromKey(AddSong(title, 0, -3000, artist));
    rows.AppendRow(
        PlaylistModel::RowForSong(index, *songs.Find(index), PlaylistModel::NewSongPicture));
    return index;
  }

  // Loads a song onto a deck and lets its player report the file open.
  void LoadOpen(int deck, const QString& key, double duration = 200) {
    console.Transport().LoadSong(key, deck, DeckLoad::SongAndFile);
    Player(deck).CompleteOpen(duration);
  }

  FakeServerPlayer& Player(int deck) { return deck == kDeckA ? playerA : playerB; }

  FakeServerPlayer playerA, playerB;
  DeckState decks;
  SongTable songs;
  ConsoleControls controls;
  FakePlaylist playlist;
  PlaylistModel rows;  // the playlist's displayed rows
  Console console{decks, songs, controls, playlist};
};
