/*
 * Turns beat grid edits into stored corrections, applies them to analysed grids and keeps them in
 * a JSON file by song path. Edited folds one edit into a song's GridCorrection, judged against the
 * grid as shown. Corrected applies a correction to the analysis's grid in a fixed order: own
 * tempo, octave scaling, anchor, shift, then downbeat. BeatGridEdits loads the file into a map,
 * dropping empty corrections. TrySet updates the map and rewrites the whole file atomically, first
 * renaming an unreadable file aside so it is never overwritten.
 */
#include "core/beatgridedits.h"

#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// The extra add keeps a negative remainder in range: with a bar of 4, -1 gives 3 and 9 gives 1.
int Bar(int beat) {
  return ((beat % BeatGrid::kBeatsPerBar) + BeatGrid::kBeatsPerBar) % BeatGrid::kBeatsPerBar;
}

// Which beat starts a bar once the tempo is doubled (every beat is two) or halved (every other
// beat stays), counted from the same anchor.
int ScaledOffset(int offset, int octaves) {
  for (; octaves > 0; --octaves) {
    // Doubling makes beat k beat 2k: with a bar of 4, offset 3 becomes 6, wrapped to 2.
    offset = Bar(2 * offset);
  }
  for (; octaves < 0; ++octaves) {
    // Halving keeps every other beat, so an odd offset rounds down: 3 becomes 1.
    offset = Bar(offset) / 2;
  }
  return Bar(offset);
}

// A beat list at twice its tempo (a beat between each two) or half (every other beat).
std::vector<double> ScaledBeats(std::vector<double> beats, int octaves) {
  for (; octaves > 0; --octaves) {
    std::vector<double> doubled;
    for (std::size_t i = 0; i < beats.size(); ++i) {
      doubled.push_back(beats[i]);
      if (i + 1 < beats.size()) {
        // The midpoint of each pair is inserted; the last beat has nothing after it, so n beats
        // become 2n - 1.
        doubled.push_back(0.5 * (beats[i] + beats[i + 1]));
      }
    }
    beats = std::move(doubled);
  }
  // Halving runs only while at least four beats are left, and each step keeps beats 0, 2, 4 and so
  // on, so 7 beats become 4.
  for (; octaves < 0 && beats.size() >= 4; ++octaves) {
    std::vector<double> halved;
    for (std::size_t i = 0; i < beats.size(); i += 2) {
      halved.push_back(beats[i]);
    }
    beats = std::move(halved);
  }
  return beats;
}

void Shift(BeatGrid& grid, double seconds) {
  // The anchor and every listed beat move together, so a steady grid and a beat list shift alike.
  grid.anchorSeconds += seconds;
  for (double& beat : grid.beats) {
    beat += seconds;
  }
}

}  // namespace

namespace gridcorrection {

BeatGrid Corrected(const BeatGrid& analysed, double ownBpm, const GridCorrection& correction) {
  // An invalid analysis gives an empty grid, whatever the correction.
  if (!analysed.Valid()) {
    return {};
  }
  BeatGrid grid = analysed;
  if (ownBpm > 0) {
    // The DJ's tempo says the beat is steady: it goes on from the analysis's first beat.
    grid.anchorSeconds = grid.Steady() ? grid.anchorSeconds : grid.beats.front();
    grid.beats.clear();
    grid.bpm = ownBpm;
  }
  // exp2 of the octave count: +1 doubles and -2 quarters, so 120 BPM at octave -1 gives 60.
  grid.bpm *= std::exp2(correction.tempoOctave);
  grid.downbeatOffset = ScaledOffset(grid.downbeatOffset, correction.tempoOctave);
  if (!grid.Steady()) {
    grid.beats = ScaledBeats(grid.beats, correction.tempoOctave);
  }
  if (correction.anchorSeconds) {
    // A steady grid moves its anchor to the chosen spot; a beat list shifts whole, so its nearest
    // beat lands there and the spacing between beats stays.
    if (grid.Steady()) {
      grid.anchorSeconds = *correction.anchorSeconds;
    } else {
      Shift(grid, *correction.anchorSeconds - grid.NearestBeat(*correction.anchorSeconds));
    }
  }
  Shift(grid, correction.shiftSeconds);
  if (correction.downbeatOffset) {
    // A stored downbeat overrides the scaled offset computed above.
    grid.downbeatOffset = Bar(*correction.downbeatOffset);
  }
  return grid;
}

GridCorrection Edited(GridCorrection correction, const BeatGrid& shown, GridEdit edit,
                      double positionSeconds) {
  // The nearest whole beat on the shown grid: a position at beat 6.4 gives 6.
  const auto beatHere = static_cast<int>(std::lround(shown.BeatPosition(positionSeconds)));
  switch (edit) {
    case GridEdit::Earlier:
      correction.shiftSeconds -= kNudgeSeconds;
      break;
    case GridEdit::Later:
      correction.shiftSeconds += kNudgeSeconds;
      break;
    case GridEdit::BeatHere:
    case GridEdit::DownbeatHere:
      correction.anchorSeconds = positionSeconds;
      // A new anchor drops the nudges made against the old one.
      correction.shiftSeconds = 0;
      // A steady grid counts its beats from the new anchor; a beat list keeps its count.
      if (edit == GridEdit::DownbeatHere) {
        correction.downbeatOffset = shown.Steady() ? 0 : Bar(beatHere);
      } else if (shown.Steady()) {
        // With a bar of 4, a shown offset of 1 and the position at beat 6, Bar(-5) = 3 keeps the
        // downbeat where it was, counted from the new anchor.
        correction.downbeatOffset = Bar(shown.downbeatOffset - beatHere);
      }
      break;
    case GridEdit::Double:
    case GridEdit::Halve: {
      const int step = edit == GridEdit::Double ? 1 : -1;
      // An edit that would go past kMaxOctaves either way is ignored.
      if (std::abs(correction.tempoOctave + step) > kMaxOctaves) {
        break;
      }
      correction.tempoOctave += step;
      if (correction.downbeatOffset) {
        // A stored downbeat is rescaled with the same rule Corrected uses.
        correction.downbeatOffset = ScaledOffset(*correction.downbeatOffset, step);
      }
      break;
    }
  }
  return correction;
}

}  // namespace gridcorrection

