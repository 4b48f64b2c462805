/*
 * Holds the one table of console controls and answers lookups against it. Each row gives a
 * control's name, whether it exists once per deck, its kind, range, default, the preference keys
 * that keep it, whether it repeats while held, and a description. Spec finds a row by control, and
 * Addresses expands per-deck rows into one address per deck. Name puts "A." or "B." before deck
 * addresses, and Find maps a name back by walking every address. Describe builds a one-line
 * summary from a row.
 */
#include "deck/controltable.h"

#include "config/preferencekeys.h"
#include "deck/deck.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

using K = ControlKind;
// Named truth values for the rows' per-deck and repeat columns, so each row reads as words instead
// of bare true and false.
constexpr bool kDeck = true;
constexpr bool kGlobal = false;
constexpr bool kRepeats = true;
constexpr bool kOnce = false;

// The order is the order of restoring at start-up: the volumes, their lock, the time modes and
// the key locks first, as the console has always read them.
const std::vector<ControlSpec> kTable = {
    {Control::Volume,
     "volume",
     kDeck,
     K::Range,
     0,
     6000,
     3000,
     {&prefs::VolA, &prefs::VolB},
     kRepeats,
     "volume slider position, silent (0) to full (6000)"},
    {Control::VolumeLock,
     "volumelock",
     kGlobal,
     K::Toggle,
     0,
     1,
     0,
     {&prefs::VolLock, nullptr},
     kOnce,
     "a loaded song keeps the deck's volume instead of its own"},
    {Control::TimeMode,
     "timemode",
     kDeck,
     K::Range,
     0,
     2,
     0,
     {&prefs::Player1TimeMode, &prefs::Player2TimeMode},
     kOnce,
     "the time shown: elapsed (0), remaining (1) or greyed (2)"},
    {Control::KeyLock,
     "keylock",
     kDeck,
     K::Toggle,
     0,
     1,
     0,
     {&prefs::KeyLock[kDeckA], &prefs::KeyLock[kDeckB]},
     kOnce,
     "the pitch slider changes the tempo and keeps the key"},
    {Control::Play,
     "play",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "play or pause; loads the selected row onto an empty deck"},
    {Control::Cue, "cue", kDeck, K::Button, 0, 1, 0, {}, kOnce, "back to the cue position, paused"},
    {Control::Back,
     "back",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "back to the song's start, paused, on a deck with a song open"},
    {Control::Start,
     "start",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "position and cue position to the song's start"},
    {Control::Jump,
     "jump",
     kDeck,
     K::Step,
     -3600,
     3600,
     0,
     {},
     kRepeats,
     "moves the position and the cue position by the value in seconds"},
    {Control::PunchIn,
     "punchin",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "position and cue position to the song's punch-in"},
    {Control::NextCue,
     "nextcue",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kRepeats,
     "to the song's next cue point, round from the first"},
    {Control::VolumeStep,
     "volumestep",
     kDeck,
     K::Step,
     -6000,
     6000,
     0,
     {},
     kRepeats,
     "moves the volume slider by the value"},
    {Control::Pitch,
     "pitch",
     kDeck,
     K::Range,
     0,
     32,
     16,
     {},
     kRepeats,
     "pitch slider position: speed (value - 16) / 100 + 1"},
    {Control::TempoMatch,
     "tempomatch",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the deck's tempo follows the other deck's"},
    {Control::Headphones,
     "headphones",
     kDeck,
     K::Toggle,
     0,
     1,
     0,
     {},
     kOnce,
     "the deck is heard in the headphones"},
    {Control::Mute, "mute", kDeck, K::Toggle, 0, 1, 0, {}, kOnce, "the deck is silent"},
    {Control::FadeIn,
     "fadein",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the volume climbs back to where the last fade-out began"},
    {Control::FadeOut,
     "fadeout",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the volume falls to silence"},
    {Control::Load,
     "load",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "loads the selected row, unless the deck plays"},
    {Control::LoadOver,
     "loadover",
     kDeck,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "loads the selected row, even over a playing song"},
    {Control::HeadphoneMix,
     "headphones.mix",
     kGlobal,
     K::Range,
     0,
     1000,
     0,
     {},
     kRepeats,
     "the headphones hear the cued decks (0) to the master (1000)"},
    {Control::HeadphoneLevel,
     "headphones.level",
     kGlobal,
     K::Range,
     0,
     1000,
     1000,
     {},
     kRepeats,
     "the headphones' level, silent (0) to full (1000)"},
    {Control::PlayMode,
     "playmode",
     kGlobal,
     K::Range,
     0,
     2,
     0,
     {},
     kOnce,
     "automix: off (0), the next row (1) or a random row (2)"},
    {Control::AutoFocus,
     "autofocus",
     kGlobal,
     K::Toggle,
     0,
     1,
     0,
     {},
     kOnce,
     "the keys reach the decks again after each automix tick"},
    {Control::Record, "record", kGlobal, K::Toggle, 0, 1, 0, {}, kOnce, "records the set"},
    {Control::Preset1,
     "preset1",
     kGlobal,
     K::Button,
     0,
     2,
     0,
     {},
     kOnce,
     "plays preset 1, or stops it; 2 loops it"},
    {Control::Preset2,
     "preset2",
     kGlobal,
     K::Button,
     0,
     2,
     0,
     {},
     kOnce,
     "plays preset 2, or stops it; 2 loops it"},
    {Control::Preset3,
     "preset3",
     kGlobal,
     K::Button,
     0,
     2,
     0,
     {},
     kOnce,
     "plays preset 3, or stops it; 2 loops it"},
    {Control::Preset4,
     "preset4",
     kGlobal,
     K::Button,
     0,
     2,
     0,
     {},
     kOnce,
     "plays preset 4, or stops it; 2 loops it"},
    {Control::LoadFree,
     "loadfree",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "loads the selected row onto the first deck that is not on air"},
    {Control::RowStep,
     "playlist.step",
     kGlobal,
     K::Step,
     -8192,
     8192,
     0,
     {},
     kRepeats,
     "selects the row the value away from the selected one"},
    {Control::Properties,
     "playlist.properties",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the selected row's song properties"},
    {Control::MixerPanel,
     "window.mixer",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "opens or closes the mixer panel"},
    {Control::PlaylistPanel,
     "window.playlist",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "opens or closes the playlist panel"},
    {Control::Browser,
     "window.browser",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the media browser"},
    {Control::DetailWaveforms,
     "detailwaveforms",
     kGlobal,
     K::Toggle,
     0,
     1,
     1,
     {&prefs::DetailWaveforms, nullptr},
     kOnce,
     "the decks' scrolling detail waveforms show in the lower panel"},
    {Control::Search,
     "window.search",
     kGlobal,
     K::Button,
     0,
     1,
     0,
     {},
     kOnce,
     "the search of the song collection, in the playlist's place"},
};

// Indexed by the deck number in Name, one prefix per deck.
const QString kDeckPrefix[kDeckCount] = {QStringLiteral("A."), QStringLiteral("B.")};

}  // namespace

namespace controltable {

// A namespace-scope const, so the returned reference stays valid for the whole run and keeps the
// table's order.
const std::vector<ControlSpec>& All() { return kTable; }

// A linear search over the rows. The first match wins, so if a control had two rows the second
// would never be returned.
const ControlSpec& Spec(Control control) {
  for (const ControlSpec& spec : kTable) {
    if (spec.control == control) {
      return spec;
    }
  }
  // Every control has its row; a missing one is a fault of the table, found by its test.
  std::abort();
}

// A deck address gets its deck's prefix, so the volume of the second deck is "B.volume". A global
// address keeps the bare name, such as "headphones.mix".
QString Name(const ControlAddress& address) {
  const QString name = QString::fromLatin1(Spec(address.control).name);
  // Any other deck value, including a global address's deck, takes the bare name.
  if (address.deck == kDeckA || address.deck == kDeckB) {
    return kDeckPrefix[address.deck] + name;
  }
  return name;
}

// Expands and names every address for each call, and compares with exact, case-sensitive equality,
// so "a.volume" finds nothing. An unknown name gives nullopt.
std::optional<ControlAddress> Find(const QString& name) {
  for (const ControlAddress& address : Addresses()) {
    if (Name(address) == name) {
      return address;
    }
  }
  return std::nullopt;
}

// For example, playmode gives "playmode range 0 to 2, default 0: automix: off (0), the next row
// (1) or a random row (2)". It has no kept setting and does not repeat.
QString Describe(const ControlAddress& address) {
  // A kind's name is picked by its integer value, so this list must keep the order of
  // ControlKind's enumerators.
  static const char* const kKindNames[] = {"button", "toggle", "range", "step"};
  const ControlSpec& spec = Spec(address.control);
  QString line = Name(address) + QLatin1Char(' ') +
                 QString::fromLatin1(kKindNames[static_cast<int>(spec.kind)]);
  // Only ranges and steps show limits, and only ranges and toggles show a default. Jump therefore
  // reads "jump step -3600 to 3600, repeats while held: ...", and a button shows neither.
  if (spec.kind == ControlKind::Range || spec.kind == ControlKind::Step) {
    line += QStringLiteral(" %1 to %2").arg(spec.min).arg(spec.max);
  }
  if (spec.kind == ControlKind::Range || spec.kind == ControlKind::Toggle) {
    line += QStringLiteral(", default %1").arg(spec.defaultValue);
  }
  // A deck number below 0 reads slot 0. Global rows such as the volume lock keep their single key
  // there and nullptr in the other slot.
  const PreferenceKey* kept = spec.setting[std::max(address.deck, 0)];
  // Rows written with an empty setting list have both slots null and add no "kept in" part.
  if (kept) {
    line += QStringLiteral(", kept in [%1] %2")
                .arg(QString::fromLatin1(kept->section), QString::fromLatin1(kept->key));
  }
  // Set only on rows marked kRepeats, such as volume, jump and playlist.step.
  if (spec.repeats) {
    line += QStringLiteral(", repeats while held");
  }
  return line + QStringLiteral(": ") + QString::fromLatin1(spec.does);
}

// Keeps the table's order: "A.volume", "B.volume", "volumelock", "A.timemode" and so on. Each
// per-deck row expands deck by deck, before the next row.
std::vector<ControlAddress> Addresses() {
  std::vector<ControlAddress> addresses;
  for (const ControlSpec& spec : kTable) {
    // A global row gives one address with kNoDeck as its deck.
    if (!spec.perDeck) {
      addresses.push_back({ControlAddress::kNoDeck, spec.control});
      continue;
    }
    // A per-deck row gives one address for each deck number from 0 to kDeckCount - 1.
    for (int deck = 0; deck < kDeckCount; ++deck) {
      addresses.push_back({deck, spec.control});
    }
  }
  return addresses;
}

}  // namespace controltable
    {Control::Jog,
     "jog",
     kDeck,
     K::Step,
     -64,
     64,
     0,
     {},
     kRepeats,
     "a jog wheel's turn in ticks: nudges the playing deck; from a key, moves 10 ms a tick"},
