#pragma once

#include "config/settingconversion.h"
#include "core/deckstate.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The values of the main window's controls that the logic sets and reads: volume slider
// positions, the volume lock, the time-mode boxes, the fader timer intervals, the transport
// pictures and the three text lines of each deck. The window's widgets are views of this
// model; setters refuse values their control would refuse, with the error the user is shown.
class ConsoleControls : public QObject {
  Q_OBJECT
public:
  static constexpr int kVolumeMin = 0;
  static constexpr int kVolumeMax = 6000;
  static constexpr int kVolumeStart = 3000;
  static constexpr int kFaderIntervalStartMs = 5;

  // A transport picture: none until set, else one of the resource numbers 101 to 106.
  enum TransportImage { ImgCue = 0, ImgPlay = 1, ImgBack = 2 };
  static constexpr int kNoPicture = 0;

  explicit ConsoleControls(QObject* parent = nullptr);

  int volumePosition(int deck) const { return volume_[deck]; }
  std::optional<SettingError> setVolumePosition(int deck, int position);

  bool volumeLocked() const { return volLock_; }
  void setVolumeLocked(bool pressed);

  // 0, 1, or 2 (greyed). Deck A's box starts at 2 as laid out, deck B's at 0.
  int timeMode(int deck) const { return timeMode_[deck]; }
  std::optional<SettingError> setTimeMode(int deck, int mode);

  // Ten level lines per deck; line i is lit when position / 600 >= i.
  static constexpr int kLevelLines = 10;
  int litLevelLines(int deck) const { return litLines_[deck]; }
  // Lights the deck's level lines from its slider position. Runs on every position change.
  void ShowVolumeLevel(int deck);

  int faderIntervalMs(int deck) const { return faderInterval_[deck]; }
  std::optional<SettingError> setFaderIntervalMs(int deck, int intervalMs);

  int transportPicture(int deck, TransportImage image) const { return pictures_[deck][image]; }
  void setTransportPicture(int deck, TransportImage image, int resourceNumber);

  QString songLine(int deck) const { return song_[deck]; }
  QString artistLine(int deck) const { return artist_[deck]; }
  QString thirdLine(int deck) const { return third_[deck]; }
  void setSongLine(int deck, const QString& text);
  void setArtistLine(int deck, const QString& text);
  void setThirdLine(int deck, const QString& text);

signals:
  void volumePositionChanged(int deck, int position);
  void volumeLockChanged(bool pressed);
  void timeModeChanged(int deck, int mode);
  void levelLinesChanged(int deck, int litLines);
  void faderIntervalChanged(int deck, int intervalMs);
  void transportPictureChanged(int deck, int image, int resourceNumber);
  void deckLinesChanged(int deck);

private:
  std::array<int, kDeckCount> volume_{kVolumeStart, kVolumeStart};
  std::array<int, kDeckCount> litLines_{};
  bool volLock_ = false;
  std::array<int, kDeckCount> timeMode_{2, 0};
  std::array<int, kDeckCount> faderInterval_{kFaderIntervalStartMs, kFaderIntervalStartMs};
  std::array<std::array<int, 3>, kDeckCount> pictures_{};
  std::array<QString, kDeckCount> song_, artist_, third_;
};
