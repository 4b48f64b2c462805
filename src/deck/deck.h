#pragma once

#include "beats/beatgrid.h"
#include "config/settingconversion.h"
#include "deck/deckloop.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

class ServerPlayer;

// Deck numbering everywhere: 0 is deck A ("Player A"), 1 is deck B ("Player B").
inline constexpr int kDeckA = 0;
inline constexpr int kDeckB = 1;
inline constexpr int kDeckCount = 2;

// A deck's volume fade (slider positions, 0 to 6000).
struct FadeRecord {
  int16_t FadeLevel = 0;   // next slider position to apply
  int16_t FadeTarget = 0;  // where the fade ends
  int16_t FadeStep = 0;    // change per tick: -50 or +50
  int16_t FadeSaved = 0;   // slider position remembered by the last fade-out; 0 until the first
  bool FadeLands = false;  // the fade ends exactly on its target (automix's fades)
};

// What automix follows of one deck's songs, to tell its own loads from the DJ's.
struct AutomixFollow {
  // The load automix last made onto the deck (its DeckLoadedAt) and that song; 0 none.
  uint32_t automixLoadAt = 0;
  int automixSong = 0;
  // The load whose OpenComplete or Error has come, the load automix last saw, and the load the
  // deck armed for (it arms once per song).
  uint32_t answeredAt = 0;
  uint32_t seenAt = 0;
  uint32_t armedAt = 0;
  // Start the deck as soon as its song opens.
  bool startWhenOpen = false;
  // The deck missed its window because the other deck ran, or its next song failed to load: it
  // arms at the first chance, below the window too.
  bool armLate = false;
  // As the ending deck: the song that failed to load, which Continue steps past; 0 none.
  int failedSong = 0;
};

// One deck: what the deck procedures read back as truth about it (its player, song, length,
// cue position, rate, fades), and the events that tell everyone else what happened to it. The
// procedures that act on a deck change its fields and then announce the change through the
// events; anything that must react (automix, the recorder's cue sheet, the desktop's view,
// levelling, the analysis) subscribes to them and never polls.
//
// Every field starts at zero, empty or no player. The player is owned by the session; this is a
// non-owning reference cleared before the player is released.
class Deck : public QObject {
  Q_OBJECT
public:
  static constexpr int kVolumeMin = 0;
  static constexpr int kVolumeMax = 6000;
  static constexpr int kVolumeStart = 3000;
  static constexpr int kFaderIntervalStartMs = 5;

  explicit Deck(int deck, QObject* parent = nullptr);

  // kDeckA or kDeckB.
  int Number() const { return deck_; }

  // The deck's parameters, as its controls set them. The TrySet... setters refuse a value the
  // control would refuse and return the error the user is shown; nothing changes then.
  // The volume slider's position, 0 (silent) to 6000 (full).
  int VolumePosition() const { return volumePosition_; }
  [[nodiscard]] std::optional<SettingError> TrySetVolumePosition(int position);
  // The time shown: 0 elapsed, 1 remaining, 2 greyed. Deck A starts at 2 as laid out, deck B at 0.
  int TimeMode() const { return timeMode_; }
  [[nodiscard]] std::optional<SettingError> TrySetTimeMode(int mode);
  // Key lock: on, the pitch slider changes the tempo and keeps the key.
  bool KeyLocked() const { return keyLocked_; }
  void SetKeyLocked(bool on);
  // The deck's player is muted.
  bool Muted() const { return muted_; }
  void SetMuted(bool on);
  // The deck is heard in the headphones (when there are headphones).
  bool Cued() const { return cued_; }
  void SetCued(bool on);
  // The deck's fader timer interval.
  int FaderIntervalMs() const { return faderIntervalMs_; }
  [[nodiscard]] std::optional<SettingError> TrySetFaderIntervalMs(int intervalMs);

  // Where the deck's transport stands, as its own events tell: at its cue (loaded, opened, sent
  // back to it while playing, or at the end of its file), playing, or paused mid-song (a pause,
  // a punch-out; a Cue that only moves a paused deck leaves it paused).
  enum class Standing { AtCue, Playing, Paused };
  Standing DeckStanding() const { return standing_; }

