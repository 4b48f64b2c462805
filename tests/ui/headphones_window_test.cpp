// The console's headphone controls as a person works them: the deck buttons, drawn disabled
// without a headphone output, and the mixer panel's headphone knobs.

#include "core/ui/frmmain.h"
#include "core/ui/picturebutton.h"
#include "support/fakeheadphonebus.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>

namespace {

using Source = HeadphoneBus::Source;

// Fixture that builds the main window over a fake headphone bus; the tests read back on that bus
// what the window's controls set.
class HeadphonesWindowTest : public MainWindowFixture {
protected:
  // Both the availability flag and the factory's headphone bus are set before Start, so the window
  // is built over this bus in the chosen state.
  std::unique_ptr<frmMain> StartWithBus(bool available) {
    bus->available = available;
    factory->headphones = bus;
    return Start();
  }
  // Sends a left press and then a release at the button's centre straight to the widget, so no
  // event loop is needed; the release reports NoButton as the buttons still held.
  static void Click(QWidget* button) {
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
  }

  // Shared with the factory, so the test keeps a handle on the same object the window drives.
  std::shared_ptr<FakeHeadphoneBus> bus = std::make_shared<FakeHeadphoneBus>();
};

// Clicking deck B cues only B. The knobs run 0 to 1000 and start at full level, so 500 reaches the
// bus as 0.5 and 250 as 0.25; both are exact in binary, which lets EXPECT_EQ compare the doubles.
TEST_F(HeadphonesWindowTest, DeckButtonsAndKnobsWorkTheHeadphones) {
  auto window = StartWithBus(true);
  auto* deckB = window->findChild<PictureButton*>("btnHeadphonesB");
  ASSERT_NE(deckB, nullptr);
  EXPECT_TRUE(deckB->isEnabled());
  Click(deckB);
  EXPECT_TRUE(bus->cued[Source::DeckB]);
  EXPECT_FALSE(bus->cued[Source::DeckA]);
  auto* mix = window->findChild<QSlider*>("sldHeadphoneMix");
  auto* level = window->findChild<QSlider*>("sldHeadphoneLevel");
  ASSERT_NE(mix, nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->value(), 1000);
  mix->setValue(500);
  level->setValue(250);
  EXPECT_EQ(bus->mix, 0.5);
  EXPECT_EQ(bus->level, 0.25);
}

TEST_F(HeadphonesWindowTest, WithoutAHeadphoneOutputTheControlsAreGreyed) {
  auto window = StartWithBus(false);
  for (const char* name : {"btnHeadphonesA", "btnHeadphonesB"}) {
    auto* button = window->findChild<PictureButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  // The knobs are checked through their shared container widget rather than one by one.
  EXPECT_FALSE(window->findChild<QWidget*>("HeadphoneKnobs")->isEnabled());
}

}  // namespace
