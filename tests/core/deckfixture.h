#pragma once

#include "core/console.h"
#include "core/consolecontrols.h"
#include "deck/decks.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "support/fakeserverplayer.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

// Two decks with fake players, a song table and the console logic over them. A test that needs
// several fresh pairs of decks (one per case of a table) makes a DeckRig for each.
struct DeckRig {
  DeckRig() {
    decks[kDeckA].DeckPlayer = &playerA;
    decks[kDeckB].DeckPlayer = &playerB;
    console.ConnectPlayers();
  }

  // Adds a song with its row at the end of the displayed playlist; returns its row key.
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
    rows.AppendRow(PlaylistModel::RowForSong(index, *song, PlaylistModel::NewSongPicture));
    return RowKey(index);
  }

  // The same, returning the song index.
  int AddRow(const QString& title, const QString& artist = "Artist") {
    return SongIndexFromKey(AddSong(title, 0, -3000, artist));
  }

  // Loads a song onto a deck and lets its player report the file open.
  void LoadOpen(int deck, const QString& key, double duration = 200) {
    console.Transport().LoadSong(key, deck, DeckLoad::SongAndFile);
    Player(deck).CompleteOpen(duration);
  }

  FakeServerPlayer& Player(int deck) { return deck == kDeckA ? playerA : playerB; }

  FakeServerPlayer playerA, playerB;
  Decks decks;
  SongTable songs;
  ConsoleControls controls;
  PlaylistModel rows;  // the playlist's displayed rows and its selection
  Console console{decks, songs, controls, rows};
};

class DeckFixture : public ::testing::Test, public DeckRig {};
