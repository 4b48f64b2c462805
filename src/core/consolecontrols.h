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

// What the main window shows of the decks, as the logic sets it: the transport pictures, the
// three text lines of each deck and the deck's indicators (level lines, lamps, status word,
// tempo, time digits, progress bar and mark strip), the volume lock and the window caption. The
// window's widgets are views of this model; the decks' parameters (volume, time mode, key lock,
// fader interval) are the decks' own (deck/deck.h).
class ConsoleControls : public QObject {
  Q_OBJECT
public:
  static constexpr int kVolumeMin = Deck::kVolumeMin;
  static constexpr int kVolumeMax = Deck::kVolumeMax;

  // A transport picture: none until set, else one of the resource numbers 101 to 106.
  enum TransportImage { ImgCue = 0, ImgPlay = 1, ImgBack = 2 };
  static constexpr int kNoPicture = 0;

  explicit ConsoleControls(QObject* parent = nullptr);

  // Volume Lock: a loaded song keeps the deck's volume instead of its own.
  bool VolumeLocked() const { return volLock_; }
  void SetVolumeLocked(bool pressed);
  // Quantize: a deck's cue, and its play from the cue, land on the nearest beat of its grid.
  bool Quantized() const { return quantize_; }
  void SetQuantized(bool on);

  // Ten level lines per deck; line i is lit when position / 600 >= i.
  static constexpr int kLevelLines = 10;
  int LitLevelLines(int deck) const { return Shown(deck).litLines; }
  // Lights the deck's level lines from its volume slider's position.
  void ShowVolumeLevel(int deck, int position);

  int TransportPicture(int deck, TransportImage image) const { return Shown(deck).pictures[image]; }
  void SetTransportPicture(int deck, TransportImage image, int resourceNumber);

  QString SongLine(int deck) const { return Shown(deck).song; }
  QString ArtistLine(int deck) const { return Shown(deck).artist; }
  QString ThirdLine(int deck) const { return Shown(deck).third; }
  void SetSongLine(int deck, const QString& text);
  void SetArtistLine(int deck, const QString& text);
  void SetThirdLine(int deck, const QString& text);

  // Lamps: the cue lamp "Q" starts lit, the play lamp "P" unlit; the mute lamp starts unlit.
  bool CueLamp(int deck) const { return Shown(deck).cueLamp; }
  bool PlayLamp(int deck) const { return Shown(deck).playLamp; }
  void SetTransportLamps(int deck, bool cueLit, bool playLit);
  bool MuteLamp(int deck) const { return Shown(deck).muteLamp; }
  void SetMuteLamp(int deck, bool lit);

  // The status word "BUSY" or "ERROR" (always drawn unlit) and the whole tempo, "000" at first.
  QString StatusWord(int deck) const { return Shown(deck).statusWord; }
  void SetStatusWord(int deck, const QString& word);
  QString TempoText(int deck) const { return Shown(deck).tempo; }
  void SetTempoText(int deck, const QString& text);

  // The large digits, "00:00:00" at first.
  QString TimeText(int deck) const { return Shown(deck).time; }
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
  TimeBarFill TimeBar(int deck) const { return Shown(deck).timeBar; }
  void SetTimeBar(int deck, const TimeBarFill& fill);
  // The picture of the deck's song drawn behind its progress bar; null while none is known.
  const std::shared_ptr<const WaveformOverview>& Waveform(int deck) const {
    return Shown(deck).waveform;
  }
  void SetWaveform(int deck, std::shared_ptr<const WaveformOverview> overview);
  // The scrolling detail of the deck's song and where the deck plays in it, as its player's
  // Timer last told (or a seek); the detail is null while none is known.
  const std::shared_ptr<const WaveformDetail>& Detail(int deck) const { return Shown(deck).detail; }
  void SetDetail(int deck, std::shared_ptr<const WaveformDetail> detail);
  double PlayPosition(int deck) const { return Shown(deck).positionSeconds; }
  void SetPlayPosition(int deck, double positionSeconds);
  // Whether the decks' detail waveforms are shown (the DJ may hide them).
  bool DetailShown() const { return detailShown_; }
  void SetDetailShown(bool shown);

  // The mark strip picCuePoints: punch marks (blue) and cue marks (red), each a span in twips.
  struct StripMark {
    enum Kind { Punch, Cue, Loop } kind;  // a loop spans its ends
    float leftTwips;
    float rightTwips;
    bool operator==(const StripMark& other) const {
      return kind == other.kind && leftTwips == other.leftTwips && rightTwips == other.rightTwips;
    }
  };
  const std::vector<StripMark>& Marks(int deck) const { return Shown(deck).marks; }
  void SetMarks(int deck, std::vector<StripMark> marks);

  // The window: minimized or not (told by the view), and the caption the logic writes while
  // it is minimized.
  bool WindowMinimized() const { return minimized_; }
  void SetWindowMinimized(bool minimized) { minimized_ = minimized; }
  QString caption() const { return caption_; }
  void SetCaption(const QString& caption);

signals:
  void volumeLockChanged(bool pressed);
  void quantizeChanged(bool on);
  void levelLinesChanged(int deck, int litLines);
  void transportPictureChanged(int deck, int image, int resourceNumber);
  void deckLinesChanged(int deck);
  void lampsChanged(int deck);
  void statusChanged(int deck);
  void timeTextChanged(int deck);
  void timeBarChanged(int deck);
  void marksChanged(int deck);
  void captionChanged(const QString& caption);
  void waveformChanged(int deck);
  void detailChanged(int deck);
  void playPositionChanged(int deck);
  void detailShownChanged(bool shown);

private:
  // What one deck shows.
  struct DeckDisplay {
    int litLines = 0;
    std::array<int, 3> pictures{};
    QString song, artist, third;
    bool cueLamp = true;
    bool playLamp = false;
    bool muteLamp = false;
    QString statusWord = QStringLiteral("BUSY");
    QString tempo = QStringLiteral("000");
    QString time = QStringLiteral("00:00:00");
    TimeBarFill timeBar;
    std::shared_ptr<const WaveformOverview> waveform;
    std::shared_ptr<const WaveformDetail> detail;
    double positionSeconds = 0;
    std::vector<StripMark> marks;
  };
  // Each deck's own record, as the decks themselves are held (deck/decks.h).
  DeckDisplay& Shown(int deck) { return deck == kDeckA ? shownA_ : shownB_; }
  const DeckDisplay& Shown(int deck) const { return deck == kDeckA ? shownA_ : shownB_; }
  DeckDisplay shownA_;
  DeckDisplay shownB_;
  bool volLock_ = false;
  bool detailShown_ = true;
  bool quantize_ = false;
  bool minimized_ = false;
  QString caption_ = QStringLiteral("Korvel");
};
