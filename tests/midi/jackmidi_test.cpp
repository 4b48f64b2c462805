#include "controltargetfake.h"
#include "support/waitfor.h"

#include "midi/midicontrollers.h"
#include "platform/rtmidiports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void Quiet(const char*) {}

bool JackRuns() {
  jack_set_error_function(&Quiet);
  jack_client_t* client = jack_client_open("midi-test-look", JackNoStartServer, nullptr);
  if (client) {
    jack_client_close(client);
  }
  return client != nullptr;
}

// A port of the other side whose name contains `part`; false when there is none.
template <typename Port>
bool OpenPortNamed(Port& port, const char* part) {
  for (unsigned index = 0; index < port.getPortCount(); ++index) {
    if (port.getPortName(index).find(part) != std::string::npos) {
      port.openPort(index, "test");
      return true;
    }
  }
  return false;
}

// Korvel's JACK MIDI ports in the test world's JACK server (dummy driver), played by a test
// client of its own: a note in reaches its control, and the light comes back out. The JACK tests
// take turns on the server, as the engine's do.
class JackMidiTest : public ::testing::Test {
protected:
  JackMidiTest() {
    const QString path = qEnvironmentVariable("KORVEL_TEST_ROOT", QDir::tempPath()) +
                         "/korvel-jack-" + qEnvironmentVariable("JACK_DEFAULT_SERVER") + ".lock";
    lockFd_ = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lockFd_ >= 0) {
      ::flock(lockFd_, LOCK_EX);
    }
  }
  ~JackMidiTest() override {
    if (lockFd_ >= 0) {
      ::close(lockFd_);
    }
  }
  void SetUp() override {
    if (!JackRuns()) {
      GTEST_SKIP() << "no JACK server runs (scripts/test-env.sh starts one)";
    }
  }

private:
  int lockFd_ = -1;
};

TEST_F(JackMidiTest, ANoteInPressesItsControlAndTheLightComesBack) {
  QTemporaryDir user;
  RtMidiPorts ports;
  MappingLibrary mappings(user.path());
  FakeControls controls;
  MidiControllers controllers(ports, mappings, controls, nullptr);
  controls.told = &controllers;
  controllers.Start();
  ASSERT_EQ(controllers.Controllers().size(), 1u);
  EXPECT_EQ(controllers.Controllers()[0].port, RtMidiPorts::kJackPortName);
  EXPECT_EQ(controllers.Controllers()[0].mapping, "Generic MIDI");

  RtMidiOut player(RtMidi::UNIX_JACK, "midi-test-player");
  ASSERT_TRUE(OpenPortNamed(player, "Korvel MIDI in:"));
  RtMidiIn lights(RtMidi::UNIX_JACK, "midi-test-lights");
  ASSERT_TRUE(OpenPortNamed(lights, "Korvel MIDI out:"));

  const unsigned char play[] = {0x90, 0x30, 127};
  player.sendMessage(play, sizeof play);
  const ControlAddress playA{0, Control::Play};
  ASSERT_TRUE(WaitFor([&] { return controls.Value(playA) == 1; }));

  std::vector<unsigned char> light;
  ASSERT_TRUE(WaitFor([&] {
    lights.getMessage(&light);
    return light == std::vector<unsigned char>{0x90, 0x30, 127};
  }));
  controllers.Stop();
}

}  // namespace
