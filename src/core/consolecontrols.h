#pragma once

#include "analysis/analysisresult.h"
#include "config/settingconversion.h"
#include "deck/decks.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The values of the main window's controls that the logic sets and reads: volume slider
// positions, the volume lock, the time-mode boxes, the fader timer intervals, the transport
// pictures, the three text lines of each deck and the deck's indicators (lamps, status word,
// tempo, time digits, progress bar and mark strip), and the window caption. The window's widgets
// are views of this model. The TrySet... setters refuse a value their control would refuse and
// return the error the user is shown; nothing changes then.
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

  int VolumePosition(int deck) const { return volume_[deck]; }
  [[nodiscard]] std::optional<SettingError> TrySetVolumePosition(int deck, int position);

  bool VolumeLocked() const { return volLock_; }
  void SetVolumeLocked(bool pressed);

  // 0, 1, or 2 (greyed). Deck A's box starts at 2 as laid out, deck B's at 0.
  int TimeMode(int deck) const { return timeMode_[deck]; }
  [[nodiscard]] std::optional<SettingError> TrySetTimeMode(int deck, int mode);

  // Ten level lines per deck; line i is lit when position / 600 >= i.
  static constexpr int kLevelLines = 10;
  int LitLevelLines(int deck) const { return litLines_[deck]; }
  // Lights the deck's level lines from its slider position. Runs on every position change.
  void ShowVolumeLevel(int deck);

  // Key lock beside the pitch slider: on, the pitch slider changes the tempo and keeps the key.
  bool KeyLocked(int deck) const { return keyLock_[deck]; }
  void SetKeyLocked(int deck, bool on);

  int FaderIntervalMs(int deck) const { return faderInterval_[deck]; }
  [[nodiscard]] std::optional<SettingError> TrySetFaderIntervalMs(int deck, int intervalMs);

  int TransportPicture(int deck, TransportImage image) const { return pictures_[deck][image]; }
  void SetTransportPicture(int deck, TransportImage image, int resourceNumber);

  QString SongLine(int deck) const { return song_[deck]; }
  QString ArtistLine(int deck) const { return artist_[deck]; }
  QString ThirdLine(int deck) const { return third_[deck]; }
  void SetSongLine(int deck, const QString& text);
  void SetArtistLine(int deck, const QString& text);
  void SetThirdLine(int deck, const QString& text);

  // Lamps: the cue lamp "Q" starts lit, the play lamp "P" unlit; the mute lamp starts unlit.
  bool CueLamp(int deck) const { return cueLamp_[deck]; }
  bool PlayLamp(int deck) const { return playLamp_[deck]; }
  void SetTransportLamps(int deck, bool cueLit, bool playLit);
  bool MuteLamp(int deck) const { return muteLamp_[deck]; }
  void SetMuteLamp(int deck, bool lit);

  // The status word "BUSY" or "ERROR" (always drawn unlit) and the whole tempo, "000" at first.
  QString StatusWord(int deck) const { return statusWord_[deck]; }
  void SetStatusWord(int deck, const QString& word);
  QString TempoText(int deck) const { return tempo_[deck]; }
  void SetTempoText(int deck, const QString& text);

  // The large digits, "00:00:00" at first.
  QString TimeText(int deck) const { return time_[deck]; }
  void SetTimeText(int deck, const QString& text);

  // The progress bar picTime: its grey background, and once a time was shown one dark filled
  // span in twips across its 3855 units (either end may lie outside; the view clips).
  static constexpr int kTimeBarTwips = 3855;
  struct TimeBarFill {
    bool painted = false;
    int fromTwips = 0;
    int toTwips = 0;
    bool operator==(const TimeBarFill& other) const {
      return painted == other.painted && fromTwips == other.fromTwips && toTwips == other.toTwips;
    }
  };
  TimeBarFill TimeBar(int deck) const { return timeBar_[deck]; }
  void SetTimeBar(int deck, const TimeBarFill& fill);
  // The picture of the deck's song drawn behind its progress bar; null while none is known.
  const std::shared_ptr<const WaveformOverview>& Waveform(int deck) const {
    return waveform_[deck];
  }
  void SetWaveform(int deck, std::shared_ptr<const WaveformOverview> overview);

  // The mark strip picCuePoints: punch marks (blue) and cue marks (red), each a span in twips.
  struct StripMark {
    enum Kind { Punch, Cue } kind;
    float leftTwips;
    float rightTwips;
    bool operator==(const StripMark& other) const {
      return kind == other.kind && leftTwips == other.leftTwips && rightTwips == other.rightTwips;
    }
  };
  const std::vector<StripMark>& Marks(int deck) const { return marks_[deck]; }
  void SetMarks(int deck, std::vector<StripMark> marks);

  // The window: minimized or not (told by the view), and the caption the logic writes while
  // it is minimized.
  bool WindowMinimized() const { return minimized_; }
  void SetWindowMinimized(bool minimized) { minimized_ = minimized; }
  QString caption() const { return caption_; }
  void SetCaption(const QString& caption);

signals:
  void volumePositionChanged(int deck, int position);
  void volumeLockChanged(bool pressed);
  void timeModeChanged(int deck, int mode);
  void levelLinesChanged(int deck, int litLines);
  void faderIntervalChanged(int deck, int intervalMs);
  void transportPictureChanged(int deck, int image, int resourceNumber);
  void deckLinesChanged(int deck);
  void lampsChanged(int deck);
  void keyLockChanged(int deck, bool on);
  void statusChanged(int deck);
  void timeTextChanged(int deck);
  void timeBarChanged(int deck);
  void marksChanged(int deck);
  void captionChanged(const QString& caption);
  void waveformChanged(int deck);

private:
  std::array<int, kDeckCount> volume_{kVolumeStart, kVolumeStart};
  std::array<int, kDeckCount> litLines_{};
  bool volLock_ = false;
  std::array<int, kDeckCount> timeMode_{2, 0};
  std::array<int, kDeckCount> faderInterval_{kFaderIntervalStartMs, kFaderIntervalStartMs};
  std::array<std::array<int, 3>, kDeckCount> pictures_{};
  std::array<QString, kDeckCount> song_, artist_, third_;
  std::array<bool, kDeckCount> cueLamp_{true, true};
  std::array<bool, kDeckCount> playLamp_{};
  std::array<bool, kDeckCount> muteLamp_{};
  std::array<bool, kDeckCount> keyLock_{};
  std::array<QString, kDeckCount> statusWord_{QStringLiteral("BUSY"), QStringLiteral("BUSY")};
  std::array<QString, kDeckCount> tempo_{QStringLiteral("000"), QStringLiteral("000")};
  std::array<QString, kDeckCount> time_{QStringLiteral("00:00:00"), QStringLiteral("00:00:00")};
  std::array<TimeBarFill, kDeckCount> timeBar_{};
  std::array<std::shared_ptr<const WaveformOverview>, kDeckCount> waveform_{};
  std::array<std::vector<StripMark>, kDeckCount> marks_;
  bool minimized_ = false;
  QString caption_ = QStringLiteral("Korvel");
};
