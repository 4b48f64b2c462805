/*
 * Tests AudioPage against a FakeAudioOutput and MemorySettings. Open reads the stored Audio keys
 * and asks the output for its devices, which arrive only when the test calls DeliverDevices. Apply
 * may start a reopen that ends only when FinishReopens is called, and applied is emitted with an
 * Outcome once it does. Keys are written only after a reopen succeeds, so the tests look in the
 * Audio section of the settings to see what OK kept. A page with no output lists only the default
 * device and writes nothing.
 */
#include "config/audiopage.h"
#include "config/preferencesstore.h"
#include "support/fakeaudiooutput.h"
#include "support/memorysettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AudioPageTest : public ::testing::Test {
protected:
  AudioPageTest() {
    // The fake will list these three devices, and it fails to open hw:Broken with the reason
    // given.
    output->devices = {"pulse", "default", "hw:USB"};
    output->failures["hw:Broken"] = "the sound device \"hw:Broken\" could not be opened (busy)";
  }
  // Open followed by the arrival of the device list: the state most tests start from.
  AudioPage& Opened() {
    page.Open(store);
    output->DeliverDevices();
    return page;
  }
  // OK, and the reopen it asked for (if any) ended; what the page told its dialog.
  std::vector<AudioPage::Outcome> Applied() {
    // The connection lives only for this call, so outcomes of other Apply calls are not collected.
    // It is removed before the vector the lambda writes into goes out of scope.
    std::vector<AudioPage::Outcome> outcomes;
    QObject::connect(&page, &AudioPage::applied, &page,
                     [&](const AudioPage::Outcome& outcome) { outcomes.push_back(outcome); });
    page.Apply(store);
    output->FinishReopens();
    QObject::disconnect(&page, &AudioPage::applied, &page, nullptr);
    return outcomes;
  }
  // Reads an Audio key straight from the memory settings, not through the store.
  QString Stored(const char* key) const { return settings.values.value(QString("Audio/") + key); }

  MemorySettings settings;
  PreferencesStore store{settings};
  // Shared with the page, so the test keeps a handle to steer the fake after handing it over.
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  AudioPage page{output};
};

