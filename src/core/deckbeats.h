#pragma once

#include "core/beatgridedits.h"
#include "deck/controltable.h"
#include "deck/decks.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class ConsoleControls;
class DeckFaders;
class SongTable;

// The beats of the decks: each deck's grid, Sync, Quantize and the DJ's grid corrections.
//
// Grid: a deck's grid is its song's analysed grid at the song's own tempo (typed or tapped) with
// the DJ's corrections (beatgridedits.h); a new song has none until its analysis is known. Every
// grid also goes to the deck's player, which keeps the beats for Sync on the audio thread.
//
// Sync, per deck: off -> on (TrySetSync; refused, with the reason on the deck's third line, when
// either deck has no grid or the player cannot follow) -> off (Sync again, the pitch slider or
// tempo match moved, a new song on the deck). While on, the deck's player follows the other
// deck's player's tempo and beats; the deck's rate shows the tempo it follows. Syncing a deck
// whose leader follows it ends the leader's sync: one deck leads.
//
// Quantize (the console's): Cue returns to the beat nearest the cue position, and Play from the
// cue starts there.
class DeckBeats : public QObject {
  Q_OBJECT
public:
  // The analysed grid of the song file at path; no grid while it is not known.
  using AnalysedGrids = std::function<BeatGrid(const QString& path)>;

  DeckBeats(Decks& decks, const SongTable& songs, ConsoleControls& controls, DeckFaders& faders,
            BeatGridEdits& edits, QObject* parent = nullptr);

  void SetAnalysedGrids(AnalysedGrids grids);
  // The deck's grid again: its song's analysis, own tempo or corrections may have changed.
  void Refresh(int deck);
  // The decks holding the song file at path.
  void RefreshPath(const QString& path);

  // A correction of the deck's grid at its play position, kept for the song. Refused without a
  // grid; a correction that could not be saved holds and is told through notice.
  [[nodiscard]] std::optional<QString> TryCorrect(int deck, GridEdit edit);

  [[nodiscard]] std::optional<QString> TrySetSync(int deck, bool on);
  void EndSync(int deck);
  // The deck's Sync and grid corrections as controls; false when refused.
  bool ActOnDeck(int deck, Control control, double value);

  // Quantize on: the deck's cue position moves to its nearest beat; a deck standing at its cue
  // stands there.
  void QuantizeCue(int deck);

  // Beat-matched crossfades: the incoming deck's tempo may differ from the outgoing one's heard
  // tempo (or its double or half) by this much.
  static constexpr double kBeatMatchTolerance = 0.08;
  // The start is placed at least this far ahead of the output clock's last reading.
  static constexpr double kStartLeadSeconds = 0.2;
  // Readies the incoming deck to start synced to the outgoing one, standing at its punch-in or
  // else its first downbeat, and gives the output frame at which that lands on the outgoing
  // song's next downbeat within `windowSeconds`; none (and nothing changed) when either has no
  // grid, the tempos do not suit or no downbeat comes within the window.
  std::optional<std::int64_t> BeatMatchedStart(int outgoing, int incoming, double windowSeconds);

signals:
  // Something the user should read: corrections that could not be saved.
  void notice(const QString& text);

private:
  // The deck shows why it refused and the reason is returned.
  QString Refuse(int deck, const QString& reason);
  // The follower's rate: the leader's tempo as heard, beat for beat or for two.
  void FollowRate(int deck);
  void SendGrid(int deck);

  Decks& decks_;
  const SongTable& songs_;
  ConsoleControls& controls_;
  DeckFaders& faders_;
  BeatGridEdits& edits_;
  AnalysedGrids grids_;
};
