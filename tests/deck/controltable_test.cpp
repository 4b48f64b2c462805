/*
 * Checks the table that names every deck and console control. Each Control value up to
 * Control::Browser must have exactly one row, and each address must have a unique name that Find
 * maps back to the same deck and control. Describe must build one line of text for a control from
 * its row.
 */
#include "deck/controltable.h"

#include "deck/deck.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Every control has one row, and every name leads back to its control: mapping files, settings
// and the probe all go by name.
TEST(ControlTableTest, EveryControlHasOneRowAndItsNameFindsIt) {
  // Each integer from 0 to Control::Browser is cast and must have one row, so the enum's values
  // must run without gaps up to Browser.
  for (int value = 0; value <= static_cast<int>(Control::Browser); ++value) {
    const auto control = static_cast<Control>(value);
    int rows = 0;
    for (const ControlSpec& spec : controltable::All()) {
      rows += spec.control == control ? 1 : 0;
    }
    EXPECT_EQ(rows, 1) << value;
  }
  QSet<QString> names;
  for (const ControlAddress& address : controltable::Addresses()) {
    const QString name = controltable::Name(address);
    EXPECT_FALSE(names.contains(name)) << name.toStdString();
    names.insert(name);
    const std::optional<ControlAddress> found = controltable::Find(name);
    ASSERT_TRUE(found) << name.toStdString();
    EXPECT_EQ(found->deck, address.deck);
    EXPECT_EQ(found->control, address.control);
  }
  // Deck controls take an upper-case A. or B. prefix; console-wide ones, such as record and the
  // headphone settings, take none.
  for (const char* name : {"A.play", "B.cue", "A.volume", "B.pitch", "A.keylock", "B.headphones",
                           "A.mute", "B.fadein", "A.fadeout", "B.tempomatch", "A.nextcue", "B.load",
                           "headphones.mix", "headphones.level", "record"}) {
    EXPECT_TRUE(controltable::Find(name)) << name;
  }
  // Rejected: an unknown deck, a deck control without its deck, a deck prefix on a console-wide
  // control, a lower-case deck letter, and the empty name.
  for (const char* name : {"C.play", "play", "A.record", "a.play", ""}) {
    EXPECT_FALSE(controltable::Find(name)) << name;
  }
}

TEST(ControlTableTest, ALineTellsKindRangeDefaultKeyAndPurpose) {
  // The line gives the name, the kind, the range where there is one, the default, the
  // [Preferences] key where stored, and whether it repeats while held. What the control does
  // follows the colon.
  EXPECT_EQ(controltable::Describe({kDeckB, Control::Volume}),
            "B.volume range 0 to 6000, default 3000, kept in [Preferences] VolB, repeats while "
            "held: volume slider position, silent (0) to full (6000)");
  EXPECT_EQ(controltable::Describe({ControlAddress::kNoDeck, Control::Record}),
            "record toggle, default 0: records the set");
  EXPECT_EQ(controltable::Describe({kDeckA, Control::Play}),
            "A.play button: play or pause; loads the selected row onto an empty deck");
}

}  // namespace
