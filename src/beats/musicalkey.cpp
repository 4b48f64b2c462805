/*
 * Numbers keys 1..12 for major tonics C..B and 13..24 for the minor ones, and converts them to and
 * from Camelot, Open Key and note names, all through a key's step on the wheel of fifths.
 * CompatibleKeys gives the key, its two wheel neighbours in the same mode and the key of the other
 * mode at the same step; KeysCompatible looks the second key up in that list.
 */
#include "beats/musicalkey.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

enum class Mode { Major, Minor };

constexpr int kNotes = 12;
constexpr int kMinorBase = kNotes;

// The pitch class (0 = C) of a key's tonic and its mode.
int Tonic(int key) { return (key - 1) % kNotes; }
Mode ModeOf(int key) { return key > kMinorBase ? Mode::Minor : Mode::Major; }
// Wraps tonics below 0 or above 11: C flat comes in as -1 and becomes 11 (B).
int KeyOf(int tonic, Mode mode) {
  const int wrapped = ((tonic % kNotes) + kNotes) % kNotes;
  return wrapped + 1 + (mode == Mode::Minor ? kMinorBase : 0);
}

// Steps round the wheel of fifths from C major (for a minor key, from A minor): 0..11.
int FifthsFromC(int key) {
  // A minor key sits on the wheel where its relative major (three semitones up) does.
  const int major = ModeOf(key) == Mode::Minor ? (Tonic(key) + 3) % kNotes : Tonic(key);
  // G major (tonic 7) gives 49 % 12 = 1; A minor borrows C major's 0.
  return (major * 7) % kNotes;  // a fifth is 7 semitones, and 7 * 7 = 49 = 1 (mod 12)
}
int KeyFromFifths(int fifths, Mode mode) {
  // Multiplying by 7 undoes FifthsFromC: step 1 gives 7 (G). A minor key takes the tonic three
  // semitones below, step 0 minor giving -3, wrapped to A minor (22).
  const int major = (((fifths % kNotes) + kNotes) % kNotes) * 7 % kNotes;
  return KeyOf(mode == Mode::Minor ? major - 3 : major, mode);
}

// Camelot numbers C major 8; Open Key numbers it 1.
constexpr int kCamelotOfC = 8;
constexpr int kOpenKeyOfC = 1;
// C major (step 0) gives Camelot (0 + 8 - 1) % 12 + 1 = 8, Open Key 1; G major gives 9 and 2.
int WheelNumber(int key, int numberOfC) { return (FifthsFromC(key) + numberOfC - 1) % kNotes + 1; }
int KeyFromWheel(int number, int numberOfC, Mode mode) {
  // number - numberOfC may be negative; KeyFromFifths wraps it.
  return KeyFromFifths(number - numberOfC, mode);
}

// Major keys spelled as DJs read them, then minor keys.
constexpr std::array<const char*, kNotes> kMajorNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                         "F#", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<const char*, kNotes> kMinorNames = {"Cm",  "C#m", "Dm",  "Ebm", "Em",  "Fm",
                                                         "F#m", "Gm",  "G#m", "Am",  "Bbm", "Bm"};

std::optional<int> ParseWheel(const QString& text) {
  // A number 1..12 with an optional leading zero, then a or b for Camelot, d or m for Open Key:
  // "08a" is A minor.
  static const QRegularExpression wheel(QStringLiteral("^0?([1-9]|1[0-2])([abdm])$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = wheel.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const int number = match.captured(1).toInt();
  const QChar letter = match.captured(2).at(0).toLower();
  if (letter == u'a' || letter == u'b') {
    return KeyFromWheel(number, kCamelotOfC, letter == u'a' ? Mode::Minor : Mode::Major);
  }
  return KeyFromWheel(number, kOpenKeyOfC, letter == u'm' ? Mode::Minor : Mode::Major);
}

std::optional<int> ParseMusical(const QString& text) {
  static const QRegularExpression musical(
      QStringLiteral("^([a-g])\\s*([#b\u266f\u266d]?)\\s*(m|min|minor|maj|major)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = musical.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  // Pitch classes of the note letters A..G.
  constexpr std::array<int, 7> kLetterPitch = {9, 11, 0, 2, 4, 5, 7};
  // The letter's offset from 'a' indexes kLetterPitch: 'c' is 2, pitch 0.
  int tonic =
      kLetterPitch[static_cast<std::size_t>(match.captured(1).at(0).toLower().unicode() - u'a')];
  const QString accidental = match.captured(2);
  if (accidental == QStringLiteral("#") || accidental == QStringLiteral("\u266f")) {
    ++tonic;
  } else if (!accidental.isEmpty()) {
    // Any other accidental is a flat; a tonic pushed to -1 or 12 is wrapped by KeyOf.
    --tonic;
  }
  const QString mode = match.captured(3).toLower();
  // No mode word means major, as do "maj" and "major"; "m", "min" and "minor" mean minor.
  return KeyOf(
      tonic, mode.isEmpty() || mode.startsWith(QStringLiteral("maj")) ? Mode::Major : Mode::Minor);
}

}  // namespace

bool IsKey(int key) { return key >= 1 && key <= kKeyCount; }

QString KeyText(int key, KeyNotation notation) {
  if (!IsKey(key)) {
    return {};
  }
  const bool minor = ModeOf(key) == Mode::Minor;
  switch (notation) {
    case KeyNotation::Camelot:
      // A minor (22) gives "8A".
      return QString::number(WheelNumber(key, kCamelotOfC)) + (minor ? u'A' : u'B');
    case KeyNotation::OpenKey:
      return QString::number(WheelNumber(key, kOpenKeyOfC)) + (minor ? u'm' : u'd');
    case KeyNotation::Musical:
      break;
  }
  const auto tonic = static_cast<std::size_t>(Tonic(key));
  return QString::fromLatin1(minor ? kMinorNames[tonic] : kMajorNames[tonic]);
}

std::optional<int> ParseKey(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  // A leading digit can only be a wheel number; anything else is tried as a note name.
  if (trimmed.at(0).isDigit()) {
    return ParseWheel(trimmed);
  }
  return ParseMusical(trimmed);
}

std::vector<int> CompatibleKeys(int key) {
  if (!IsKey(key)) {
    return {};
  }
  const Mode mode = ModeOf(key);
  const int fifths = FifthsFromC(key);
  const Mode other = mode == Mode::Major ? Mode::Minor : Mode::Major;
  // For C major (step 0): C, F (step -1 is 11, 77 % 12 = 5), G and A minor.
  return {key, KeyFromFifths(fifths - 1, mode), KeyFromFifths(fifths + 1, mode),
          KeyFromFifths(fifths, other)};
}

bool KeysCompatible(int a, int b) {
  // An invalid a gives an empty list, so the answer is false.
  const std::vector<int> compatible = CompatibleKeys(a);
  return std::find(compatible.begin(), compatible.end(), b) != compatible.end();
}