  // Whether the deck can be heard in the room: its volume above silence and not muted.
  bool Heard() const { return VolumePosition() > kVolumeMin && !Muted(); }

  ServerPlayer* DeckPlayer = nullptr;
  int16_t DeckSong = 0;  // song table index of the deck's song; 0 none
  bool DeckOpen = false;
  // The speed factor last given to the deck's player (pitch slider, tempo match, 1 on a load).
  double DeckRate = 1.0;
  double DeckCuePos = 0;      // seconds Cue returns to
  double DeckDuration = 0;    // seconds; 0 before the first open
  double PlayerDuration = 0;  // the player's Duration the deck last took
  double TimerPosition = 0;   // the position of the player's last Timer
  int16_t NextArmed = 0;      // automix state
  AutomixFollow Followed;
  int16_t DeckCueIndex = 0;  // cue point (1 to 10) last jumped to
  FadeRecord FadeState;
  QTimer tmrVolFader;  // steps FadeState; runs only while the deck fades
  // The order of the decks' loads and starts (see Decks::DeckEvents): the deck's last load and
  // the first run of that song; 0 none or not yet.
  uint32_t DeckLoadedAt = 0;
  uint32_t DeckStartedAt = 0;
  // Where the beats of the deck's song fall, with the DJ's corrections; no grid (bpm 0) before
  // the song's analysis is known or when it found no steady beat. Set through SetGrid.
  const BeatGrid& DeckGrid() const { return grid_; }
  void SetGrid(const BeatGrid& grid);
  // Sync: the deck follows the other deck's tempo and beats (core/deckbeats.h).
  bool Synced() const { return synced_; }
  void SetSynced(bool on);
  // The deck's loop; none after a load. Set through SetLoop.
  const DeckLoop& Loop() const { return loop_; }
  void SetLoop(const DeckLoop& loop);
  // The slider position an automatic fade-out started from, given back at the deck's next load.
  std::optional<int16_t> VolumeBeforeAutoFade;

signals:
  void volumePositionChanged(int position);
  void timeModeChanged(int mode);
  void keyLockChanged(bool on);
  void cueChanged(bool on);
  void muteChanged(bool on);
  void faderIntervalChanged(int intervalMs);
  // The deck's player took a new file, before it can play it.
  void loaded();
  // The file opened: the deck stands at its start (or punch-in), ready to play.
  void opened();
  // The deck began to run, or stopped running: paused where it was, or returned to its cue
  // position (stopped). songStarted comes first at the first run of each song the deck loads.
  void songStarted();
  void started();
  void paused();
  void stopped();
  // The play position was moved by the DJ or the program, not by playing.
  void seeked(double positionSeconds);
  // Playing reached the song's end (or its punch-out, where the deck stops there).
  void ended();
  // The file could not be opened or played on; the deck stands empty.
  void failed(int code, const QString& description);
  // A new speed factor was given to the deck's player.
  void rateChanged(double rate);
  // Whether the deck can be heard in the room changed: its volume slider above silence and not
  // muted.
  void heardChanged(bool heard);
  // The deck's beat grid changed: its song's analysis came, the DJ corrected it, or a new song
  // has none yet.
  void gridChanged();
  void syncChanged(bool on);
  // The deck's loop was set, changed, started or ended.
  void loopChanged();

private:
  // Tells heardChanged when a change of volume or mute made the deck heard or silent.
  void TellHeard(bool heardBefore);
  // Keeps standing_ from the deck's own events, before anyone else hears of them.
  void FollowStanding();

  const int deck_;
  int volumePosition_ = kVolumeStart;
  int timeMode_;
  bool keyLocked_ = false;
  bool cued_ = false;
  bool muted_ = false;
  Standing standing_ = Standing::AtCue;
  int faderIntervalMs_ = kFaderIntervalStartMs;
  BeatGrid grid_;
  bool synced_ = false;
  DeckLoop loop_;
};
