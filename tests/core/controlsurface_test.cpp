/*
 * Tests the control surface that sets and reads deck controls by deck and control, over two decks
 * with fake players. TrySet and TryPress return true when they refuse a value and false when they
 * take it. Each change is reported through valueChanged, which the fixture records in order as
 * text. The deck's own signals are checked against a fixed series of surface calls and player
 * events.
 */
#include "core/controlsurface.h"

#include "config/preferencesstore.h"
#include "core/presetplayer.h"
#include "deckfixture.h"
#include "platform/serverplayer.h"
#include "support/memorysettings.h"

#include <QStringList>

#include <cmath>

namespace {

// The control surface over two decks with fake players; deck A holds an open 200-second song.
class ControlSurfaceTest : public DeckFixture {
protected:
  // Deck A gets an open song here so that Jump and Play have something to act on. Deck B stays
  // empty.
  ControlSurfaceTest() {
    LoadOpen(kDeckA, AddSong("One"));
    QObject::connect(
        &surface, &ControlSurface::valueChanged, [this](int deck, Control control, double value) {
          told.append(controltable::Name({deck, control}) + "=" + QString::number(value));
        });
  }

  // Declaration order is construction order: the store wraps the settings, the presets read the
  // store, and the surface takes the presets. Reordering these members would hand an unbuilt
  // object to the next one.
  MemorySettings settings;
  PreferencesStore store{settings};
  PresetPlayer presets{decks, store};
  ControlSurface surface{decks, songs, controls, rows, console, presets};
  QStringList told;  // "A.volume=4000", in order
};

TEST_F(ControlSurfaceTest, RefusesWhatNoDeckOrNoPartCanTake) {
  // A deck-wide control with no deck, Record on a deck, and a NaN value are each refused.
  EXPECT_TRUE(surface.TrySet(ControlAddress::kNoDeck, Control::Play, 1));
  EXPECT_TRUE(surface.TrySet(kDeckA, Control::Record, 1));
  EXPECT_TRUE(surface.TrySet(kDeckA, Control::Volume, std::nan("")));
  // No recording and no automix attached.
  EXPECT_TRUE(surface.TrySet(ControlAddress::kNoDeck, Control::Record, 1));
  EXPECT_TRUE(surface.TrySet(ControlAddress::kNoDeck, Control::PlayMode, 1));
  // A jump needs a song open on the deck.
  EXPECT_TRUE(surface.TrySet(kDeckB, Control::Jump, 5));
  // Deck A has a song open, so the same jump is taken and moves its player to 5 s.
  EXPECT_FALSE(surface.TrySet(kDeckA, Control::Jump, 5));
  EXPECT_DOUBLE_EQ(Player(kDeckA).Position(), 5);
  // Refusals report nothing, and neither does the jump.
  EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
}

// A value is told once when it changes, whoever changed it; a range holds a value to its ends.
TEST_F(ControlSurfaceTest, ValuesAreHeldToTheirRangeAndToldOncePerChange) {
  // 9000 is held to the top of the range, 6000, which gives a player volume of 0. Setting 6000
  // again is no change, so only one volume line is told.
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Volume, 9000));
  EXPECT_EQ(surface.Value(kDeckA, Control::Volume), 6000);
  EXPECT_EQ(Player(kDeckA).Volume(), 0);
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Volume, 6000));
  // Pitch 20 gives the player a rate of 1.04.
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Pitch, 20));
  EXPECT_NEAR(Player(kDeckA).Rate(), 1.04, 1e-9);
  ASSERT_FALSE(surface.TryPress({kDeckA, Control::KeyLock}));
  ASSERT_FALSE(surface.TryPress({kDeckA, Control::Mute}));
  // The second press turns mute off again and is told as its own change.
  ASSERT_FALSE(surface.TryPress({kDeckA, Control::Mute}));
  // This change comes from the console controls, not the surface, and is still told.
  controls.SetVolumeLocked(true);
  EXPECT_EQ(told, QStringList({"A.volume=6000", "A.pitch=20", "A.keylock=1", "A.mute=1", "A.mute=0",
                               "volumelock=1"}));
}

// Each change of a deck reaches every subscriber as one event.
TEST_F(ControlSurfaceTest, DeckEventsFollowTheTransport) {
  QStringList events;
  const Deck& deck = decks[kDeckA];
  const auto note = [&events](const char* name) { return [&events, name] { events << name; }; };
  QObject::connect(&deck, &Deck::loaded, note("loaded"));
  QObject::connect(&deck, &Deck::opened, note("opened"));
  QObject::connect(&deck, &Deck::started, note("started"));
  QObject::connect(&deck, &Deck::paused, note("paused"));
  QObject::connect(&deck, &Deck::stopped, note("stopped"));
  QObject::connect(&deck, &Deck::ended, note("ended"));
  QObject::connect(&deck, &Deck::failed, note("failed"));
  QObject::connect(&deck, &Deck::seeked,
                   [&events](double seconds) { events << QString("seeked %1").arg(seconds); });
  QObject::connect(&deck, &Deck::heardChanged,
                   [&events](bool heard) { events << QString("heard %1").arg(heard); });

  // Play from stopped starts the deck. The next Play pauses it, and the one after starts it again.
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Play, 1));
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Jump, 30));
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Play, 1));
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Play, 1));
  // Cue gives "seeked 30" and then "stopped", in that order.
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Cue, 1));
  // Volume 0 makes the deck unheard ("heard 0"). The later load brings back "heard 1" before
  // "loaded".
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Volume, 0));
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Play, 1));
  Player(kDeckA).FinishPlaying();
  const QString key = AddSong("Two");
  rows.Select(key);
  ASSERT_FALSE(surface.TrySet(kDeckA, Control::Load, 1));
  // A read error after the load arrives as the single "failed" event.
  Player(kDeckA).RaiseError(5, "Unreadable");
  EXPECT_EQ(events,
            QStringList({"started", "seeked 30", "paused", "started", "seeked 30", "stopped",
                         "heard 0", "started", "ended", "heard 1", "loaded", "failed"}));
}

}  // namespace
