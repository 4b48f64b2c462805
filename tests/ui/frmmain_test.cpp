#include "config/preferencesstore.h"
#include "core/ui/frmmain.h"
#include "platform/inisettingsbackend.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class frmMainTest : public MainWindowFixture {
protected:
  QSlider* volumeSlider(frmMain& window, int deck) {
    // The volume sliders are the ones with the 0..6000 range, deck A's left of deck B's.
    QList<QSlider*> sliders;
    for (QSlider* slider : window.findChildren<QSlider*>()) {
      if (slider->maximum() == 6000) sliders.append(slider);
    }
    std::sort(sliders.begin(), sliders.end(),
              [](QSlider* a, QSlider* b) { return a->x() < b->x(); });
    return sliders.value(deck);
  }

};

TEST_F(frmMainTest, StartsAfterItsTickWithThePlayersAndStoredSettings) {
  store.Write(prefs::VolA, "4800");
  store.Write(prefs::VolLock, "1");
  auto window = start();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(window->windowTitle(), "Korvel");
  EXPECT_EQ(window->size(), QSize(775, 580));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  ASSERT_EQ(factory.made.size(), 3u);
  EXPECT_EQ(window->decks().DeckPlayers[kDeckB], factory.made[1]);
  EXPECT_EQ(volumeSlider(*window, kDeckA)->value(), 4800);
  EXPECT_EQ(volumeSlider(*window, kDeckB)->value(), 3000);
  EXPECT_TRUE(window->findChild<QToolButton*>("tbVolLock")->isChecked());
  // The status texts are gone once start-up is through.
  EXPECT_TRUE(window->controls().songLine(kDeckA).isEmpty());
  EXPECT_TRUE(window->controls().artistLine(kDeckA).isEmpty());
}

TEST_F(frmMainTest, ShutdownWritesWhatTheControlsShowAndClosesThePlayers) {
  auto window = start();
  volumeSlider(*window, kDeckB)->setValue(1234);
  window->findChild<QToolButton*>("tbVolLock")->setChecked(true);
  window->controls().setTimeMode(kDeckA, 1);
  int closed = 0;
  for (FakeServerPlayer* player : factory.made) {
    QObject::connect(player, &QObject::destroyed, [&closed] { ++closed; });
  }
  window->Shutdown();
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(window->decks().DeckPlayers[kDeckA], nullptr);

  QSettings written(dir.filePath("Korvel.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Preferences/VolLock").toString(), "1");
  EXPECT_EQ(written.value("Preferences/VolA").toString(), "3000");
  EXPECT_EQ(written.value("Preferences/VolB").toString(), "1234");
  EXPECT_EQ(written.value("Preferences/Player1TimeMode").toString(), "1");
  EXPECT_EQ(written.value("Preferences/Player2TimeMode").toString(), "0");
}

TEST_F(frmMainTest, AnUnwritableSettingsFileStillLetsShutdownFinish) {
  auto window = start();
  // A folder where the settings file should be: every write fails.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Korvel.ini")));
  int closed = 0;
  for (FakeServerPlayer* player : factory.made) {
    QObject::connect(player, &QObject::destroyed, [&closed] { ++closed; });
  }
  window->Shutdown();
  EXPECT_TRUE(window->isShutDown());
  EXPECT_EQ(closed, 3);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(frmMainTest, APlayerThatCannotBeMadeEndsStartUpWithoutSavingAnything) {
  factory.SetOutcome(PlayerRole::Secondary, FakePlayerFactory::Outcome::NoInstance);
  frmMain window(store, factory, QString(), &messages);
  window.show();
  ASSERT_TRUE(WaitFor([&] { return window.isShutDown(); }));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error Loading Secondary ServerPlayer");
  EXPECT_FALSE(QFile::exists(dir.filePath("Korvel.ini")));
}

}  // namespace
