#pragma once

#include "beats/beatgrid.h"

#include <QHash>
#include <QString>

#include <optional>

// The DJ's corrections of one song's beat grid. They are kept apart from what the analysis found,
// so a new analysis of the song takes them again.
struct GridCorrection {
  std::optional<double> anchorSeconds;  // a beat the DJ placed ("beat here", "downbeat here")
  double shiftSeconds = 0;              // the grid moved earlier (-) or later (+) since
  std::optional<int> downbeatOffset;    // which beat starts a bar, as the DJ said
  int tempoOctave = 0;                  // the tempo doubled (+1 each) or halved (-1 each)

  bool IsEmpty() const {
    return !anchorSeconds && shiftSeconds == 0 && !downbeatOffset && tempoOctave == 0;
  }
  bool operator==(const GridCorrection& other) const {
    return anchorSeconds == other.anchorSeconds && shiftSeconds == other.shiftSeconds &&
           downbeatOffset == other.downbeatOffset && tempoOctave == other.tempoOctave;
  }
};

// The corrections a deck offers.
enum class GridEdit { Earlier, Later, BeatHere, DownbeatHere, Double, Halve };

namespace gridcorrection {

inline constexpr double kNudgeSeconds = 0.010;
inline constexpr int kMaxOctaves = 3;

// The grid a deck shows: the analysed one at the song's own tempo when it has one (typed or
// tapped: the grid keeps its anchor), with the DJ's corrections. No grid stays no grid.
BeatGrid Corrected(const BeatGrid& analysed, double ownBpm, const GridCorrection& correction);
// The correction after an edit made on the grid shown, `shown`, at the play position.
GridCorrection Edited(GridCorrection correction, const BeatGrid& shown, GridEdit edit,
                      double positionSeconds);

}  // namespace gridcorrection

// Every song's grid corrections, by the song file's path, in one JSON file of Korvel's data
// folder. Each change is saved at once through the atomic writer. A file that cannot be read is
// refused with a message and left as it is; the first save after sets it aside (".broken") before
// writing, so nothing in it is lost. Without a file path the corrections hold until Korvel
// closes.
class BeatGridEdits {
public:
  static constexpr const char* kFileName = "beatgrids.json";

  explicit BeatGridEdits(QString filePath) : filePath_(std::move(filePath)) {}

  // Reads the file; a missing file is no corrections. The message for the user when it could not
  // be read.
  [[nodiscard]] std::optional<QString> Load();
  // The song's corrections; none when it has none.
  GridCorrection Find(const QString& songPath) const;
  // Keeps the song's corrections and saves the file: the message for the user when it could not
  // be saved (the correction still holds until Korvel closes).
  [[nodiscard]] std::optional<QString> TrySet(const QString& songPath,
                                              const GridCorrection& correction);

private:
  QByteArray ToJson() const;
  std::optional<QString> SetBrokenFileAside();

  QString filePath_;
  QHash<QString, GridCorrection> corrections_;
  bool broken_ = false;
};
