#pragma once

// A deck's loop as the DJ set it: its ends in seconds of the song, whether it plays now, and
// its size in beats when it was made from the beat (0 when set by loop in and out).
struct DeckLoop {
  double inSeconds = -1;   // -1: no loop in set
  double outSeconds = -1;  // -1: no loop out set
  bool playing = false;
  bool rolling = false;  // a roll, which returns where the song would have been
  double beats = 0;

  bool HasIn() const { return inSeconds >= 0; }
  bool IsWhole() const { return HasIn() && outSeconds > inSeconds; }
  double LengthSeconds() const { return IsWhole() ? outSeconds - inSeconds : 0; }

  bool operator==(const DeckLoop& other) const {
    return inSeconds == other.inSeconds && outSeconds == other.outSeconds &&
           playing == other.playing && rolling == other.rolling && beats == other.beats;
  }
  bool operator!=(const DeckLoop& other) const { return !(*this == other); }
};