TEST_F(AudioPageTest, ListsWhatPortAudioFindsAfterTheDefaultAndShowsTheStoredChoice) {
  settings.values["Audio/Device"] = "hw:USB";
  settings.values["Audio/BufferMs"] = "20";
  output->device = "hw:USB";
  output->bufferMs = 20;
  const AudioPage& opened = Opened();
  // Default device comes first, then the devices in the output's order, so hw:USB, third from the
  // output, sits at index 3.
  EXPECT_EQ(opened.DeviceChoices(), QStringList({"Default device", "pulse", "default", "hw:USB"}));
  EXPECT_EQ(opened.DeviceIndex(), 3);
  EXPECT_EQ(opened.BufferChoices(),
            QStringList({"Automatic", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms"}));
  // 20 ms is index 2, after Automatic and 10 ms.
  EXPECT_EQ(opened.BufferIndex(), 2);
  EXPECT_EQ(opened.StatusText(), "Sound plays through \"hw:USB\".");
}

// Korvel's own JACK client, which the engine lists while a JACK server runs, shows as "JACK" and
// is stored as "jack"; what plays is told with its latency.
TEST_F(AudioPageTest, ListsJackAsSuchAndTellsTheLatencyInUse) {
  output->devices = {"jack", "pulse"};
  // Index 1 is JACK, right after Default device; the choice reports the stored name "jack".
  Opened().DeviceChosen(1);
  EXPECT_EQ(page.DeviceChoices(), QStringList({"Default device", "JACK", "pulse"}));
  EXPECT_EQ(page.ChosenDevice(), "jack");
  // The in-use text the fake gives is copied into the status after OK.
  output->inUse = "JACK, 256 frames a period at 48000 Hz, 10.7 ms to the speakers";
  ASSERT_EQ(Applied().size(), 1);
  EXPECT_EQ(Stored("Device"), "jack");
  EXPECT_EQ(page.StatusText(),
            "Sound plays through JACK (in use: JACK, 256 frames a period at 48000 Hz, 10.7 ms to "
            "the speakers).");
}

// The device list comes from a worker: until it does, the stored choice is shown and OK works.
TEST_F(AudioPageTest, LooksForTheDevicesWithoutWaitingAndKeepsAChoiceMadeMeanwhile) {
  settings.values["Audio/Device"] = "hw:USB";
  output->device = "hw:USB";
  int changes = 0;
  QObject::connect(&page, &AudioPage::changed, &page, [&] { ++changes; });
  page.Open(store);
  // Before the list arrives, the choices are only the default and the stored device, so the stored
  // choice can be shown and applied.
  EXPECT_EQ(page.StatusText(), "Looking for devices…");
  EXPECT_EQ(page.DeviceChoices(), QStringList({"Default device", "hw:USB"}));
  EXPECT_EQ(page.ChosenDevice(), "hw:USB");
  // Choosing Default device before the list arrives counts as one change and survives the
  // delivery. The delivery replaces the list but leaves ChosenDevice empty.
  page.DeviceChosen(0);
  output->DeliverDevices();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(page.DeviceChoices(), QStringList({"Default device", "pulse", "default", "hw:USB"}));
  EXPECT_EQ(page.ChosenDevice(), "");
  // The status tells what plays, hw:USB, not the choice that has not been applied.
  EXPECT_EQ(page.StatusText(), "Sound plays through \"hw:USB\".");
}

TEST_F(AudioPageTest, NothingStoredPicksTheDefaultDeviceAndBuffer) {
  const AudioPage& opened = Opened();
  EXPECT_EQ(opened.DeviceIndex(), 0);
  EXPECT_EQ(opened.ChosenDevice(), "");
  // With nothing stored, the buffer reads back as 0 ms.
  EXPECT_EQ(opened.ChosenBufferMs(), 0);
  EXPECT_EQ(opened.StatusText(), "Sound plays through the default device.");
}

TEST_F(AudioPageTest, LostDeviceIsSaidAndStaysListedToBeTriedAgain) {
  settings.values["Audio/Device"] = "hw:Gone";
  settings.values["Audio/BufferMs"] = "30";
  output->onNull = true;
  output->nullReason = "the sound device stopped";
  const AudioPage& opened = Opened();
  // A stored device and a buffer that are not in the lists are appended at the end. 30 ms is not
  // one of the fixed buffer choices, yet it stays chosen.
  EXPECT_EQ(opened.DeviceChoices().last(), "hw:Gone");
  EXPECT_EQ(opened.ChosenDevice(), "hw:Gone");
  EXPECT_EQ(opened.BufferChoices().last(), "30 ms");
  EXPECT_EQ(opened.ChosenBufferMs(), 30);
  EXPECT_EQ(opened.StatusText(),
            "No sound: the sound device stopped. Korvel plays on silently; "
            "choose a device and press OK to resume sound.");
}

TEST_F(AudioPageTest, OkReopensWithTheChosenDeviceAndBufferAndWritesTheKeysOnceItPlays) {
  AudioPage& opened = Opened();
  // Device index 3 is hw:USB and buffer index 4 is 100 ms.
  opened.DeviceChosen(3);
  opened.BufferChosen(4);
  opened.Apply(store);
  EXPECT_TRUE(opened.Reopening());
  EXPECT_EQ(opened.StatusText(), "Opening \"hw:USB\"…");
  // While the reopen runs, no key has been written yet.
  EXPECT_FALSE(settings.values.contains("Audio/Device"));
  const std::vector<AudioPage::Outcome> outcomes = Applied();  // a second OK meanwhile: ignored
  ASSERT_EQ(outcomes.size(), 1);
  EXPECT_TRUE(outcomes[0].deviceOpened);
  EXPECT_EQ(outcomes[0].writeFailures, 0);
  EXPECT_FALSE(opened.Reopening());
  ASSERT_EQ(output->reopens.size(), 1);
  EXPECT_EQ(output->reopens[0].device, "hw:USB");
  EXPECT_EQ(output->reopens[0].bufferMs, 100);
  EXPECT_EQ(Stored("Device"), "hw:USB");
  EXPECT_EQ(Stored("BufferMs"), "100");
  EXPECT_EQ(opened.StatusText(), "Sound plays through \"hw:USB\".");
}

// The headphones are part of the output: a new choice alone opens the device in use again with
// them, and the stored choice is what the page shows next time.
TEST_F(AudioPageTest, ANewHeadphoneOutputReopensTheDeviceInUseWithIt) {
  EXPECT_EQ(Opened().HeadphoneIndex(), 0);
  // An out-of-range headphone index leaves the cue output at its default, empty.
  page.HeadphonesChosen(static_cast<int>(AudioPage::HeadphoneChoices().size()));  // out of range
  EXPECT_EQ(page.ChosenCueOutput(), "");
  page.HeadphonesChosen(1);
  ASSERT_EQ(Applied().size(), 1);
  ASSERT_EQ(output->reopens.size(), 1);
  // The device stays the default (empty); only the cue output becomes split.
  EXPECT_EQ(output->reopens[0].device, "");
  EXPECT_EQ(output->reopens[0].cueOutput, "split");
  EXPECT_EQ(Stored("CueOutput"), "split");
  EXPECT_EQ(output->CueOutput(), "split");

  settings.values["Audio/CueOutput"] = "channels34";
  // A stored "channels34" maps to headphone choice 2.
  EXPECT_EQ(Opened().HeadphoneIndex(), 2);
  settings.values["Audio/CueOutput"] = "second device";  // not a choice of this Korvel
  EXPECT_EQ(Opened().HeadphoneIndex(), 0);
}

TEST_F(AudioPageTest, OkOnTheSameChoiceReopensOnlyWhenNoDevicePlays) {
  // With a device playing, OK on unchanged choices reopens nothing. With none playing it reopens
  // once, and the output leaves the null state.
  for (const bool onNull : {false, true}) {
    output->reopens.clear();
    output->onNull = onNull;
    output->nullReason = onNull ? "the sound device stopped" : "";
    Opened();
    const std::vector<AudioPage::Outcome> outcomes = Applied();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].deviceOpened);
    EXPECT_EQ(output->reopens.size(), onNull ? 1 : 0) << onNull;
    EXPECT_FALSE(output->onNull);  // a device that came back plays again
  }
}

// A device that does not open leaves the sound where it was, which the page names.
TEST_F(AudioPageTest, DeviceThatFailsSaysWhyAndWhatStillPlaysAndKeepsTheStoredKeys) {
  settings.values["Audio/Device"] = "pulse";
  output->devices << "hw:Broken";
  const struct {
    bool onNull;
    const char* stillPlaying;
  } cases[] = {{false, "Sound plays on through \"pulse\""}, {true, "Korvel plays on silently"}};
  for (const auto& c : cases) {
    output->device = "pulse";
    output->onNull = c.onNull;
    AudioPage& opened = Opened();
    // An out-of-range device index keeps the stored choice, pulse.
    opened.DeviceChosen(static_cast<int>(opened.DeviceChoices().size()));  // out of range
    EXPECT_EQ(opened.ChosenDevice(), "pulse");
    opened.DeviceChosen(static_cast<int>(opened.DeviceChoices().indexOf("hw:Broken")));
    const std::vector<AudioPage::Outcome> outcomes = Applied();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].deviceOpened);
    // The failed reopen leaves the output on pulse.
    EXPECT_EQ(output->device, "pulse");
    EXPECT_EQ(opened.StatusText(),
              QString("The chosen device does not play: the sound device \"hw:Broken\" could not "
                      "be opened (busy). %1; the settings stay as they were.")
                  .arg(c.stillPlaying));
    EXPECT_EQ(Stored("Device"), "pulse");
    // No key is written: Device keeps its stored pulse, and BufferMs never appears.
    EXPECT_FALSE(settings.values.contains("Audio/BufferMs"));
  }
}

TEST_F(AudioPageTest, KeysThatCannotBeSavedAreCounted) {
  // Both keys the page writes fail, so writeFailures is 2 while the device still opens.
  settings.failingKeys = {"Device", "BufferMs"};
  AudioPage& opened = Opened();
  opened.DeviceChosen(1);
  const std::vector<AudioPage::Outcome> outcomes = Applied();
  ASSERT_EQ(outcomes.size(), 1);
  EXPECT_TRUE(outcomes[0].deviceOpened);
  EXPECT_EQ(outcomes[0].writeFailures, 2);
}

TEST(AudioPageWithoutDevice, SaysSoAndAppliesNothing) {
  MemorySettings settings;
  PreferencesStore store{settings};
  // Constructed with no output at all.
  AudioPage page(nullptr);
  page.Open(store);
  EXPECT_FALSE(page.Available());
  EXPECT_EQ(page.DeviceChoices(), QStringList({"Default device"}));
  bool opened = false;
  QObject::connect(&page, &AudioPage::applied, &page,
                   [&](const AudioPage::Outcome& outcome) { opened = outcome.deviceOpened; });
  page.Apply(store);
  // With no output, Apply still reports deviceOpened and leaves the settings untouched.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(settings.writes.isEmpty());
}

}  // namespace
