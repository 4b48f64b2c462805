#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the DJ typed into the collection's search field, taken apart. Words are separated by
// spaces and match anywhere in a song's texts, in any order:
//   word            anywhere in title, artist, album, genre, comment or file name; a word of
//                   one or two letters with no longer one beside it: the start of a title or
//                   artist
//   "two words"     the words together, as typed
//   artist:word     only in that field (also title:, album:, genre:); artist:"two words" too
//   -word           songs without it (also -artist:word, -"two words")
//   bpm:120-130     a tempo from 120 to 130
//   bpm:128         a tempo within 2 % of 128
//   ~bpm:128        within 6 % of 128, or of its half or double (64, 256)
//   key:8A          that key (Camelot, Open Key or musical: 8A, 1m, Am)
//   ~key:8A         that key or one that mixes with it (a step round the wheel, the relative key)
// A filter with a value that reads as nothing (bpm:fast, key:x) is an ordinary word.
class SearchQuery {
public:
  enum class Field { Any, Title, Artist, Album, Genre };

  struct Word {
    QString text;  // as typed, quotes taken off; a phrase keeps its inner spaces
    Field field = Field::Any;
    bool excluded = false;

    bool operator==(const Word& other) const {
      return text == other.text && field == other.field && excluded == other.excluded;
    }
  };

  // Tempos from lowBpm to highBpm; with halfAndDouble, also the half and the double of that span.
  struct TempoSpan {
    double lowBpm = 0;
    double highBpm = 0;
    bool halfAndDouble = false;

    bool operator==(const TempoSpan& other) const {
      return lowBpm == other.lowBpm && highBpm == other.highBpm &&
             halfAndDouble == other.halfAndDouble;
    }
  };

  // How near bpm:128 and ~bpm:128 reach, as a fraction of the tempo.
  static constexpr double kTempoNear = 0.02;
  static constexpr double kTempoLoose = 0.06;

  static SearchQuery Parse(const QString& text);

  const std::vector<Word>& Words() const { return words_; }
  const std::optional<TempoSpan>& Tempo() const { return tempo_; }
  // The keys a song may have (musicalkey.h numbering); empty: any key.
  const std::vector<int>& Keys() const { return keys_; }
  // Nothing to match: every song is a result.
  bool IsEmpty() const { return words_.empty() && !tempo_ && keys_.empty(); }

private:
  // Takes one term (quotes already taken off where they surrounded the whole value).
  void Take(QString term, bool quoted);
  bool TakeTempo(const QString& value, bool loose);
  bool TakeKey(const QString& value, bool compatible);

  std::vector<Word> words_;
  std::optional<TempoSpan> tempo_;
  std::vector<int> keys_;
};
