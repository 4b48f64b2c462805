#pragma once

#include "library/songrecord.h"

#include <QString>

#include <deque>

// The songs of this run, indexed 1 to 8192 (0 is never used). Append-only: a record is made for
// every added file, also a file that is already in the playlist, and never removed or reused,
// so a deck can keep a song whose playlist row is gone.
class SongTable {
public:
  static constexpr int kCapacity = 8192;

  // Makes a fresh record and returns its index, or 0 when the table is full.
  int Create();
  // The record at an index, or null for an index that names no song.
  SongRecord* Find(int index);
  const SongRecord* Find(int index) const;
  bool IsValidIndex(int index) const { return index >= 1 && index <= SongCount(); }

  // The index of the most recently created record; 0 before the first.
  int SongCount() const { return static_cast<int>(songs_.size()); }
  bool IsFull() const { return SongCount() >= kCapacity; }
  // How many creations were refused because the table was full.
  int RefusedCount() const { return refused_; }

private:
  // songs_[i - 1] is song i; a deque keeps every record in place as the table grows, so a
  // pointer from Find stays valid for the run.
  std::deque<SongRecord> songs_;
  int refused_ = 0;
};

// Playlist row keys: ":" and the song index in plain decimal (song 17 is ":17").
QString RowKey(int songIndex);
// The number that follows the key's first character, read leniently (":17", ": 17" and ":17x"
// all give 17); 0 when there is none or when it lies outside 1 to 8192. The index may still
// name no song when fewer songs exist.
int SongIndexFromKey(const QString& key);