namespace {

constexpr char kAnchor[] = "anchor";
constexpr char kShift[] = "shift";
constexpr char kDownbeat[] = "downbeat";
constexpr char kOctave[] = "octave";
constexpr char kSongs[] = "songs";

GridCorrection FromJson(const QJsonObject& object) {
  GridCorrection correction;
  // A missing anchor or downbeat stays unset; a missing shift or octave reads as 0.
  if (object.contains(kAnchor)) {
    correction.anchorSeconds = object.value(kAnchor).toDouble();
  }
  correction.shiftSeconds = object.value(kShift).toDouble();
  if (object.contains(kDownbeat)) {
    // Stored numbers are wrapped into the bar and the octave is clamped to kMaxOctaves either way,
    // so out-of-range values read back in range.
    correction.downbeatOffset = Bar(object.value(kDownbeat).toInt());
  }
  correction.tempoOctave = std::clamp(object.value(kOctave).toInt(), -gridcorrection::kMaxOctaves,
                                      gridcorrection::kMaxOctaves);
  return correction;
}

QJsonObject ToJsonObject(const GridCorrection& correction) {
  QJsonObject object;
  // Only values that differ from an empty correction are written.
  if (correction.anchorSeconds) {
    object.insert(kAnchor, *correction.anchorSeconds);
  }
  if (correction.shiftSeconds != 0) {
    object.insert(kShift, correction.shiftSeconds);
  }
  if (correction.downbeatOffset) {
    object.insert(kDownbeat, *correction.downbeatOffset);
  }
  if (correction.tempoOctave != 0) {
    object.insert(kOctave, correction.tempoOctave);
  }
  return object;
}

}  // namespace

std::optional<QString> BeatGridEdits::Load() {
  corrections_.clear();
  // The map and the flag are reset before reading, so a missing file or an empty path leaves no
  // corrections and no error.
  broken_ = false;
  QFile file(filePath_);
  if (filePath_.isEmpty() || !file.exists()) {
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                     ? QJsonDocument::fromJson(file.readAll(), &error)
                                     : QJsonDocument();
  // A file that fails to open leaves an empty document, which fails the object test here too.
  if (error.error != QJsonParseError::NoError || !document.isObject() ||
      !document.object().value(kSongs).isObject()) {
    // The bad file stays in place; broken_ makes the next TrySet move it aside before writing.
    broken_ = true;
    const QString why = file.error() != QFileDevice::NoError ? file.errorString()
                        : error.error != QJsonParseError::NoError
                            ? error.errorString()
                            : QStringLiteral("it holds no list of songs");
    return QStringLiteral(
               "The beat grid corrections in %1 could not be read (%2). The file is "
               "kept as it is and set aside at the next correction.")
        .arg(filePath_, why);
  }
  const QJsonObject songs = document.object().value(kSongs).toObject();
  for (auto song = songs.begin(); song != songs.end(); ++song) {
    const GridCorrection correction = FromJson(song.value().toObject());
    // Empty corrections are not kept in the map.
    if (!correction.IsEmpty()) {
      corrections_.insert(song.key(), correction);
    }
  }
  return std::nullopt;
}

GridCorrection BeatGridEdits::Find(const QString& songPath) const {
  // An unknown path gives a default, empty correction.
  return corrections_.value(songPath);
}

QByteArray BeatGridEdits::ToJson() const {
  QJsonObject songs;
  for (auto song = corrections_.begin(); song != corrections_.end(); ++song) {
    songs.insert(song.key(), ToJsonObject(song.value()));
  }
  QJsonObject root;
  root.insert(kSongs, songs);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QString> BeatGridEdits::SetBrokenFileAside() {
  QString aside = filePath_ + QStringLiteral(".broken");
  // Picks the first free name: .broken, then .broken2, .broken3 and so on.
  for (int n = 2; QFileInfo::exists(aside); ++n) {
    aside = filePath_ + QStringLiteral(".broken%1").arg(n);
  }
  // If the rename fails, broken_ stays set, so every later TrySet tries again and never writes
  // over the file.
  if (!QFile::rename(filePath_, aside)) {
    return QStringLiteral(
               "The unreadable beat grid corrections in %1 could not be set aside; "
               "new corrections hold until Korvel closes.")
        .arg(filePath_);
  }
  broken_ = false;
  return std::nullopt;
}

std::optional<QString> BeatGridEdits::TrySet(const QString& songPath,
                                             const GridCorrection& correction) {
  // The map changes first, so the correction holds in memory even when saving fails.
  if (correction.IsEmpty()) {
    corrections_.remove(songPath);
  } else {
    corrections_.insert(songPath, correction);
  }
  // Without a file path, corrections live only in memory.
  if (filePath_.isEmpty()) {
    return std::nullopt;
  }
  if (broken_) {
    if (std::optional<QString> refused = SetBrokenFileAside()) {
      return refused;
    }
  }
  // The whole map is written each time, not just the changed song.
  const FileSaveResult saved = SaveFileAtomically(filePath_, ToJson());
  if (!saved.saved) {
    return QStringLiteral("The beat grid corrections could not be saved in %1: %2")
        .arg(filePath_, saved.error);
  }
  return std::nullopt;
}
