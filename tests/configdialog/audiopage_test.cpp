#include "config/audiopage.h"
#include "config/preferencesstore.h"
#include "support/fakeaudiooutput.h"
#include "support/memorysettings.h"

#include <gtest/gtest.h>

namespace {

class AudioPageTest : public ::testing::Test {
protected:
  AudioPageTest() {
    output->devices = {"pulse", "default", "hw:USB"};
    output->failures["hw:Broken"] = "the sound device \"hw:Broken\" could not be opened (busy)";
  }
  AudioPage& Opened() {
    page.Open(store);
    return page;
  }
  QString Stored(const char* key) const { return settings.values.value(QString("Audio/") + key); }

  MemorySettings settings;
  PreferencesStore store{settings};
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  AudioPage page{output};
};

TEST_F(AudioPageTest, ListsWhatPortAudioFindsAfterTheDefaultAndShowsTheStoredChoice) {
  settings.values["Audio/Device"] = "hw:USB";
  settings.values["Audio/BufferMs"] = "20";
  output->device = "hw:USB";
  output->bufferMs = 20;
  const AudioPage& opened = Opened();
  EXPECT_EQ(opened.DeviceChoices(), QStringList({"Default device", "pulse", "default", "hw:USB"}));
  EXPECT_EQ(opened.DeviceIndex(), 3);
  EXPECT_EQ(opened.BufferChoices(),
            QStringList({"Automatic", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms"}));
  EXPECT_EQ(opened.BufferIndex(), 2);
  EXPECT_EQ(opened.StatusText(), "Sound plays through \"hw:USB\".");
}

TEST_F(AudioPageTest, NothingStoredPicksTheDefaultDeviceAndBuffer) {
  const AudioPage& opened = Opened();
  EXPECT_EQ(opened.DeviceIndex(), 0);
  EXPECT_EQ(opened.ChosenDevice(), "");
  EXPECT_EQ(opened.ChosenBufferMs(), 0);
  EXPECT_EQ(opened.StatusText(), "Sound plays through the default device.");
}

TEST_F(AudioPageTest, LostDeviceIsSaidAndStaysListedToBeTriedAgain) {
  settings.values["Audio/Device"] = "hw:Gone";
  settings.values["Audio/BufferMs"] = "30";
  output->onNull = true;
  output->nullReason = "the sound device stopped";
  const AudioPage& opened = Opened();
  EXPECT_EQ(opened.DeviceChoices().last(), "hw:Gone");
  EXPECT_EQ(opened.ChosenDevice(), "hw:Gone");
  EXPECT_EQ(opened.BufferChoices().last(), "30 ms");
  EXPECT_EQ(opened.ChosenBufferMs(), 30);
  EXPECT_EQ(opened.StatusText(),
            "No sound: the sound device stopped. Korvel plays on silently; "
            "choose a device and press OK to resume sound.");
}

TEST_F(AudioPageTest, OkReopensWithTheChosenDeviceAndBufferAndWritesTheKeys) {
  AudioPage& opened = Opened();
  opened.DeviceChosen(3);
  opened.BufferChosen(4);
  const AudioPage::Outcome outcome = opened.Apply(store);
  EXPECT_TRUE(outcome.deviceOpened);
  EXPECT_EQ(outcome.writeFailures, 0);
  ASSERT_EQ(output->reopens.size(), 1);
  EXPECT_EQ(output->reopens[0].device, "hw:USB");
  EXPECT_EQ(output->reopens[0].bufferMs, 100);
  EXPECT_EQ(Stored("Device"), "hw:USB");
  EXPECT_EQ(Stored("BufferMs"), "100");
  EXPECT_EQ(opened.StatusText(), "Sound plays through \"hw:USB\".");
}

TEST_F(AudioPageTest, OkOnTheSameChoiceReopensOnlyWhenNoDevicePlays) {
  for (const bool onNull : {false, true}) {
    output->reopens.clear();
    output->onNull = onNull;
    output->nullReason = onNull ? "the sound device stopped" : "";
    AudioPage& opened = Opened();
    EXPECT_TRUE(opened.Apply(store).deviceOpened);
    EXPECT_EQ(output->reopens.size(), onNull ? 1 : 0) << onNull;
    EXPECT_FALSE(output->onNull);  // a device that came back plays again
  }
}

TEST_F(AudioPageTest, DeviceThatFailsSaysWhyKeepsTheNullOutputAndTheStoredKeys) {
  settings.values["Audio/Device"] = "pulse";
  output->device = "pulse";
  AudioPage& opened = Opened();
  opened.DeviceChosen(static_cast<int>(opened.DeviceChoices().size()));  // out of range: ignored
  EXPECT_EQ(opened.ChosenDevice(), "pulse");
  output->devices << "hw:Broken";
  opened.Open(store);
  opened.DeviceChosen(static_cast<int>(opened.DeviceChoices().indexOf("hw:Broken")));
  const AudioPage::Outcome outcome = opened.Apply(store);
  EXPECT_FALSE(outcome.deviceOpened);
  EXPECT_TRUE(output->onNull);
  EXPECT_EQ(opened.StatusText(),
            "No sound: the sound device \"hw:Broken\" could not be opened (busy). Korvel plays on "
            "silently; the settings stay as they were.");
  EXPECT_EQ(Stored("Device"), "pulse");
  EXPECT_FALSE(settings.values.contains("Audio/BufferMs"));
}

TEST_F(AudioPageTest, KeysThatCannotBeSavedAreCounted) {
  settings.failingKeys = {"Device", "BufferMs"};
  AudioPage& opened = Opened();
  opened.DeviceChosen(1);
  const AudioPage::Outcome outcome = opened.Apply(store);
  EXPECT_TRUE(outcome.deviceOpened);
  EXPECT_EQ(outcome.writeFailures, 2);
}

TEST(AudioPageWithoutDevice, SaysSoAndAppliesNothing) {
  MemorySettings settings;
  PreferencesStore store{settings};
  AudioPage page(nullptr);
  page.Open(store);
  EXPECT_FALSE(page.Available());
  EXPECT_EQ(page.DeviceChoices(), QStringList({"Default device"}));
  EXPECT_TRUE(page.Apply(store).deviceOpened);
  EXPECT_TRUE(settings.writes.isEmpty());
}

}  // namespace
